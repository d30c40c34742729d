#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MessageService;
class Session;
class WorkerTask;
class frmDeleteUser;
class frmNewUser;

// The sign-in screen: the only way into the main window.
class frmLogin1 : public QWidget
{
    Q_OBJECT
public:
    frmLogin1(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmLogin1() override;

    // Fills the user id box and puts the keyboard in the password box: the sign-in that follows a lock.
    void setUserId(const QString& userId);

signals:
    // Session::SignedInUser is set and the screen has closed itself.
    void signedIn();
    // F1: the help window is wanted.
    void helpRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdSignIn_Click();
    void lblNewUser_Click();
    void lblRegUser_Click();
    void lblDeleteUser_Click();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
    WorkerTask* m_work; // the key derivation of a sign-in
    QPointer<frmNewUser> m_newUser;
    QPointer<frmDeleteUser> m_deleteUser;
};
