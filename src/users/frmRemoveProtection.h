#pragma once

#include "common/Message.h"
#include "users/UserFormSupport.h"

#include <memory>

class MessageService;
class Session;
struct OpenVault;

// Writes the signed-in user's protected vault back in the standard form, once the master password is
// typed again. Opened by the main window, which disables itself until closed() arrives.
class frmRemoveProtection : public UserForm
{
    Q_OBJECT
public:
    frmRemoveProtection(Session& session, MessageService& messages, QWidget* parent = nullptr);

signals:
    // As frmProtectVault's: the session is to take the vault (null: standard) and the password.
    void vaultChanged(std::shared_ptr<OpenVault> vault, const QString& password, const Message& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdOk_Click() override;

    Session& m_session;
    MessageService& m_messages;
};
