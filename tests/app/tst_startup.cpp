// The start-up rules: what the command line asks for and where the data lives.
#include "app/Startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the permission bits of a path, including the set-id and sticky bits kept by the 07777
// mask, or -1 when stat fails. A folder made 0700 yields 448, which the tests print in base 8 as
// "700" so a failure shows readable modes.
int modeOf(const QString& path)
{
    // The empty braces zero every field before stat fills them.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the umask for the scope; 0 shows a folder made with the umask's default as open to everyone.
class UmaskScope
{
public:
    // umask installs the new mask and returns the previous one; the old mask is kept so the
    // destructor can restore it and later rows run under the process's own mask.
    explicit UmaskScope(mode_t mask)
        : m_old(::umask(mask))
    { }
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// Each slot is a QTest case; the ones with a _data partner run once per row added there.
class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void dataDirectoryRule_data();
    void dataDirectoryRule();
    void dataDirectoryThatCannotBeMade_data();
    void dataDirectoryThatCannotBeMade();
    void writableFolderAsAnOrdinaryUser();
    void helpFolders();
};

// A row gives the arguments after the program path, the expected action as an int, the folder the
// parser should report (empty when no --data-dir is taken) and a piece of text the result must
// contain.
void tst_Startup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("dataDirectory");
    QTest::addColumn<QString>("text"); // what the text holds

    // Relative folders are resolved against the working directory, so "vault" must come back as
    // cwd + "/vault".
    const QString cwd = QDir::currentPath();
    // The enum values are held as ints because the action column is declared int.
    const int run = CommandLine::Run, help = CommandLine::ShowHelp, version = CommandLine::ShowVersion,
              fail = CommandLine::Fail;
    QTest::newRow("nothing") << QStringList {} << run << ""
                             << "";
    QTest::newRow("--data-dir relative") << QStringList {"--data-dir", "vault"} << run << cwd + "/vault"
                                         << "";
    // The folder comes back in cleaned, absolute form: "/srv/a/../vault" drops "a/.." and becomes
    // "/srv/vault".
    QTest::newRow("--data-dir=absolute") << QStringList {"--data-dir=/srv/a/../vault"} << run << "/srv/vault"
                                         << "";
    QTest::newRow("--help") << QStringList {"--help"} << help << ""
                            << "Usage: torvanel [options]";
    QTest::newRow("-h names --data-dir") << QStringList {"-h"} << help << ""
                                         << "--data-dir <dir>";
    // --help stops the parse early: the --data-dir after it is not taken, so the folder stays
    // empty and the help text still lists --version.
    QTest::newRow("help before a wrong option") << QStringList {"--help", "--data-dir", "x"} << help << ""
                                                << "--version";
    QTest::newRow("--version") << QStringList {"--version"} << version << ""
                               << "Torvanel Password Manager 1.3\n";
    QTest::newRow("-v") << QStringList {"-v"} << version << ""
                        << "Torvanel Password Manager 1.3\n";
    QTest::newRow("unknown long option") << QStringList {"--bogus"} << fail << ""
                                         << "Unknown option 'bogus'";
    QTest::newRow("unknown short option") << QStringList {"-x"} << fail << ""
                                          << "Unknown option 'x'";
    // A good --data-dir before the bad option does not survive, since the folder stays empty. The
    // message names the option without its dashes: "--vault" becomes 'vault'.
    QTest::newRow("unknown after a good one") << QStringList {"--data-dir", "v", "--vault"} << fail << ""
                                              << "Unknown option 'vault'";
    QTest::newRow("--data-dir without its folder") << QStringList {"--data-dir"} << fail << ""
                                                   << "Missing value after '--data-dir'";
    QTest::newRow("--data-dir empty") << QStringList {"--data-dir", ""} << fail << ""
                                      << "needs a folder";
    QTest::newRow("stray argument") << QStringList {"vault"} << fail << ""
                                    << "Unexpected argument 'vault'";
    QTest::newRow("a wrong option says where help is") << QStringList {"--bogus"} << fail << ""
                                                       << "Try 'torvanel --help'";
    // Qt's own options are QApplication's to take.
    QTest::newRow("-platform offscreen") << QStringList {"-platform", "offscreen"} << run << ""
                                         << "";
    // Qt's own options, with or without "=value", are passed over, and a --data-dir after them
    // still resolves to "/v".
    QTest::newRow("-style=fusion -reverse with --data-dir")
        << QStringList {"-style=fusion", "-reverse", "--data-dir", "/v"} << run << "/v"
        << "";
}

