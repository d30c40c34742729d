#include "app/AppController.h"
#include "app/FrontWindow.h"
#include "app/InstanceBeacon.h"
#include "app/Startup.h"
#include "app/TerminationSignals.h"
#include "cipher/VaultCrypto.h"
#include "common/Message.h"
#include "common/MessageBoxService.h"
#include "common/Session.h"
#include "mainwindow/ProgramIcons.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

int main(int argc, char* argv[])
{
    // Whatever else the program makes (the lock file, its settings) is its owner's alone too; the data
    // and export files get that mode whatever the umask.
    ::umask(::umask(0) | 077);
    // Vault keys and opened records must not end up in a core file, nor be read by a debugger that
    // attaches to a running copy.
    ::prctl(PR_SET_DUMPABLE, 0);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    // Read before QApplication exists, so that --help, --version and a wrong option answer without a
    // display and open no window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::ShowHelp:
    case CommandLine::ShowVersion:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Fail:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Run:
        break;
    }

    // The per-user data folder and the window class are named after the program file, as the icon
    // is; the desktop names the windows' entry by the desktop file's name.
    if (!CryptoReady()) {
        std::fprintf(stderr, "%s: the cryptography library could not start.\n", kProgramName);
        return 1;
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication app(argc, argv);
    // Ended from outside, the program ends as when it is closed, without questions: the controller's
    // windows and clipboard guard are torn down after the loop, and the guard clears what it holds. A
    // signal that comes before the loop runs is heard when it starts.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [] { QCoreApplication::exit(0); });
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(ProgramIcon());

    const QString programFolder = QCoreApplication::applicationDirPath();
    const DataDirectoryChoice data = ChooseDataDirectory({commandLine.dataDirectory, programFolder,
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
    if (!data.ok()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, data.error.toLocal8Bit().constData());
        QMessageBox::critical(nullptr, QString::fromLatin1(kApplicationTitle), data.error);
        return 1;
    }
    const QString& dataDirectory = data.path;

    // Two copies on one data directory would overwrite each other's changes. A directory where no
    // lock can be made (read-only) still opens; each write then reports its own failure.
    QLockFile lock(dataDirectory + QStringLiteral("/torvanel.lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(0);
    if (!locked && lock.error() == QLockFile::LockFailedError) {
        // The running copy brings its window to the front; this one still says why it ends.
        InstanceBeacon::callRunningCopy(dataDirectory);
        QMessageBox::warning(nullptr, QString::fromLatin1(kApplicationTitle),
            QObject::tr("Torvanel Password Manager is already running with the data in %1.\n"
                        "Please use the window that is already open.")
                .arg(QDir::toNativeSeparators(dataDirectory)));
        return 1;
    }

    Session session(dataDirectory);
    session.setHelpFolders(HelpFolders(programFolder));
    MessageBoxService messages;

    // The program ends when the round of sign-in and main window says so, not with its last window:
    // a lock closes the main window before the sign-in screen shows.
    QApplication::setQuitOnLastWindowClosed(false);
    AppController controller(session, messages);
    QObject::connect(&controller, &AppController::finished, &app, &QApplication::quit);
    // Only the copy that holds the lock answers a second copy; without the beacon it still runs.
    InstanceBeacon beacon(dataDirectory);
    if (locked) {
        QObject::connect(&beacon, &InstanceBeacon::raiseRequested, &controller,
            [&controller] { BringProgramToFront(controller); });
        if (!beacon.listen())
            std::fprintf(stderr, "%s: a second copy cannot bring this window to the front: %s\n",
                kProgramName, beacon.errorString().toLocal8Bit().constData());
    }
    controller.start();
    return QApplication::exec();
}
