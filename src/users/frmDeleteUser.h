#pragma once

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Removes a user with all the user's categories and accounts, on the user's own credentials.
// Opened beside the sign-in screen.
class frmDeleteUser : public QWidget
{
    Q_OBJECT
public:
    frmDeleteUser(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmDeleteUser() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
};
