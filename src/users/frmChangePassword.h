#pragma once

#include "users/UserFormSupport.h"

class MessageService;
class Session;

// Replaces the signed-in user's master password. Opened by the main window, which disables itself
// until closed() arrives.
class frmChangePassword : public UserForm
{
    Q_OBJECT
public:
    frmChangePassword(Session& session, MessageService& messages, QWidget* parent = nullptr);

private:
    void cmdOk_Click() override;

    Session& m_session;
    MessageService& m_messages;
};
