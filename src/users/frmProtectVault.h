#pragma once

#include "common/Message.h"
#include "users/UserFormSupport.h"

#include <memory>

class MessageService;
class Session;
struct OpenVault;

// Protects the signed-in user's vault, or finishes a protection that stopped half-way; the master
// password is typed again, and a new one may be chosen. Opened by the main window, which disables
// itself until closed() arrives.
class frmProtectVault : public UserForm
{
    Q_OBJECT
public:
    frmProtectVault(Session& session, MessageService& messages, QWidget* parent = nullptr);

signals:
    // The vault's form changed (vault null: standard), the session is to take the vault and the
    // password, and the message says so (empty after a change that failed half-way).
    void vaultChanged(std::shared_ptr<OpenVault> vault, const QString& password, const Message& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdOk_Click() override;

    Session& m_session;
    MessageService& m_messages;
};
