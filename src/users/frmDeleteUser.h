#pragma once

#include "users/UserFormSupport.h"

class MessageService;
struct Outcome;
class Session;

// Removes a user with all the user's categories and accounts, on the user's own credentials.
// Opened beside the sign-in screen.
class frmDeleteUser : public UserForm
{
    Q_OBJECT
public:
    frmDeleteUser(Session& session, MessageService& messages, QWidget* parent = nullptr);

private:
    void cmdOk_Click() override;
    // Asks, then deletes, once the password was checked.
    void deleteChecked(const QString& userId, const Outcome& checked);

    Session& m_session;
    MessageService& m_messages;
};
