#include "app/AppController.h"

#include "common/ClipboardGuard.h"
#include "common/IdleWatcher.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/frmMain.h"
#include "users/frmLogin1.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace {

// How often an idle lock looks again whether the command it interrupted has returned.
constexpr std::chrono::milliseconds kLockRetry(50);

// Dismisses open menus and modal dialogs (a question answers No or Cancel, a file dialog chooses no
// file). True when there was one.
bool dismissDialogs()
{
    bool any = false;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        any = true;
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        any = true;
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    return any;
}

} // namespace

AppController::AppController(Session& session, MessageService& messages, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_messages(messages)
    , m_idle(std::make_unique<IdleWatcher>())
    , m_clipboard(std::make_unique<ClipboardGuard>())
{
    connect(m_idle.get(), &IdleWatcher::idleTimeout, this, &AppController::lockWhenIdle);
    // An account draft kept by a lock lasts no longer than the program.
    connect(this, &AppController::finished, this, [this] {
        m_session.dropAccountDraft();
        m_session.signOut();
    });
}

AppController::~AppController()
{
    disconnect(m_endWithLogin);
    disconnect(m_endWithMain);
    m_signInForms.reset();
    delete m_main.data();
    delete m_login.data();
}

frmLogin1* AppController::signInScreen() const
{
    return m_login;
}

frmMain* AppController::mainWindow() const
{
    return m_main;
}

void AppController::start()
{
    showSignIn(QString());
}

void AppController::showSignIn(const QString& userId)
{
    auto* login = new frmLogin1(m_session, m_messages);
    login->setAttribute(Qt::WA_DeleteOnClose);
    m_login = login;
    m_signInForms = std::make_unique<SecondaryForms>(login);
    if (!userId.isEmpty())
        login->setUserId(userId);
    // The sign-in screen ends the program when it closes without a sign-in, even if the new user or
    // delete user form is still open beside it.
    m_endWithLogin = connect(login, &QObject::destroyed, this, &AppController::finished);
    connect(login, &frmLogin1::signedIn, this, [this] {
        disconnect(m_endWithLogin);
        m_signInForms.reset();
        openMainWindow();
    });
    connect(login, &frmLogin1::helpRequested, this, &AppController::showSignInHelp);
    login->show();
}

void AppController::showSignInHelp()
{
    if (!m_login || !m_signInForms)
        return;
    if (QWidget* open = m_signInForms->find(QStringLiteral("frmHelp"))) {
        SecondaryForms::bringToFront(open);
        return;
    }
    if (HelpWindow* help = OpenHelpWindow(m_session, m_messages))
        m_signInForms->open(help);
}

void AppController::openMainWindow()
{
    auto* main = new frmMain(m_session, m_messages, nullptr, m_clipboard.get());
    main->setAttribute(Qt::WA_DeleteOnClose);
    m_main = main;
    m_endWithMain = connect(main, &QObject::destroyed, this, &AppController::finished);
    connect(main, &frmMain::locked, this, &AppController::afterLock);
    main->show();
    // The account form that a lock closed with changes comes back to its user; another user's sign-in
    // drops it.
    main->resumeAccountDraft();

    m_loopLevel = QThread::currentThread()->loopLevel();
    const auto settings = m_session.settings();
    m_idle->setTimeout(m_idleTimeout.value_or(std::chrono::minutes(LockMinutes(*settings))));
    m_idle->start();
}

void AppController::afterLock()
{
    m_idle->stop();
    disconnect(m_endWithMain);
    m_main = nullptr;
    // The next sign-in starts afresh, as at the start of the program, and may be another user's.
    const QString userId = m_session.SignedInUser.id;
    m_session.signOut();
    m_session.EntryMode.clear();
    m_session.SelectedCategory.clear();
    m_session.SelectedAccount.clear();
    showSignIn(userId);
}

void AppController::lockWhenIdle()
{
    if (!m_main)
        return;
    // A question, a file dialog or a menu may be open inside one of the vault's commands. It is
    // dismissed, and the lock waits until that command has returned, so that no window is deleted while
    // its code still runs.
    if (dismissDialogs() || QThread::currentThread()->loopLevel() > m_loopLevel) {
        QTimer::singleShot(kLockRetry, this, &AppController::lockWhenIdle);
        return;
    }
    m_main->lock();
}
