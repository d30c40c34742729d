/*
 * Deletes a user in two phases. First CheckDeleteUser runs on a worker with the typed id and
 * passwords. Then, back on the interface thread, the user is asked to confirm and DeleteUser runs.
 * A failed check shows its message and focuses the control the outcome names, leaving the form
 * open. Declining the question closes the form with nothing deleted.
 */
#include "users/frmDeleteUser.h"

#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "users/UserOperations.h"

#include <QLineEdit>

namespace {

// Indices into the rows handed to UserForm, in the same order; box(Row) depends on the two lists
// matching.
enum Row { UserIdText, PasswordText, ReenterPasswordText };

} // namespace

frmDeleteUser::frmDeleteUser(Session& session, MessageService& messages, QWidget* parent)
    : UserForm({QStringLiteral("frmDeleteUser"), QStringLiteral("Delete User"),
                   {{QStringLiteral("User Id"), QStringLiteral("UserIdText"), false},
                       {QStringLiteral("Password"), QStringLiteral("PasswordText")},
                       {QStringLiteral("Re-enter Password"), QStringLiteral("ReenterPasswordText")}},
                   {{QStringLiteral("Label1"),
                        QStringLiteral("CAUTION  :  Deleting user will drop all categories and accounts "
                                       "associated with this")},
                       {QStringLiteral("Label2"),
                           QStringLiteral("                      user.  Once deleted Accounts and categories "
                                          "cannot be recovered !!!!!")}}},
        parent)
    , m_session(session)
    , m_messages(messages)
{ }

void frmDeleteUser::cmdOk_Click()
{
    // The id is read once and passed to both the check and the follow-up, so the id deleted is
    // exactly the one that was checked, not whatever the box holds by then.
    const QString userId = box(UserIdText)->text();
    work().start<Outcome>(
        [store = m_session.store(), userId, password = box(PasswordText)->text(),
            reentered = box(ReenterPasswordText)->text()] {
            return CheckDeleteUser(store, userId, password, reentered);
        },
        [this, userId](const Outcome& checked) { deleteChecked(userId, checked); });
}

void frmDeleteUser::deleteChecked(const QString& userId, const Outcome& checked)
{
    if (!checked.succeeded()) {
        m_messages.show(checked.message);
        focusControl(this, checked.focus);
        return;
    }
    // Any answer but Yes closes the form without deleting.
    if (m_messages.ask(DeleteUserQuestion(userId)) != Answer::Yes) {
        close();
        return;
    }
    // This runs on the interface thread and takes no password: the only credential check is the
    // one the worker just passed.
    const Outcome deleted = DeleteUser(m_session.store(), userId);
    m_messages.show(deleted.message);
    // After a failed write the form stays open, so the user can try again.
    if (!deleted.succeeded())
        return;
    // What the user typed before a lock goes with them: it must not greet whoever registers the id next.
    if (const AccountDraft* draft = m_session.accountDraft(); draft && draft->owner == userId)
        m_session.dropAccountDraft();
    close();
}
