#include "common/Message.h"
#include "common/MessageBoxService.h"
#include "common/Session.h"
#include "mainwindow/frmMain.h"
#include "users/frmLogin1.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));

    const QString dataDirectory = QCoreApplication::applicationDirPath();

    // Two copies on one data directory would overwrite each other's changes. A directory where no
    // lock can be made (read-only) still opens; each write then reports its own failure.
    QLockFile lock(dataDirectory + QStringLiteral("/torvanel.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        QMessageBox::warning(nullptr, QString::fromLatin1(kApplicationTitle),
            QObject::tr("Torvanel Password Manager is already running with the data in %1.\n"
                        "Please use the window that is already open.")
                .arg(QDir::toNativeSeparators(dataDirectory)));
        return 1;
    }

    Session session(dataDirectory);
    MessageBoxService messages;

    // The sign-in screen ends the program when it closes without a sign-in, even if the new user or
    // delete user form is still open beside it.
    QApplication::setQuitOnLastWindowClosed(false);
    auto* login = new frmLogin1(session, messages);
    login->setAttribute(Qt::WA_DeleteOnClose);
    bool signedIn = false;
    QObject::connect(login, &frmLogin1::signedIn, [&] {
        signedIn = true;
        auto* main = new frmMain(session, messages);
        main->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(main, &QObject::destroyed, &app, &QApplication::quit);
        main->show();
    });
    QObject::connect(login, &QObject::destroyed, &app, [&] {
        if (!signedIn)
            QApplication::quit();
    });
    login->show();
    return QApplication::exec();
}
