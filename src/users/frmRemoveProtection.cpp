/*
 * Form that turns the signed-in user's protected vault back into the standard form once the master
 * password is retyped. OK passes the user id and the password to a WorkerTask job running
 * RemoveProtection. If that stops after changing files, StoredVault reads back what the user line
 * holds. Success closes the form and emits vaultChanged with a null vault and the typed password.
 * A half-way failure shows the message and re-emits whatever StoredVault found.
 */
#include "users/frmRemoveProtection.h"

#include "common/FormSupport.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "users/VaultOperations.h"

#include <QCloseEvent>
#include <QLineEdit>

namespace {

enum RemoveRow { RemovePassword };

} // namespace

frmRemoveProtection::frmRemoveProtection(Session& session, MessageService& messages, QWidget* parent)
    : UserForm(
        {QStringLiteral("frmRemoveProtection"), VaultTitles::Remove,
            {{tr("Master Password"), QStringLiteral("PasswordText")}}, {}, {}, {},
            {{QStringLiteral("lblWhatChanges"),
                 tr("Your categories and accounts will be written back in the standard form, kept with "
                    "the program's fixed key as other users' records are, and your master password "
                    "will be stored in the user file again. Anyone who can read the data folder will "
                    "then be able to read them.")},
                {QStringLiteral("lblNoRecovery"), NoRecoveryText()}}},
        parent)
    , m_session(session)
    , m_messages(messages)
{ }

void frmRemoveProtection::cmdOk_Click()
{
    // Read once and captured by both lambdas. The job needs it to open the vault, and on success
    // it becomes the password the session keeps.
    const QString password = box(RemovePassword)->text();
    work().start<VaultChange>(
        [store = m_session.store(), userId = m_session.SignedInUser.id, password] {
            VaultChange change;
            change.outcome = RemoveProtection(store, userId, password);
            // Same half-way rule as protecting, but with only the one password to try against the
            // user line.
            if (!change.outcome.succeeded() && change.outcome.filesChanged)
                change.followsFile = StoredVault(store, userId, {password}, &change.vault, &change.password);
            return change;
        },
        [this, password](VaultChange& change) {
            if (change.outcome.succeeded()) {
                close();
                emit vaultChanged(nullptr, password, change.outcome.message);
                return;
            }
            m_messages.show(change.outcome.message);
            if (change.followsFile)
                emit vaultChanged(std::move(change.vault), change.password, Message());
            focusControl(this, change.outcome.focus);
        });
}

void frmRemoveProtection::closeEvent(QCloseEvent* event)
{
    // Boxes are cleared only when the base accepts the close.
    UserForm::closeEvent(event);
    if (event->isAccepted())
        clearPasswords();
}
