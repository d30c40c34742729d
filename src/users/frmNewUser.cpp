/*
 * Registration form built on UserForm. The constructor describes three labelled boxes (user id,
 * password, re-entry) and one check box, and hangs a strength meter under the password box. On OK,
 * the typed values and the check box's state are copied into a WorkerTask job that calls
 * RegisterUser. The Outcome it returns is then shown, and closeOrFocus either closes the form or
 * gives a box the keyboard.
 */
#include "users/frmNewUser.h"

#include "common/Message.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "common/WorkerTask.h"
#include "users/UserOperations.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Indices for box(). They follow the order of the rows passed to UserForm below, so PasswordText
// is the second box.
enum Row { UserIdText, PasswordText, ReenterPasswordText };

} // namespace

frmNewUser::frmNewUser(Session& session, MessageService& messages, QWidget* parent)
    : UserForm(
        {QStringLiteral("frmNewUser"), QStringLiteral("New User Registration"),
            {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
                {QStringLiteral("Password"), QStringLiteral("PasswordText")},
                {QStringLiteral(" Re-enter Password"), QStringLiteral("ReenterPasswordText")}},
            {}, {}, {{QStringLiteral("chkProtectVault"), tr("&Protect my vault with this master password")}}},
        parent)
    , m_session(session)
    , m_messages(messages)
{
    StrengthMeter::addUnder(box(PasswordText));
}

void frmNewUser::cmdOk_Click()
{
    // Every value is read from the widgets here, before the work starts, so the background job
    // touches only its copies; checkBox(0) is the form's one check box.
    work().start<Outcome>(
        [store = m_session.store(), userId = box(UserIdText)->text(), password = box(PasswordText)->text(),
            reentered = box(ReenterPasswordText)->text(), protect = checkBox(0)->isChecked()] {
            return RegisterUser(store, userId, password, reentered, protect);
        },
        [this](const Outcome& outcome) {
            m_messages.show(outcome.message);
            closeOrFocus(outcome);
        });
}
