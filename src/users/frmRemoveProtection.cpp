#include "users/frmRemoveProtection.h"

#include "common/FormSupport.h"
#include "common/Session.h"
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
    const QString userId = m_session.SignedInUser.id;
    const QString password = box(RemovePassword)->text();
    const Outcome outcome = [&] {
        const BusyCursor busy;
        return RemoveProtection(m_session.store(), userId, password);
    }();
    if (outcome.succeeded()) {
        close();
        emit vaultChanged(nullptr, password, outcome.message);
        return;
    }
    m_messages.show(outcome.message);
    std::shared_ptr<OpenVault> vault;
    QString stored;
    if (outcome.filesChanged && StoredVault(m_session.store(), userId, {password}, &vault, &stored))
        emit vaultChanged(std::move(vault), stored, Message());
    focusControl(this, outcome.focus);
}

void frmRemoveProtection::closeEvent(QCloseEvent* event)
{
    UserForm::closeEvent(event);
    if (event->isAccepted())
        clearPasswords();
}
