// The program that was built, started as a person would: its command line, where it takes its lock
// (the data directory it chose), and that a second copy on that folder reaches it.
#include "app/InstanceBeacon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

namespace {

// The path of the program under test, taken from a macro supplied when this test is compiled.
const QString kProgram = QStringLiteral(TORVANEL_PROGRAM);

// The 07777 mask drops the file-type bits. The permission bits come back as an octal string, for
// example 0700 becomes "700", or an empty string when stat fails, so QCOMPARE prints readable
// modes.
QString modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                 : QString();
}

// An environment with no display of any kind: a program that tried to open a window would fail.
QProcessEnvironment withoutDisplay()
{
    // The process starts from the full environment, so only the display and platform variables are
    // removed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

class tst_Program : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void lockIsTakenInTheChosenFolder_data();
    void lockIsTakenInTheChosenFolder();
    void runningCopyAnswersASecondCopy();
    void endsAsWhenClosedOnATerminationSignal_data();
    void endsAsWhenClosedOnATerminationSignal();
};

void tst_Program::commandLine_data()
{
    // Exit code 2 marks usage errors. An expected text must appear somewhere in its stream, and an
    // empty expected text means that stream must be empty.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--version") << QStringList {"--version"} << 0 << "Torvanel Password Manager 1.3\n"
                               << "";
    QTest::newRow("--help") << QStringList {"--help"} << 0 << "--data-dir <dir>"
                            << "";
    QTest::newRow("unknown option") << QStringList {"--bogus"} << 2 << ""
                                    << "Unknown option 'bogus'";
    QTest::newRow("stray argument") << QStringList {"vault"} << 2 << ""
                                    << "Unexpected argument 'vault'";
    QTest::newRow("--data-dir without folder") << QStringList {"--data-dir"} << 2 << ""
                                               << "Missing value after '--data-dir'";
}

void tst_Program::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(kProgram, arguments);
    // Allows up to 30000 ms for the program to answer and exit.
    QVERIFY(p.waitForFinished(30000));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    // NormalExit rules out a crash before the exit code is compared.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode, qPrintable(stdErr));
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

void tst_Program::lockIsTakenInTheChosenFolder_data()
{
    // "option": --data-dir <base>/given/vault; "portable": a copy of the program in a folder of its own;
    // "installed": a copy in <base>/prefix/bin beside <base>/prefix/share/torvanel, whose data goes to
    // the per-user folder under XDG_DATA_HOME.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("dataFolder"); // under <base>
    QTest::addColumn<QString>("mode"); // of the data folder
    QTest::newRow("--data-dir") << "option"
                                << "given/vault"
                                << "700";
    QTest::newRow("portable folder") << "portable"
                                     << "portable"
                                     << "755";
    QTest::newRow("installed") << "installed"
                               << "xdg/torvanel"
                               << "700";
}