// Prepends a program path as the first argument, the way argv arrives, so the parser must skip
// that entry rather than treat it as a stray argument.
void tst_Startup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, dataDirectory);
    QFETCH(QString, text);
    const CommandLine parsed = ParseCommandLine(QStringList {"/usr/bin/torvanel"} + arguments);
    // QVERIFY2 prints the parser's text on failure, which usually holds the message that explains
    // the wrong action.
    QVERIFY2(parsed.action == action, qPrintable(parsed.text));
    QCOMPARE(parsed.dataDirectory, dataDirectory);
    QVERIFY2(parsed.text.contains(text), qPrintable(parsed.text));
    // Failure text must end in a newline so it prints cleanly on the terminal.
    if (action == CommandLine::Fail)
        QVERIFY(parsed.text.endsWith(QLatin1Char('\n')));
}

void tst_Startup::dataDirectoryRule_data()
{
    // The program folder is <base>/prefix/bin; "installed" puts <base>/prefix/share/torvanel beside it.
    // The per-user folder <base>/home/.local/share/torvanel and the --data-dir folder <base>/chosen/vault
    // are missing unless the row makes them (with mode 0755, to show an existing folder keeps its mode).
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("optionExists");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("holdsUsers");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("perUserExists");
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("mode"); // of the chosen folder afterwards

    // Held as ints to match the place column.
    const int option = DataDirectoryChoice::Option, program = DataDirectoryChoice::ProgramFolder,
              perUser = DataDirectoryChoice::PerUser;
    // clang-format off
    //                                                       option optExists writable users installed perUserExists
    QTest::newRow("option given, folder missing")         << true  << false << true  << false << false << false << option  << 0700;
    // An existing --data-dir folder is used as found: its 0755 is not tightened.
    QTest::newRow("option given, folder exists")          << true  << true  << true  << false << false << false << option  << 0755;
    // The option is chosen even when the program folder is read-only, holds usr.enc and a per-user
    // folder exists. The folder it makes gets 0700.
    QTest::newRow("option wins over a vault beside")      << true  << false << false << true  << false << true  << option  << 0700;
    // A writable program folder with no installed layout beside it is used in place and keeps its
    // 0755.
    QTest::newRow("writable folder")                      << false << false << true  << false << false << false << program << 0755;
    // A read-only program folder with no usr.enc falls back to the per-user folder, which is
    // created 0700.
    QTest::newRow("read-only folder")                     << false << false << false << false << false << false << perUser << 0700;
    QTest::newRow("read-only folder, per-user exists")    << false << false << false << false << false << true  << perUser << 0755;
    // usr.enc in the program folder keeps the vault there even when the folder is read-only.
    QTest::newRow("read-only folder holding usr.enc")     << false << false << false << true  << false << false << program << 0755;
    QTest::newRow("writable folder holding usr.enc")      << false << false << true  << true  << false << false << program << 0755;
    // A share/torvanel beside the bin folder marks an installed copy, so the per-user folder is
    // chosen even when root can write to bin.
    QTest::newRow("installed bin folder, writable (root)")<< false << false << true  << false << true  << false << perUser << 0700;
    QTest::newRow("installed bin folder, read-only")      << false << false << false << false << true  << false << perUser << 0700;
    // An existing usr.enc outranks the installed layout: the program folder stays the choice.
    QTest::newRow("installed bin folder holding usr.enc") << false << false << true  << true  << true  << false << program << 0755;
    // clang-format on
}

