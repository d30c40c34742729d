/*
 * Form that protects the signed-in user's vault after the master password is typed again,
 * optionally with a new one. OK builds a ProtectRequest from the three boxes and hands it to a
 * WorkerTask job. The job runs ProtectVault and, if that stopped after changing files, runs
 * StoredVault to learn what the user line now holds. Back on the form, success closes it and emits
 * vaultChanged with the message. A half-way failure shows the message and, when StoredVault found
 * the vault, emits vaultChanged with an empty message so the session follows the files. Closing
 * the form clears the password boxes.
 */
#include "users/frmProtectVault.h"

#include "common/FormSupport.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "common/WorkerTask.h"
#include "users/VaultOperations.h"

#include <QCloseEvent>
#include <QLineEdit>

namespace {

// Box indices, in the order the rows are given to UserForm; NewPassword and ReenterPassword are
// the optional pair.
enum ProtectRow { ProtectPassword, NewPassword, ReenterPassword };

} // namespace

frmProtectVault::frmProtectVault(Session& session, MessageService& messages, QWidget* parent)
    : UserForm({QStringLiteral("frmProtectVault"), VaultTitles::Protect,
                   {{tr("Master Password"), QStringLiteral("PasswordText")},
                       {tr("New Master Password (optional)"), QStringLiteral("NewPasswordText")},
                       {tr("Re-enter New Master Password"), QStringLiteral("ReenterPasswordText")}},
                   {}, {}, {},
                   {{QStringLiteral("lblWhatChanges"),
                        tr("Your categories and accounts will be enciphered with a key that only your master "
                           "password opens, and your master password will no longer be stored. Other users "
                           "of this computer, and anyone who copies the data files, will not be able to "
                           "read them. Everything else works as before.")},
                       {QStringLiteral("lblNoRecovery"), NoRecoveryText()},
                       {QStringLiteral("lblOldCopies"),
                           tr("Backups and copies of the data folder made before now still hold your master "
                              "password and records in the standard form. So you may choose a new master "
                              "password here; leave both new password boxes empty to keep the present "
                              "one.")}}},
        parent)
    , m_session(session)
    , m_messages(messages)
{
    // The meter goes under the new password only; the first box repeats a password that already
    // exists.
    StrengthMeter::addUnder(box(NewPassword));
}

void frmProtectVault::cmdOk_Click()
{
    // The user id and the three texts are copied now, so the job never reads the session or the
    // widgets.
    const ProtectRequest request {m_session.SignedInUser.id, box(ProtectPassword)->text(),
        box(NewPassword)->text(), box(ReenterPassword)->text()};
    work().start<VaultChange>(
        [store = m_session.store(), request] {
            VaultChange change;
            // ProtectVault fills change.vault. StoredVault is given both the new and the present
            // password, since a half-way stop may leave the user line under either.
            change.outcome = ProtectVault(store, request, &change.vault);
            // Stopped half-way: the session is to follow what the user line now holds.
            if (!change.outcome.succeeded() && change.outcome.filesChanged)
                change.followsFile = StoredVault(store, request.userId,
                    {request.newPassword, request.password}, &change.vault, &change.password);
            return change;
        },
        [this](VaultChange& change) {
            // close() runs closeEvent first, so the boxes are already cleared when vaultChanged
            // goes out; the password argument is left empty here.
            if (change.outcome.succeeded()) {
                close();
                emit vaultChanged(std::move(change.vault), QString(), change.outcome.message);
                return;
            }
            // On failure the form stays open. When the files did change, the session is still
            // told, with an empty Message so no second message appears.
            m_messages.show(change.outcome.message);
            if (change.followsFile)
                emit vaultChanged(std::move(change.vault), change.password, Message());
            focusControl(this, change.outcome.focus);
        });
}

void frmProtectVault::closeEvent(QCloseEvent* event)
{
    // The base decides whether the close goes ahead. Passwords are cleared only when it does, so a
    // refused close keeps what was typed.
    UserForm::closeEvent(event);
    if (event->isAccepted())
        clearPasswords();
}