void tst_Program::lockIsTakenInTheChosenFolder()
{
    QFETCH(QString, how);
    QFETCH(QString, dataFolder);
    QFETCH(QString, mode);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QString program = kProgram;
    QStringList arguments;
    if (how == QLatin1String("option")) {
        arguments << "--data-dir" << base.filePath(dataFolder);
    } else {
        // The portable row copies the program into "<base>/portable". The installed row copies it
        // into "<base>/prefix/bin" and then makes the share folder beside it.
        const QString folder = base.filePath(how == QLatin1String("portable") ? "portable" : "prefix/bin");
        QVERIFY(QDir().mkpath(folder));
        // chmod to 0755 fixes the folder's mode regardless of umask. The portable row's expected
        // "755" therefore means the program left the folder's mode as it was made here.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        program = folder + "/torvanel";
        QVERIFY(QFile::copy(kProgram, program));
        if (how == QLatin1String("installed"))
            QVERIFY(QDir().mkpath(base.filePath("prefix/share/torvanel")));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its window without any display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Pointing the XDG data and config folders under base keeps the per-user data folder and
    // settings inside the temporary folder. The installed row expects its data at "xdg/" plus the
    // program's folder name.
    env.insert("XDG_DATA_HOME", base.filePath("xdg"));
    env.insert("XDG_CONFIG_HOME", base.filePath("config"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(base.path());
    p.start(program, arguments);
    QVERIFY(p.waitForStarted());
    const QString lock = base.filePath(dataFolder + "/torvanel.lock");
    // Waits until the lock appears or the program has ended, so an early exit fails at once
    // instead of waiting the full 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock) || p.state() == QProcess::NotRunning, 30000);
    // Read while the program is still running, before it is killed.
    const bool locked = QFileInfo::exists(lock);
    p.kill();
    p.waitForFinished();
    // On failure, the program's standard error explains why no lock appeared.
    QVERIFY2(locked, p.readAllStandardError().constData());
    QCOMPARE(modeOf(base.filePath(dataFolder)), mode);
    // The lock file must be readable and writable only by its owner, mode 600.
    QCOMPARE(modeOf(lock), QStringLiteral("600"));
    // Nothing else was put anywhere: the per-user folder is made only when it is the one chosen.
    QCOMPARE(QFileInfo::exists(base.filePath("xdg/torvanel")), how == QLatin1String("installed"));
    if (how == QLatin1String("installed"))
        QCOMPARE(QDir(base.filePath("prefix/bin")).entryList(QDir::Files), QStringList {"torvanel"});
}

void tst_Program::runningCopyAnswersASecondCopy()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QVERIFY(QDir().mkpath(base.filePath("run")));
    QVERIFY(
        QFile::setPermissions(base.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // As in the beacon tests, an owner-only runtime folder decides where the socket is placed.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.filePath("run")));
    const QString vault = base.filePath("vault");
    // What a copy that crashed left where the socket goes does not stop the next one from listening.
    {
        // An empty regular file at the socket path stands for what a crashed copy left behind.
        QFile leftover(InstanceBeacon::serverName(vault));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }
    // With only that file there, the call must fail within its 1000 ms limit.
    QVERIFY(!InstanceBeacon::callRunningCopy(vault, 1000));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", base.filePath("config"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, {"--data-dir", vault});
    QVERIFY(p.waitForStarted());
    bool answered = false;
    // Up to 300 attempts, each a call of up to 1000 ms followed by a 100 ms wait on failure. The
    // loop stops as soon as the program answers or exits, so the worst case is about 330 s.
    for (int i = 0; i < 300 && !answered && p.state() == QProcess::Running; ++i) {
        answered = InstanceBeacon::callRunningCopy(vault, 1000);
        if (!answered)
            QTest::qWait(100);
    }
    // The program is killed whether or not it answered, so it never outlives the test.
    p.kill();
    p.waitForFinished();
    QVERIFY2(answered, p.readAllStandardError().constData());
}

void tst_Program::endsAsWhenClosedOnATerminationSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    // Three termination signals a terminal or session can send, each expected to close the program
    // the same way.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A program killed outright would leave a copied password on the clipboard; it ends as when closed
// instead, which the released lock shows.
void tst_Program::endsAsWhenClosedOnATerminationSignal()
{
    QFETCH(int, signalNumber);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", base.filePath("config"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, {"--data-dir", base.filePath("vault")});
    QVERIFY(p.waitForStarted());
    const QString lock = base.filePath("vault/torvanel.lock");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock) || p.state() == QProcess::NotRunning, 30000);
    QVERIFY2(QFileInfo::exists(lock), p.readAllStandardError().constData());
    // Sent with the POSIX kill call so that any signal can be used, not only the one
    // QProcess::terminate sends.
    QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
    QVERIFY(p.waitForFinished(10000));
    // A normal exit with code 0 shows the program handled the signal instead of being ended by it.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(lock));
}

// GUILESS because this test shows no widgets itself; every program under test runs as a separate
// process.
QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