void tst_Startup::dataDirectoryRule()
{
    QFETCH(bool, option);
    QFETCH(bool, optionExists);
    QFETCH(bool, writable);
    QFETCH(bool, holdsUsers);
    QFETCH(bool, installed);
    QFETCH(bool, perUserExists);
    QFETCH(int, place);
    QFETCH(int, mode);

    // With no umask at all, a folder made with the default mode would be open to everyone.
    UmaskScope umask(0);
    // Every folder lives under this temporary base, which is removed when the case ends.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString programFolder = base.filePath("prefix/bin");
    const QString perUserFolder = base.filePath("home/.local/share/torvanel");
    const QString optionFolder = base.filePath("chosen/vault");
    // Makes the folder and then sets 0755 explicitly, so its mode is known no matter the umask and
    // the test can show that the rule leaves existing modes alone.
    const auto makeOpen = [](const QString& folder) {
        return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
    };
    QVERIFY(makeOpen(programFolder));
    if (installed)
        QVERIFY(QDir().mkpath(base.filePath("prefix/share/torvanel")));
    if (holdsUsers) {
        // Opening for writing creates an empty usr.enc; the QFile closes it at the end of the
        // block. Only the file's presence matters.
        QFile users(programFolder + "/usr.enc");
        QVERIFY(users.open(QIODevice::WriteOnly));
    }
    if (optionExists)
        QVERIFY(makeOpen(optionFolder));
    if (perUserExists)
        QVERIFY(makeOpen(perUserFolder));
    // Snapshot of the program folder, compared afterwards to prove the rule wrote nothing there.
    const QStringList before = QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The fields are filled in order: the option (empty when the row gives none), the program
    // folder, the per-user folder.
    DataDirectoryInputs inputs {option ? optionFolder : QString(), programFolder, perUserFolder};
    QStringList asked;
    // The writability check is replaced by a stub that records each folder asked about. Only the
    // program folder can report as not writable.
    inputs.isWritable = [&](const QString& folder) {
        asked << folder;
        return folder == programFolder ? writable : true;
    };
    const DataDirectoryChoice choice = ChooseDataDirectory(inputs);
    QVERIFY2(choice.ok(), qPrintable(choice.error));
    QCOMPARE(int(choice.place), place);
    const QString expected = place == DataDirectoryChoice::Option
        ? optionFolder
        : (place == DataDirectoryChoice::ProgramFolder ? programFolder : perUserFolder);
    QCOMPARE(choice.path, expected);
    QVERIFY(QFileInfo(choice.path).isDir());
    // Compared as base-8 strings, so a failure reads, for example, "755" against "700".
    QCOMPARE(QString::number(modeOf(choice.path), 8), QString::number(mode, 8));
    // The folders it made on the way are the owner's alone too.
    if (place == DataDirectoryChoice::PerUser && !perUserExists) {
        // With umask 0, these intermediate folders would be open to everyone unless the rule sets
        // 0700 on each folder it makes.
        QCOMPARE(QString::number(modeOf(base.filePath("home/.local")), 8), QStringLiteral("700"));
        QCOMPARE(QString::number(modeOf(base.filePath("home/.local/share")), 8), QStringLiteral("700"));
    }
    // The rule decides; it writes nothing into the program's folder, and makes no folder it does not use.
    QCOMPARE(QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The per-user folder must exist only if the row made it; the rule may not create it on the
    // way to another choice.
    if (place != DataDirectoryChoice::PerUser)
        QCOMPARE(QFileInfo::exists(perUserFolder), perUserExists);
    if (place != DataDirectoryChoice::Option)
        QVERIFY(!QFileInfo::exists(optionFolder));
    // A given --data-dir is chosen without asking whether any folder is writable.
    if (option)
        QVERIFY(asked.isEmpty());
}

void tst_Startup::dataDirectoryThatCannotBeMade_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("text");
    QTest::newRow("--data-dir under a file") << true << "could not be made";
    QTest::newRow("per-user folder under a file") << false << "could not be made";
}

