// Every command that writes, run while its write cannot succeed: a full disk (the file size limit set
// just where the write needs room, SIGXFSZ ignored so that the write fails with EFBIG) and a read-only
// data directory. Each must say why, claim no success, and leave every file byte for byte as it was.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "store/DataStore.h"
#include "users/UserOperations.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("pw");

QByteArray lines(const QStringList& records)
{
    QByteArray out;
    for (const QString& record : records)
        out += EncryptText(record) + "\r\n";
    return out;
}

QString account(const QString& owner, const QString& category, const QString& name)
{
    return JoinFields({owner, category, name, "12345", "me", "secret", "1/1/2026", "1/1/2027", "1/1/2026",
        "https://example.com", "a note"});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every file of the directory, by name; a leftover temporary file shows as an extra name.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(info.filePath());
        files.insert(info.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// A vault where the users file is the smallest, the account file the largest, and every companion holds
// an older generation of its own, so that a companion overwritten by a failed write would show.
void makeVault(const QString& dir)
{
    const DataStore store(dir);
    writeFile(store.path(DataFile::Users), lines({"bob~bpw~", "alice~pw~", "carol~cpw~"}));
    writeFile(store.path(DataFile::Categories),
        lines({"bob~Office~", "alice~Office~", "alice~Bank~", "carol~Office~", "alice~Email~", "bob~Bank~"}));
    QStringList accounts;
    for (int i = 0; i < 10; ++i)
        accounts << account(i % 2 ? "bob" : "carol", "Office", QStringLiteral("Other %1").arg(i));
    accounts.insert(3, account(kUser, "Office", "Mail"));
    accounts.insert(7, account(kUser, "Bank", "Savings"));
    accounts.append(account(kUser, "Office", "Payroll"));
    writeFile(store.path(DataFile::Accounts), lines(accounts));
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
        writeFile(store.companionPath(file), lines({"older~generation~" + FileName(file) + "~"}));

    // An earlier export at the path the export writes to, and an export file of the signed-in user
    // holding more than the vault does, for the import.
    writeFile(dir + "/earlier.exp", "EARLIER EXPORT\r\n");
    ExportFile file;
    file.credentialsLine = CredentialsLine({kUser, kPassword, "3/15/2026"});
    file.categoryLines << EncryptText(JoinFields({kUser, "Restored"}));
    for (int i = 0; i < 20; ++i)
        file.accountLines << EncryptText(account(kUser, "Restored", QStringLiteral("Restored %1").arg(i)));
    QVERIFY(WriteExportFile(dir + "/restore.exp", file).isEmpty());
}

struct Result
{
    QList<Message> shown;
    bool changed = false; // the command reported that it did what was asked
};

// Outside the data directory, whose every file the tests compare.
QString settingsFile()
{
    static QTemporaryDir settings;
    return settings.filePath(QStringLiteral("settings.ini"));
}

Result runCommand(const QString& command, const QString& dir, const ReplaceCheck& replaceCheck = {})
{
    Session session(dir);
    session.setSettingsFile(settingsFile());
    session.store().setReplaceCheck(replaceCheck);
    session.SignedInUser = {kUser, kPassword};
    session.setToday(QDate(2026, 3, 15));
    ScriptedMessages messages; // every question gets its default answer, Yes
    Result result;
    const auto outcome = [&](const Outcome& o) {
        messages.show(o.message);
        result.changed = o.succeeded();
    };
    AccountEntry entry;
    entry.category = "Office";
    entry.name = "Mail";
    entry.effective = entry.expiry = QDate(2026, 3, 15);

    if (command == u"register")
        outcome(RegisterUser(session.store(), "dave", "dpw", "dpw"));
    else if (command == u"change password")
        outcome(ChangePassword(session.store(), kUser, kPassword, "a much longer master password than before",
            "a much longer master password than before"));
    else if (command == u"delete user")
        outcome(DeleteUser(session.store(), kUser));
    else if (command == u"add account") {
        entry.name = "Post"; // a name the category does not hold yet
        outcome(AddAccount(session, entry));
    } else if (command == u"edit account") {
        entry.notes = QString(200, u'n'); // longer than the record it replaces
        outcome(ChangeAccount(session, "Office", "Mail", entry));
    } else if (command == u"add category")
        outcome(AddCategory(session, "Travel"));
    else if (command == u"delete category")
        outcome(DeleteCategory(session, "Office"));
    else if (command == u"delete account")
        outcome(DeleteAccount(session, "Office", "Mail"));
    else if (command == u"rename category")
        outcome(RenameCategory(session, "Office", "Office and Work of the Year")); // longer lines
    else if (command == u"export") {
        FixedFileDialog files(dir + "/earlier.exp");
        RunExport(session, messages, files);
    } else if (command == u"import") {
        FixedFileDialog files(dir + "/restore.exp");
        ScriptedBackupPasswords passwords;
        result.changed = RunImport(session, messages, files, passwords);
    } else {
        qFatal("unknown command");
    }
    result.shown = messages.shown;
    return result;
}

// Sets the file size limit for the scope and puts the earlier limit and SIGXFSZ handling back after it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, m_previous.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_previous {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

void setModes(const QString& dir, QFile::Permissions files, QFile::Permissions directory)
{
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(info.filePath(), files);
    QFile::setPermissions(dir, directory);
}

// Runs the command in a child process as an unprivileged user: root writes anywhere, so a child of root
// gives up its rights (to uid and gid 65534) first. The child sends back what it showed. With
// mustNotWriteDirectory the case is skipped when that user can still write the data directory.
bool runUnprivileged(
    const QString& command, const QString& dir, bool mustNotWriteDirectory, Result* result, QString* skip)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QByteArray out;
        if (geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0))
            out = "SKIP could not drop root rights";
        else if (access(QFile::encodeName(DataStore(dir).path(DataFile::Users)).constData(), R_OK) != 0)
            out = "SKIP the unprivileged user cannot reach the temporary directory";
        else if (mustNotWriteDirectory && access(QFile::encodeName(dir).constData(), W_OK) == 0)
            out = "SKIP the data directory stays writable";
        else {
            const Result r = runCommand(command, dir);
            out = r.changed ? "1" : "0";
            for (const Message& m : r.shown)
                out += '\x1e' + m.title.toUtf8() + '\x1f' + m.text.toUtf8();
        }
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.constData() + done, out.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray in;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        in.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    if (in.startsWith("SKIP ")) {
        *skip = QString::fromUtf8(in.mid(5));
        return true;
    }
    const QList<QByteArray> parts = in.split('\x1e');
    result->changed = parts.front() == "1";
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QList<QByteArray> m = parts[i].split('\x1f');
        result->shown.append({QString::fromUtf8(m.value(0)), QString::fromUtf8(m.value(1))});
    }
    return true;
}

