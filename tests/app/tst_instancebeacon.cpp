// A second copy started on the same data folder reaches the copy that runs there, which brings the
// window its user works in to the front.
#include "app/AppController.h"
#include "app/FrontWindow.h"
#include "app/InstanceBeacon.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"
#include "store/Records.h"
#include "users/frmLogin1.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The second copy calls from a process of its own and waits for the answer; here a thread of its own
// stands in, while this thread's event loop lets the beacon answer.
bool callFromAnotherCopy(const QString& dataDirectory)
{
    // std::launch::async runs the call on a new thread, so the blocking connect-and-wait inside
    // callRunningCopy does not hold up this thread; 5000 is passed through as the call's time
    // limit.
    std::future<bool> call = std::async(
        std::launch::async, [dataDirectory] { return InstanceBeacon::callRunningCopy(dataDirectory, 5000); });
    // The future is polled with a zero wait, and the event loop runs 5 ms at a time between polls.
    // A plain call.get() here would block the loop the beacon needs to accept and answer, so the
    // call could only end on its time limit.
    while (call.wait_for(0ms) != std::future_status::ready)
        QTest::qWait(5);
    // The loop exits only once the result is ready, so get() returns at once.
    return call.get();
}

// A socket file with nobody listening, as a copy that crashed leaves it.
bool makeStaleSocket(const QString& path)
{
    // Binding a Unix stream socket creates a socket-type file at the path. Closing it without
    // listen() leaves that file behind with nothing accepting on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path must hold the name plus a terminating zero, so a name that fills it or is longer is
    // refused rather than cut short. The zero-initialized address supplies the terminator.
    if (fd < 0 || name.size() >= int(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    // bind fails when a file already exists at the path, so this succeeds only on a free path.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Returns the whole st_mode, type and permission bits together, so callers can test S_ISSOCK as
// well as the low bits. It returns 0 when stat fails.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// Each data row runs between init and cleanup, so every row gets a fresh temporary folder and
// runtime folder.
class tst_InstanceBeacon : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reachesOnlyTheCopyOnTheSameFolder_data();
    void reachesOnlyTheCopyOnTheSameFolder();
    void listensOverWhatACrashedCopyLeft_data();
    void listensOverWhatACrashedCopyLeft();
    void otherRequestsAreDropped_data();
    void otherRequestsAreDropped();
    void secondCopyBringsTheWindowInUseToTheFront_data();
    void secondCopyBringsTheWindowInUseToTheFront();

private:
    // Held in a unique_ptr so that init can make a new folder for each row and cleanup can delete
    // it.
    std::unique_ptr<QTemporaryDir> m_base;
    QString path(const QString& relative) const { return m_base->filePath(relative); }
};

void tst_InstanceBeacon::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    QVERIFY(m_base->isValid());
    // A runtime folder of the test's own, owner-only as the session's is.
    QVERIFY(QDir().mkpath(path("run")) && QDir().mkpath(path("vault")) && QDir().mkpath(path("other")));
    // Restricting the folder to the owner (mode 0700) matches a session's runtime folder.
    QVERIFY(QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The test expects the beacon's socket to be created under this folder, as the serverName
    // check below shows.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
}

void tst_InstanceBeacon::cleanup()
{
    // Objects queued with deleteLater are destroyed here, before the folder they may still refer
    // to is removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_base.reset();
}

void tst_InstanceBeacon::reachesOnlyTheCopyOnTheSameFolder_data()
{
    // The first four rows spell the vault folder differently and must reach the beacon: a trailing
    // slash, a ".." step, and a symlink. A different existing folder or a path that does not exist
    // must not reach it.
    QTest::addColumn<QString>("calledWith"); // the second copy's data folder, under the test's folder
    QTest::addColumn<bool>("reached");
    QTest::newRow("same path") << "vault" << true;
    QTest::newRow("trailing slash") << "vault/" << true;
    QTest::newRow("through ..") << "other/../vault" << true;
    QTest::newRow("through a link") << "link" << true;
    QTest::newRow("another folder") << "other" << false;
    QTest::newRow("a folder that is not there") << "missing" << false;
}

void tst_InstanceBeacon::reachesOnlyTheCopyOnTheSameFolder()
{
    QFETCH(QString, calledWith);
    QFETCH(bool, reached);
    // Because init makes a new base folder for every row, the link never exists beforehand.
    QVERIFY(QFile::link(path("vault"), path("link")));
    InstanceBeacon beacon(path("vault"));
    QSignalSpy raised(&beacon, &InstanceBeacon::raiseRequested);
    QVERIFY2(beacon.listen(), qPrintable(beacon.errorString()));
    // The socket is in the runtime folder, and only its owner may connect.
    const QString socket = InstanceBeacon::serverName(path("vault"));
    QVERIFY2(socket.startsWith(path("run/")), qPrintable(socket));
    // 077 masks the group and other permission bits. A result of zero means only the owner can
    // connect.
    QCOMPARE(modeOf(socket) & 077, mode_t(0));

    // The path is built by plain concatenation, not filePath, so "vault/" and "other/../vault"
    // reach callRunningCopy unnormalized.
    QCOMPARE(callFromAnotherCopy(m_base->path() + QLatin1Char('/') + calledWith), reached);
    // Rows expected to fail need a fixed wait, because QTRY cannot wait for a count that must stay
    // at zero. The wait gives any stray raiseRequested time to arrive.
    QTest::qWait(20);
    QCOMPARE(raised.count(), reached ? 1 : 0);
}

void tst_InstanceBeacon::listensOverWhatACrashedCopyLeft_data()
{
    // The leftover rows are: nothing at all, a socket file nobody accepts on, and a regular file
    // at the socket path.
    QTest::addColumn<QString>("leftover");
    QTest::newRow("nothing") << "";
    QTest::newRow("stale socket") << "socket";
    QTest::newRow("plain file") << "file";
}

void tst_InstanceBeacon::listensOverWhatACrashedCopyLeft()
{
    QFETCH(QString, leftover);
    const QString socket = InstanceBeacon::serverName(path("vault"));
    if (leftover == QLatin1String("socket"))
        QVERIFY(makeStaleSocket(socket));
    if (leftover == QLatin1String("file")) {
        QFile file(socket);
        // WriteOnly creates an empty regular file, which is closed when the QFile leaves the
        // block.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Confirms the leftover is really in place before listen is tested over it.
    QCOMPARE(QFileInfo::exists(socket), !leftover.isEmpty());
    // A call now finds nobody, and says so.
    QVERIFY(!callFromAnotherCopy(path("vault")));

    InstanceBeacon beacon(path("vault"));
    QSignalSpy raised(&beacon, &InstanceBeacon::raiseRequested);
    QVERIFY2(beacon.listen(), qPrintable(beacon.errorString()));
    // S_ISSOCK shows that listen put a real socket where a plain file or stale socket had been.
    QVERIFY(S_ISSOCK(modeOf(socket)));
    QCOMPARE(modeOf(socket) & 077, mode_t(0));
    QVERIFY(callFromAnotherCopy(path("vault")));
    // QTRY_COMPARE keeps the event loop running until the signal arrives or the wait times out.
    QTRY_COMPARE(raised.count(), 1);
}

void tst_InstanceBeacon::otherRequestsAreDropped_data()
{
    QTest::addColumn<QByteArray>("request");
    // Each row differs from the accepted request: another word, another case, the same word with a
    // longer ending, and 100000 bytes with no line end at all.
    QTest::newRow("another word") << QByteArray("hello\n");
    QTest::newRow("upper case") << QByteArray("RAISE\n");
    QTest::newRow("longer") << QByteArray("raised\n");
    QTest::newRow("a flood") << QByteArray(100000, 'x');
}

void tst_InstanceBeacon::otherRequestsAreDropped()
{
    QFETCH(QByteArray, request);
    InstanceBeacon beacon(path("vault"));
    QSignalSpy raised(&beacon, &InstanceBeacon::raiseRequested);
    QVERIFY(beacon.listen());

    QLocalSocket caller;
    caller.connectToServer(InstanceBeacon::serverName(path("vault")));
    QVERIFY(caller.waitForConnected(5000));
    // write only queues the bytes; they are sent as the event loop runs inside the QTRY below.
    caller.write(request);
    // The beacon hangs up without an answer.
    QTRY_COMPARE(caller.state(), QLocalSocket::UnconnectedState);
    // After the disconnect, readAll returns whatever arrived. An empty result shows that no reply
    // was sent.
    QCOMPARE(caller.readAll(), QByteArray());
    QCOMPARE(raised.count(), 0);
    // And still answers the one request it knows.
    QVERIFY(callFromAnotherCopy(path("vault")));
    QTRY_COMPARE(raised.count(), 1);
}

void tst_InstanceBeacon::secondCopyBringsTheWindowInUseToTheFront_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("front"); // object name of the window that gets the keyboard
    QTest::newRow("sign-in screen, minimized") << "sign-in"
                                               << "frmLogin1";
    QTest::newRow("main window, minimized") << "main"
                                            << "frmMain";
    QTest::newRow("main window kept disabled by a form") << "form"
                                                         << "frmAddCategory";
    QTest::newRow("modal dialog over the main window") << "modal"
                                                       << "modal";
}

void tst_InstanceBeacon::secondCopyBringsTheWindowInUseToTheFront()
{
    QFETCH(QString, state);
    QFETCH(QString, front);
    // The settings file is kept inside the temporary folder. The user record lets the sign-in
    // below succeed with these fields.
    Session session(path("vault"));
    session.setSettingsFile(path("settings.ini"));
    QVERIFY(session.store().AppendRecord(DataFile::Users, JoinFields({"alice", "secret"})).ok());
    ScriptedMessages messages;
    AppController controller(session, messages);
    controller.start();
    InstanceBeacon beacon(path("vault"));
    // The controller is the context object, so the connection goes away if the controller is
    // destroyed first.
    connect(&beacon, &InstanceBeacon::raiseRequested, &controller,
        [&controller] { BringProgramToFront(controller); });
    QVERIFY(beacon.listen());

    frmLogin1* login = controller.signInScreen();
    QVERIFY(QTest::qWaitForWindowExposed(login));
    QWidget* base = login;
    // Every state except "sign-in" fills in the fields, clicks sign in, and then waits for the
    // main window. base is the window that gets minimized.
    if (state != QLatin1String("sign-in")) {
        login->findChild<QLineEdit*>("UserIdText")->setText("alice");
        login->findChild<QLineEdit*>("PasswordText")->setText("secret");
        QTest::mouseClick(login->findChild<QPushButton*>("cmdSignIn"), Qt::LeftButton);
        QTRY_VERIFY(controller.mainWindow());
        QVERIFY(QTest::qWaitForWindowExposed(controller.mainWindow()));
        base = controller.mainWindow();
    }
    std::unique_ptr<QDialog> modal;
    if (state == QLatin1String("form")) {
        // The test expects the add-category form to disable the main window while it is open, and
        // that form is the row's expected front window.
        base->findChild<QAction*>("mnuCategoryAddCategory")->trigger();
        QVERIFY(!base->isEnabled());
    } else if (state == QLatin1String("modal")) {
        // In this row base is not minimized, so the modal dialog keeps a visible parent.
        modal = std::make_unique<QDialog>(base);
        modal->setObjectName("modal");
        modal->setModal(true);
        modal->show();
        QVERIFY(QTest::qWaitForWindowExposed(modal.get()));
    }
    // The person went to another program's window and left this one minimized.
    QWidget elsewhere;
    // A separate top-level widget stands for the other program's window and takes the activation
    // away.
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    if (state != QLatin1String("modal"))
        base->showMinimized();
    QApplication::setActiveWindow(&elsewhere);
    QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);

    // After the call, activation must move to the row's front window, even from minimized or
    // disabled states.
    QVERIFY(callFromAnotherCopy(path("vault")));
    QTRY_VERIFY(QApplication::activeWindow());
    QTRY_COMPARE(QApplication::activeWindow()->objectName(), front);
    QVERIFY(!base->isMinimized());
    QVERIFY(base->isVisible());
    // FrontWindow's choice must match the window that actually became active.
    QCOMPARE(FrontWindow(controller)->objectName(), front);
}

QTEST_MAIN(tst_InstanceBeacon)
#include "tst_instancebeacon.moc"