// A regular file named "file" blocks the path "file/vault". Each row puts that path in the slot
// the rule will try to use: the option row sets it as --data-dir, and the other row sets it as the
// per-user folder, with a program folder that reports as not writable.
void tst_Startup::dataDirectoryThatCannotBeMade()
{
    QFETCH(bool, option);
    QFETCH(QString, text);
    QTemporaryDir base;
    QFile blocker(base.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString inTheWay = base.filePath("file/vault");
    // In the option row the per-user "home" is a valid path but goes unused, because the option
    // wins.
    DataDirectoryInputs inputs {
        option ? inTheWay : QString(), base.filePath("bin"), option ? base.filePath("home") : inTheWay};
    inputs.isWritable = [](const QString&) { return false; };
    const DataDirectoryChoice choice = ChooseDataDirectory(inputs);
    QVERIFY(!choice.ok());
    QVERIFY2(choice.error.contains(text), qPrintable(choice.error));
    // The error must name the blocking file in native separators so the user can find it.
    QVERIFY2(
        choice.error.contains(QDir::toNativeSeparators(base.filePath("file"))), qPrintable(choice.error));

    // A file where the folder itself should be.
    inputs.option = option ? base.filePath("file") : QString();
    inputs.perUserFolder = base.filePath("file");
    QVERIFY(!ChooseDataDirectory(inputs).ok());
}

// The real check, in a child that is no root (root writes through any mode): a folder of the user's
// own is writable, one without write permission is not, and a missing one is not either.
void tst_Startup::writableFolderAsAnOrdinaryUser()
{
    // The checks run in a forked child so it can drop root rights without touching the test
    // process. The child reports through its exit code.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // Root passes any mode check, so a root child first drops its supplementary groups and
        // switches gid and uid to a non-root id. Exit code 10 marks a failed drop.
        if (geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0))
            _exit(10);
        // mkdtemp replaces the XXXXXX in place, so base then holds the real folder name.
        char base[] = "/tmp/tst_startup_XXXXXX";
        if (!mkdtemp(base))
            _exit(11);
        const QString open = QString::fromLatin1(base) + "/open";
        const QString closed = QString::fromLatin1(base) + "/closed";
        ::mkdir(QFile::encodeName(open).constData(), 0700);
        ::mkdir(QFile::encodeName(closed).constData(), 0500);
        // Each failed check sets its own bit: 1 if the own folder is not writable, 2 if the 0500
        // folder is, 4 if the missing one is, 8 for the wrong choice. The parent expects 0.
        int code = 0;
        if (!IsWritableFolder(open))
            code |= 1;
        if (IsWritableFolder(closed))
            code |= 2;
        if (IsWritableFolder(QString::fromLatin1(base) + "/missing"))
            code |= 4;
        // As today's portable copy: a read-only folder holding usr.enc keeps its vault.
        ::chmod(QFile::encodeName(closed).constData(), 0700);
        // The folder is opened to 0700 only long enough to create usr.enc, then set back to 0500.
        QFile(closed + "/usr.enc").open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(closed).constData(), 0500);
        // No isWritable stub is given here. The read-only folder holding usr.enc must still be
        // chosen as the program folder.
        const DataDirectoryChoice choice = ChooseDataDirectory({{}, closed, open + "/data"});
        if (choice.place != DataDirectoryChoice::ProgramFolder)
            code |= 8;
        ::chmod(QFile::encodeName(closed).constData(), 0700);
        // The mode is set back to 0700 first so removeRecursively can delete usr.enc inside it.
        QDir(QString::fromLatin1(base)).removeRecursively();
        // _exit ends the child without running the parent's exit handlers or flushing its buffers
        // a second time.
        _exit(code);
    }
    int status = 0;
    // Reaps the child. A crash fails WIFEXITED, and any set bit fails the comparison.
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// For "/opt/torvanel/bin" the list starts with the bin folder, then share/torvanel beside its
// parent, includes the system share folder, and has at most 4 entries. value() yields an empty
// string past the end, so a short list fails the comparison instead of crashing.
void tst_Startup::helpFolders()
{
    const QStringList folders = HelpFolders(QStringLiteral("/opt/torvanel/bin"));
    QCOMPARE(folders.value(0), QStringLiteral("/opt/torvanel/bin"));
    QCOMPARE(folders.value(1), QStringLiteral("/opt/torvanel/share/torvanel"));
    QVERIFY(folders.contains(QStringLiteral("/usr/share/torvanel")));
    QVERIFY(folders.size() <= 4);
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