// Runs the command in a child process on a read-only data directory.
bool runReadOnly(const QString& command, const QString& dir, Result* result, QString* skip)
{
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    setModes(dir, readOnly, readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const bool ran = runUnprivileged(command, dir, true, result, skip);
    const auto writable = readOnly | QFile::WriteOwner;
    setModes(dir, writable, writable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return ran;
}

// Runs the command in a child process as an unprivileged user, in a data directory with the sticky bit
// where every file is that user's except one, owned by root: the file can be read and written, but not
// replaced by a rename, as a file of another user in a shared folder cannot.
bool runWithUnreplaceableFile(
    const QString& command, const QString& dir, const QString& blocked, Result* result, QString* skip)
{
    if (geteuid() != 0) {
        *skip = QStringLiteral("only root can give a file to another user");
        return true;
    }
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ReadOther | QFile::WriteOther;
    setModes(dir, everyone, everyone | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const QByteArray folder = QFile::encodeName(dir);
    bool ready = chmod(folder.constData(), 01777) == 0;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        const uid_t owner = info.fileName() == blocked ? 0 : 65534;
        ready = ready && chown(QFile::encodeName(info.filePath()).constData(), owner, owner) == 0;
    }
    const bool ran = ready && runUnprivileged(command, dir, false, result, skip);
    // Back to root's own files, so that the test reads and removes them as before.
    chmod(folder.constData(), 0700);
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        chown(QFile::encodeName(info.filePath()).constData(), 0, 0);
    return ran;
}

} // namespace

class tst_FailingWrites : public QObject
{
    Q_OBJECT
private slots:
    void writeFails_data();
    void writeFails();
    void renameFails_data();
    void renameFails();
    void unreplaceableFile_data();
    void unreplaceableFile();
};

void tst_FailingWrites::writeFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("readOnly");
    // Where the full disk sets in: the size of that file plus delta bytes, or delta bytes alone.
    QTest::addColumn<QString>("limitFile");
    QTest::addColumn<int>("delta");

    struct Case
    {
        const char* command;
        const char* limitFile;
        int delta;
        const char* why;
    };
    const Case cases[] = {
        {"register", "categories", 1, "the user line fits, the category lines do not and the user line goes"},
        {"change password", "users", 1, "the companion fits, the longer new content does not"},
        {"delete user", "users", 1, "the user file is prepared, the category companion does not fit"},
        {"add account", "accounts", 1, "the appended line does not fit"},
        {"edit account", "accounts", 1, "the companion fits, the longer new content does not"},
        {"add category", "categories", 1, "the appended line does not fit"},
        {"delete category", "categories", 1,
            "the category file is prepared, the account companion does not fit"},
        {"delete account", "accounts", -1, "the companion does not fit"},
        {"rename category", "accounts", 1, "the account companion fits, the longer new content does not"},
        {"export", "", 64, "the export file does not fit"},
        {"import", "accounts", 1, "the categories are prepared, the larger account content does not fit"},
    };
    for (const Case& c : cases) {
        QTest::addRow("%s, full disk: %s", c.command, c.why) << c.command << false << c.limitFile << c.delta;
        QTest::addRow("%s, read-only directory", c.command) << c.command << true << QString() << 0;
    }
}

