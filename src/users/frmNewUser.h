#pragma once

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Registers a user with the default categories. Opened beside the sign-in screen.
class frmNewUser : public QWidget
{
    Q_OBJECT
public:
    frmNewUser(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmNewUser() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
};
