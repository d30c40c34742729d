/*
 * Builds the Change Master Password form on the shared user-form base and, on OK, runs
 * ChangePassword on a worker with the typed passwords. The user id box is filled from the
 * signed-in session and locked, so only the passwords come from the keyboard. When the worker
 * finishes, its message is shown whatever the result, and closeOrFocus acts on the outcome.
 */
#include "users/frmChangePassword.h"

#include "common/Message.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "common/WorkerTask.h"
#include "users/UserOperations.h"

#include <QLineEdit>

namespace {

// Each value is an index into the rows handed to UserForm, in the same order, so box(Row) finds
// the right box; reordering one list without the other mixes the boxes up.
enum Row { UserIdText, OldPasswordText, NewPasswordText, ReenterNewPasswordText };

} // namespace

frmChangePassword::frmChangePassword(Session& session, MessageService& messages, QWidget* parent)
    : UserForm(
        {QStringLiteral("frmChangePassword"), QStringLiteral("Change Master Password"),
            {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
                {QStringLiteral("Old Master Password"), QStringLiteral("OldPasswordText")},
                {QStringLiteral("New Master Password"), QStringLiteral("NewPasswordText")},
                {QStringLiteral("Re-enter New Master Password"), QStringLiteral("ReenterNewPasswordText")}},
            {},
            {QStringLiteral("Label1"),
                QStringLiteral("Caution : If you have taken Export/Backup in the past,  it is "
                               "recommended to take new Export/Backup after changing Master Password.  "
                               "As your UserId and Master Password has to match the Backup file.")}},
        parent)
    , m_session(session)
    , m_messages(messages)
{
    // The id comes from the session, not from typing, so only the signed-in user's own password
    // can be changed here.
    box(UserIdText)->setText(m_session.SignedInUser.id);
    box(UserIdText)->setEnabled(false);
    box(OldPasswordText)->setFocus();
    StrengthMeter::addUnder(box(NewPasswordText));
}

// SignedInUser keeps the password typed at sign-in; only the stored record changes.
void frmChangePassword::cmdOk_Click()
{
    // Every value is captured by copy before the job starts, so the worker never touches the
    // widgets or the session.
    work().start<Outcome>(
        [store = m_session.store(), userId = m_session.SignedInUser.id, old = box(OldPasswordText)->text(),
            fresh = box(NewPasswordText)->text(), reentered = box(ReenterNewPasswordText)->text()] {
            return ChangePassword(store, userId, old, fresh, reentered);
        },
        [this](const Outcome& outcome) {
            m_messages.show(outcome.message);
            closeOrFocus(outcome);
        });
}