void tst_FailingWrites::writeFails()
{
    QFETCH(QString, command);
    QFETCH(bool, readOnly);
    QFETCH(QString, limitFile);
    QFETCH(int, delta);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeVault(dir.path());
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    Result result;
    if (readOnly) {
        QString skip;
        QVERIFY(runReadOnly(command, dir.path(), &result, &skip));
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
    } else {
        const DataStore store(dir.path());
        qint64 limit = delta;
        if (limitFile == u"users")
            limit += QFileInfo(store.path(DataFile::Users)).size();
        else if (limitFile == u"categories")
            limit += QFileInfo(store.path(DataFile::Categories)).size();
        else if (limitFile == u"accounts")
            limit += QFileInfo(store.path(DataFile::Accounts)).size();
        const FileSizeLimit full(static_cast<rlim_t>(limit));
        QVERIFY(full.isSet());
        result = runCommand(command, dir.path());
    }

    QVERIFY(!result.changed);
    QCOMPARE(result.shown.size(), 1);
    const Message& shown = result.shown.front();
    QVERIFY2(shown.text.contains(u"could not"), qPrintable(shown.text));
    QVERIFY2(!shown.text.contains(u"success", Qt::CaseInsensitive), qPrintable(shown.text));
    QVERIFY(!shown.title.isEmpty());

    // Data files, companions, the earlier export and the import file, byte for byte, and nothing else.
    const QMap<QString, QByteArray> after = snapshot(dir.path());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
}

void tst_FailingWrites::renameFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("order"); // the files the command puts in place, in order
    QTest::addColumn<QString>("failing"); // the one whose rename fails
    QTest::addColumn<bool>("putBackFails"); // every rename after it fails too

    const QStringList accounts {"secured_db_new.enc", "secured_db.enc"};
    const QStringList categories {"categories_new.enc", "categories.enc"};
    const QStringList users {"usr_new.enc", "usr.enc"};
    const struct
    {
        const char* command;
        QStringList order;
    } commands[] = {
        {"delete user", accounts + categories + users},
        {"delete category", accounts + categories},
        {"rename category", accounts + categories},
        {"import", accounts + categories},
        {"edit account", accounts},
        {"delete account", accounts},
        {"change password", users},
    };
    for (const auto& c : commands) {
        for (const QString& failing : c.order) {
            for (const bool putBackFails : {false, true}) {
                QTest::addRow("%s, %s%s", c.command, qPrintable(failing),
                    putBackFails ? ", putting back fails too" : "")
                    << c.command << c.order << failing << putBackFails;
            }
        }
    }
}

