#pragma once

#include "users/UserFormSupport.h"

class MessageService;
class Session;

// Registers a user with the default categories, protected from the start when chkProtectVault is
// checked. Opened beside the sign-in screen.
class frmNewUser : public UserForm
{
    Q_OBJECT
public:
    frmNewUser(Session& session, MessageService& messages, QWidget* parent = nullptr);

private:
    void cmdOk_Click() override;

    Session& m_session;
    MessageService& m_messages;
};
