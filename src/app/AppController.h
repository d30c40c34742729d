#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ClipboardGuard;
class HelpWindow;
class IdleWatcher;
class MessageService;
class SecondaryForms;
class Session;
class frmLogin1;
class frmMain;

// The round of one run: the sign-in screen, the main window that a sign-in opens, and the sign-in
// screen again when the vault locks (System > Lock, or no keyboard or mouse input for LockMinutes while
// the main window is open). Unsaved changes in the account form outlast a lock, in memory, until the
// next sign-in: the same user gets the form back with them, another user's sign-in drops them. Closing
// the sign-in screen without a sign-in, or closing the main window other than by a lock, ends the run.
class AppController : public QObject
{
    Q_OBJECT
public:
    // session and messages must outlive the controller, which deletes the windows it made.
    AppController(Session& session, MessageService& messages, QObject* parent = nullptr);
    ~AppController() override;

    // Shows the sign-in screen.
    void start();

    frmLogin1* signInScreen() const; // null while none is open
    frmMain* mainWindow() const; // null while none is open

    // The quiet time after which the vault locks. Unset, it is LockMinutes of the settings store, read
    // at every sign-in; tests set a short one.
    void setIdleTimeout(std::optional<std::chrono::milliseconds> timeout) { m_idleTimeout = timeout; }
    const IdleWatcher& idleWatcher() const { return *m_idle; }

signals:
    // The program is to end.
    void finished();

private:
    void showSignIn(const QString& userId);
    void showSignInHelp();
    void openMainWindow();
    void afterLock();
    void lockWhenIdle();

    Session& m_session;
    MessageService& m_messages;
    std::unique_ptr<IdleWatcher> m_idle;
    // Outlives each main window: a clearing that failed at a lock is tried again when the sign-in screen
    // is active, and the end of the program clears what is left.
    std::unique_ptr<ClipboardGuard> m_clipboard;
    QPointer<frmLogin1> m_login;
    // The help window opened from the sign-in screen, which closes with it.
    std::unique_ptr<SecondaryForms> m_signInForms;
    QPointer<frmMain> m_main;
    QMetaObject::Connection m_endWithLogin;
    QMetaObject::Connection m_endWithMain;
    std::optional<std::chrono::milliseconds> m_idleTimeout;
    int m_loopLevel = 0; // the event loop that runs the windows, outside any dialog
};