// A rename that fails part-way through a command: the files already replaced are put back (data files
// and companions, byte for byte), or, where that fails too, the message names exactly the files that
// changed and where their previous contents are kept.
void tst_FailingWrites::renameFails()
{
    QFETCH(QString, command);
    QFETCH(QStringList, order);
    QFETCH(QString, failing);
    QFETCH(bool, putBackFails);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeVault(dir.path());
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    QStringList asked;
    bool failed = false;
    const Result result = runCommand(command, dir.path(), [&](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        asked << name;
        if (failed)
            return !putBackFails;
        failed = name == failing;
        return !failed;
    });

    // Dependents first, each companion before its data file, up to the one that failed.
    QVERIFY(failed);
    const qsizetype failedAt = order.indexOf(failing);
    QCOMPARE(asked.mid(0, failedAt + 1), order.mid(0, failedAt + 1));

    QCOMPARE(result.shown.size(), 1);
    const Message& shown = result.shown.front();
    QVERIFY(!shown.title.isEmpty());
    QVERIFY2(shown.text.contains(u"could not be written"), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(failing), qPrintable(shown.text));
    QVERIFY2(!shown.text.contains(u"success", Qt::CaseInsensitive), qPrintable(shown.text));
    const QMap<QString, QByteArray> after = snapshot(dir.path());

    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.value(it.key()) != it.value())
            changed << it.key();
    }
    // Every file replaced before the failure stays changed exactly when it cannot be put back.
    QStringList replaced = putBackFails ? order.mid(0, failedAt) : QStringList();
    std::sort(replaced.begin(), replaced.end());
    QCOMPARE(changed, replaced);
    if (changed.isEmpty()) {
        // Everything as it was, and nothing else in the directory either.
        QVERIFY(!result.changed);
        QVERIFY2(shown.text.contains(u"Nothing was changed"), qPrintable(shown.text));
        QCOMPARE(after.keys(), before.keys());
        return;
    }

    QVERIFY2(!shown.text.contains(u"Nothing was changed"), qPrintable(shown.text));
    QStringList named;
    const QString list = shown.text.section(QStringLiteral("These files were changed: "), 1);
    for (const QString& path : list.section(QStringLiteral(". "), 0, 0).split(QStringLiteral(", ")))
        named << QFileInfo(path).fileName();
    std::sort(named.begin(), named.end());
    QCOMPARE(named, changed);
    // Each changed file's previous content is kept where the message says, and nothing else is new.
    QStringList extra;
    for (const QString& name : changed) {
        const QString kept = name + ".undo";
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(dir.filePath(kept))), qPrintable(shown.text));
        QCOMPARE(after.value(kept), before.value(name));
        extra << kept;
    }
    QStringList expectedKeys = before.keys() + extra;
    std::sort(expectedKeys.begin(), expectedKeys.end());
    QCOMPARE(after.keys(), expectedKeys);
}

void tst_FailingWrites::unreplaceableFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("blocked");
    const QStringList accounts {"secured_db_new.enc", "secured_db.enc"};
    const QStringList categories {"categories_new.enc", "categories.enc"};
    const QStringList users {"usr_new.enc", "usr.enc"};
    for (const auto& [command, files] :
        {std::pair {"delete user", accounts + categories + users}, {"delete category", accounts + categories},
            {"rename category", accounts + categories}, {"import", accounts + categories}}) {
        for (const QString& blocked : files)
            QTest::addRow("%s, %s", command, qPrintable(blocked)) << command << blocked;
    }
}

// The same as renameFails, with a rename that the system refuses: every file as it was, and no file
// left behind.
void tst_FailingWrites::unreplaceableFile()
{
    QFETCH(QString, command);
    QFETCH(QString, blocked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeVault(dir.path());
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    Result result;
    QString skip;
    QVERIFY(runWithUnreplaceableFile(command, dir.path(), blocked, &result, &skip));
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    QVERIFY(!result.changed);
    QCOMPARE(result.shown.size(), 1);
    const Message& shown = result.shown.front();
    QVERIFY2(shown.text.contains(u"could not be written"), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(blocked), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(u"Nothing was changed"), qPrintable(shown.text));
    const QMap<QString, QByteArray> after = snapshot(dir.path());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
}

QTEST_GUILESS_MAIN(tst_FailingWrites)
#include "tst_failingwrites.moc"
