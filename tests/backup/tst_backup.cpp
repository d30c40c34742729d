/*
 * Runs the backup export and import commands end to end against a real data store in a temporary
 * folder, with scripted fakes for message boxes, file dialogs and the backup-password prompt.
 * Before each test, init seeds three users whose category and account lines interleave, plus one
 * damaged line. Each test then drives RunExport or RunImport and checks the questions asked, the
 * dialogs opened, the messages shown and the exact bytes of the data files. The helpers read and
 * write files as CR LF lines, find a line's owner by decrypting it, and build export files in the
 * order credentials line, encrypted categories, marker line, encrypted accounts. snapshot captures
 * every data file and companion, so a test can assert that a refused or cancelled command left the
 * store untouched.
 */
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "store/Records.h"
#include "users/UserOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers file dialogs with a fixed name (empty = cancelled) and records how they were asked.
class FakeFileDialogs : public FileDialogService
{
public:
    // Logs a "save" entry together with the folder the dialog was opened in, so tests can check
    // both the dialog's wording and where it started. It returns the same scripted answer on every
    // call.
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override
    {
        asked.append({QStringLiteral("save"), title, filter});
        folders.append(folder);
        return answer;
    }
    // Mirrors saveFileName with the kind "open", so the asked list records which command opened
    // which dialog and in what order.
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override
    {
        asked.append({QStringLiteral("open"), title, filter});
        folders.append(folder);
        return answer;
    }

    // Tests reset the whole object with {} between commands, which also clears asked and folders,
    // so those lists hold only the dialogs of the command under test.
    QString answer;
    QList<QStringList> asked; // kind, title, filter
    QStringList folders; // where each dialog opened
};

// A file that cannot be opened reads as an empty array, the same as an empty file. For that reason
// snapshot checks existence separately.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// If a check fails, the test is marked failed, but only this helper returns, so the caller keeps
// running.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Comparing the written count with the size catches a short write that would otherwise leave a
    // truncated fixture.
    QCOMPARE(f.write(bytes), bytes.size());
}

// The lines of a file; every line must end with CR LF.
QList<QByteArray> fileLines(const QString& path)
{
    // An empty or missing file yields an empty list. For example, "a\r\nb\r\n" yields ["a", "b"],
    // while "a\r\nb" yields ["a", "<line without CR LF>"].
    const QByteArray bytes = readBytes(path);
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", start);
        // A tail without CR LF becomes a sentinel entry instead of being dropped, so a comparison
        // with the expected lines fails visibly when the store writes a bare line end.
        if (end < 0) {
            lines.append("<line without CR LF>");
            break;
        }
        lines.append(bytes.mid(start, end - start));
        // Skips the two bytes of CR LF so the next search starts at the following line.
        start = end + 2;
    }
    return lines;
}

// Inverse of fileLines: every line, the last included, gets CR LF, and an empty list gives an
// empty array.
QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

QString ownerOf(const QByteArray& line)
{
    // Decrypts the whole line and keeps only the first field. A line that gives no fields gets an
    // empty owner, which matches none of the users in these tests.
    const QString text = DecryptText(line);
    const QList<QStringView> fields = SplitFields(text, 1);
    return fields.isEmpty() ? QString() : fields.front().toString();
}

// Keeps the lines whose owner equals owner (owned true) or differs from it (owned false),
// preserving order. The comparison is exact, so "Alice" is not "alice", and the damaged line
// always falls among the unowned ones.
QList<QByteArray> linesOf(const QList<QByteArray>& lines, const QString& owner, bool owned = true)
{
    QList<QByteArray> out;
    for (const QByteArray& line : lines) {
        if ((ownerOf(line) == owner) == owned)
            out.append(line);
    }
    return out;
}

// Lets a test compare records by their plain text rather than by encrypted bytes.
QStringList decrypted(const QList<QByteArray>& lines)
{
    QStringList out;
    for (const QByteArray& line : lines)
        out.append(DecryptText(line));
    return out;
}

// Builds an eleven-field account record in which only the owner, category and name vary. The other
// fields are fixed, so two calls with the same arguments give the same text.
QString account(const QString& owner, const QString& category, const QString& name)
{
    return JoinFields({owner, category, name, "No " + name, "login", "secret", "1/2/2026", "1/2/2027",
        "1/2/2026", "https://example.com", "notes"});
}

// Builds the lines of an export file. The credentials come first, then each category, then the
// marker, then each account. With two categories, the indices are 0 credentials, 1 and 2
// categories, 3 marker, and 4 onward accounts, which is why tests slice with mid(1, 2) and mid(4).
QList<QByteArray> exportLines(
    const QString& id, const QString& password, const QStringList& categories, const QStringList& accounts)
{
    // Uses the same date as the session's fixed today, so a file built here matches what RunExport
    // would write for that user.
    QList<QByteArray> lines {CredentialsLine({id, password, "12/5/2026"})};
    for (const QString& record : categories)
        lines.append(EncryptText(record));
    lines.append(MarkerLine());
    for (const QString& record : accounts)
        lines.append(EncryptText(record));
    return lines;
}

} // namespace

// Qt test class: QTest calls init before every test slot. Each slot ending in _data supplies the
// rows that the slot of the same name fetches with QFETCH.
class tst_Backup : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void exportWritesTheUsersLinesAsStored();
    void exportOfUserWithoutData();
    void exportsOfOneDayAreIdentical();
    void exportEndsQuietly_data();
    void exportEndsQuietly();
    void exportFailuresAreReported_data();
    void exportFailuresAreReported();

    void importReplacesTheUsersLines();
    void importOfTwoLineFileRemovesEverything();
    void importTwiceEqualsOnce();
    void importRefusesCredentials_data();
    void importRefusesCredentials();
    void passwordChangedInTheSameRun();
    void importOfAnOlderBackup_data();
    void importOfAnOlderBackup();
    void importRefusesFormat_data();
    void importRefusesFormat();
    void importAcceptsLowerCaseHex();
    void importEndsWithoutChange_data();
    void importEndsWithoutChange();
    void importFailingPartWayChangesNothing();

    void roundTrip();

    void dialogsOpenInTheLastFolder_data();
    void dialogsOpenInTheLastFolder();
    void dialogsOpenAtHomeWithoutAFolder_data();
    void dialogsOpenAtHomeWithoutAFolder();

private:
    // Resolves a name inside the current test's temporary folder, which init recreates for every
    // test.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QByteArray snapshot() const;
    void addCategory(const QString& owner, const QString& name);
    void addAccount(const QString& owner, const QString& category, const QString& name);

    // Replaced in init, so no file survives from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Session> m_session;
    ScriptedMessages m_messages;
    FakeFileDialogs m_files;
    // Holds the answers to the backup-password question and counts how often it was asked. init
    // empties it, so by default a prompt gets no answer.
    ScriptedBackupPasswords m_passwords;
};

void tst_Backup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_session = std::make_unique<Session>(m_dir->path());
    // Keeps the settings, including the remembered folder, in the fresh temporary folder, so every
    // test starts with no folder remembered.
    m_session->setSettingsFile(path("settings.ini"));
    m_session->SignedInUser = {"alice", "pw"};
    // Fixes today so the credentials line of an export always carries 12/5/2026 and repeated
    // exports are comparable.
    m_session->setToday(QDate(2026, 12, 5));
    m_messages = {};
    m_files = {};
    m_passwords = {};

    // Two users whose records interleave, with a category name in common and a user differing only in case.
    const DataStore& store = m_session->store();
    // The users file holds id~password~ records. "Alice" differs from "alice" only in case, so the
    // tests can check that ownership is case-sensitive.
    QVERIFY(store.AppendRecords({{DataFile::Users, {"alice~pw~", "bob~pw2~", "Alice~pw~"}}}).ok());
    // The categories and accounts below alternate between owners, so an import must keep the other
    // users' lines in their original order rather than just cut off a block.
    addCategory("bob", "Office");
    addCategory("alice", "Office");
    addCategory("Alice", "Bank Accounts");
    addCategory("alice", "Bank Accounts");
    addCategory("bob", "Email Accounts");
    addAccount("alice", "Office", "Intranet");
    addAccount("bob", "Office", "Intranet");
    addAccount("alice", "Bank Accounts", "Savings");
    addAccount("Alice", "Bank Accounts", "Checking");
    // Short lines of the user, owned by their first field: an export carries them and an import replaces
    // them like any other line of the user.
    QVERIFY(store
                .AppendRecords({{DataFile::Categories, {"alice~Travel"}},
                    {DataFile::Accounts,
                        {"alice~Office~short~", "alice~Office~Ten~1~me~pw~1/1/2026~1/1/2027~1/1/2026~url~"}}})
                .ok());
    // A damaged line, which belongs to nobody and must survive an import.
    QFile accounts(store.path(DataFile::Accounts));
    // Appends the raw line directly, bypassing AppendRecords, so no record formatting is applied
    // to it.
    QVERIFY(accounts.open(QIODevice::Append));
    // Ends with CR LF so fileLines reads it as an ordinary line. linesOf never assigns it to a
    // user.
    accounts.write("00112233445566778899AABBCCDDEEFF\r\n");
}

void tst_Backup::addCategory(const QString& owner, const QString& name)
{
    // Categories are two-field records: owner, then name.
    QVERIFY(m_session->store().AppendRecord(DataFile::Categories, JoinFields({owner, name})).ok());
}

void tst_Backup::addAccount(const QString& owner, const QString& category, const QString& name)
{
    QVERIFY(m_session->store().AppendRecord(DataFile::Accounts, account(owner, category, name)).ok());
}

// Every data file and companion, to see that nothing changed.
QByteArray tst_Backup::snapshot() const
{
    // Records each path followed by its hex content, or "missing" if the file is absent. Two
    // snapshots therefore differ on any byte change, any creation and any deletion, including of
    // companions.
    QByteArray all;
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
        for (const QString& p : {m_session->store().path(file), m_session->store().companionPath(file)})
            all += p.toUtf8() + (QFile::exists(p) ? ": " + readBytes(p).toHex() : QByteArray(": missing"))
                + "\n";
    }
    return all;
}

void tst_Backup::exportWritesTheUsersLinesAsStored()
{
    const DataStore& store = m_session->store();
    const QString target = path("backup.exp");
    // The 5000 bytes are longer than any export here, so leftover x's would show that the target
    // was not truncated.
    writeBytes(target, QByteArray(5000, 'x')); // an existing file is replaced entirely
    m_files.answer = target;
    m_messages.answers = {Answer::Yes};
    const QByteArray before = snapshot();

    RunExport(*m_session, m_messages, m_files);

    // Exactly one Yes/No question, asked before the save dialog. If No were answered, no dialog
    // would open, as exportEndsQuietly checks.
    QCOMPARE(m_messages.asked.size(), 1);
    QCOMPARE(m_messages.asked[0].title, QString("Export"));
    QCOMPARE(m_messages.asked[0].text, QString(kExportQuestion));
    QCOMPARE(m_messages.asked[0].buttons, Buttons::YesNo);
    QCOMPARE(m_files.asked, (QList<QStringList> {{"save", "Export", "Export (*.exp)"}}));
    QCOMPARE(m_messages.shown,
        (QList<Message> {
            {"Export", "Categories and Accounts exported Successfully !!!!", MessageIcon::Information}}));

    // The export must copy alice's stored lines byte for byte, in store order, without
    // re-encrypting them. This includes her short lines.
    const QList<QByteArray> expected = QList<QByteArray> {CredentialsLine({"alice", "pw", "12/5/2026"})}
        + linesOf(fileLines(store.path(DataFile::Categories)), "alice") + QList<QByteArray> {MarkerLine()}
        + linesOf(fileLines(store.path(DataFile::Accounts)), "alice");
    // alice owns 3 category lines (Office, Bank Accounts, Travel) and 4 account lines (Intranet,
    // Savings, short, Ten). Adding the credentials and marker lines gives 9.
    QCOMPARE(expected.size(), 9);
    QCOMPARE(readBytes(target), joinLines(expected));
    // Exporting must only read the store: data files and companions stay byte-identical.
    QCOMPARE(snapshot(), before);

    // ReadExportFile must parse the credentials line back into the signed-in id, password and
    // today's date.
    const ExportReadResult read = ReadExportFile(target);
    QCOMPARE(read.status, ExportReadResult::Ok);
    QCOMPARE(read.credentials.userId, QString("alice"));
    QCOMPARE(read.credentials.password, QString("pw"));
    QCOMPARE(read.credentials.date, QString("12/5/2026"));
}

void tst_Backup::exportOfUserWithoutData()
{
    // carol owns no categories or accounts, so her export has only its two fixed lines.
    m_session->SignedInUser = {"carol", "c"};
    QVERIFY(m_session->store().AppendRecord(DataFile::Users, "carol~c~").ok());
    m_files.answer = path("carol.exp");
    m_messages.answers = {Answer::Yes};

    RunExport(*m_session, m_messages, m_files);

    QCOMPARE(fileLines(m_files.answer),
        (QList<QByteArray> {CredentialsLine({"carol", "c", "12/5/2026"}), MarkerLine()}));
    // The marker line is 32 characters long.
    QCOMPARE(MarkerLine().size(), 32);
}

void tst_Backup::exportsOfOneDayAreIdentical()
{
    // With today fixed, the output depends only on the store, so the second file must match the
    // first byte for byte.
    for (const QString name : {"first.exp", "second.exp"}) {
        m_files.answer = path(name);
        m_messages.answers = {Answer::Yes};
        RunExport(*m_session, m_messages, m_files);
    }
    // Guards against both files being empty, which would make the equality check pass trivially.
    QVERIFY(!readBytes(path("first.exp")).isEmpty());
    QCOMPARE(readBytes(path("second.exp")), readBytes(path("first.exp")));
}

void tst_Backup::exportEndsQuietly_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("cancelDialog");
    QTest::addColumn<int>("dialogs");
    // Answering No ends the command before any dialog opens. A cancelled dialog comes after a Yes,
    // so exactly one dialog was asked.
    QTest::newRow("No to the question") << Answer::No << false << 0;
    QTest::newRow("dialog cancelled") << Answer::Yes << true << 1;
}

void tst_Backup::exportEndsQuietly()
{
    QFETCH(Answer, answer);
    QFETCH(bool, cancelDialog);
    QFETCH(int, dialogs);
    m_messages.answers = {answer};
    m_files.answer = cancelDialog ? QString() : path("backup.exp");

    RunExport(*m_session, m_messages, m_files);

    QCOMPARE(m_files.asked.size(), dialogs);
    QVERIFY(m_messages.shown.isEmpty());
    // Neither ending may create an export file.
    QCOMPARE(QDir(m_dir->path()).entryList({"*.exp"}, QDir::Files), QStringList());
}

void tst_Backup::exportFailuresAreReported_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("categoriesUnreadable");
    // The target's folder does not exist, so writing fails and the message names the target file.
    QTest::newRow("directory missing") << "missing/backup.exp" << false;
    // The categories data file is replaced by a directory, so reading it fails. The message names
    // that file, and the backup already at the target must stay as it was.
    QTest::newRow("category file unreadable, earlier backup kept") << "backup.exp" << true;
}

void tst_Backup::exportFailuresAreReported()
{
    QFETCH(QString, target);
    QFETCH(bool, categoriesUnreadable);
    const QByteArray earlier = joinLines(exportLines("alice", "pw", {"alice~Old~"}, {}));
    if (categoriesUnreadable) {
        const QString categories = m_session->store().path(DataFile::Categories);
        QVERIFY(QFile::remove(categories));
        // A directory at the data file's path cannot be opened for reading, which forces a read
        // failure without any change of permissions.
        QVERIFY(QDir().mkdir(categories)); // cannot be opened as a file
        writeBytes(path(target), earlier);
    }
    m_files.answer = path(target);
    m_messages.answers = {Answer::Yes};

    RunExport(*m_session, m_messages, m_files);

    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].title, QString("Export"));
    QCOMPARE(m_messages.shown[0].icon, MessageIcon::Warning);
    QVERIFY2(m_messages.shown[0].text.contains(categoriesUnreadable ? "categories.enc" : "backup.exp"),
        qPrintable(m_messages.shown[0].text));
    if (categoriesUnreadable)
        QCOMPARE(readBytes(path(target)), earlier);
    else
        QVERIFY(!QFile::exists(path(target)));
    // Including hidden files catches any temporary file left beside the target. Only the earlier
    // backup may remain, and in the missing-folder case nothing at all.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("backup"),
        categoriesUnreadable ? QStringList {"backup.exp"} : QStringList());
}

void tst_Backup::importReplacesTheUsersLines()
{
    const DataStore& store = m_session->store();
    const QByteArray categoriesBefore = readBytes(store.path(DataFile::Categories));
    const QByteArray accountsBefore = readBytes(store.path(DataFile::Accounts));
    const QByteArray usersBefore = readBytes(store.path(DataFile::Users));
    // Indices: 0 credentials, 1 and 2 categories, 3 marker, 4 the one account. "alice~Office~"
    // duplicates a category she already has, and it must still be imported.
    const QList<QByteArray> file = exportLines(
        "alice", "pw", {"alice~Travel~", "alice~Office~"}, {account("alice", "Travel", "Airline")});
    writeBytes(path("in.exp"), joinLines(file));
    m_files.answer = path("in.exp");
    m_messages.answers = {Answer::Yes};

    // RunImport returns true only when the store was rewritten.
    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_files.asked, (QList<QStringList> {{"open", "Open", "Open (*.exp)"}}));
    QCOMPARE(m_messages.asked.size(), 1);
    QCOMPARE(m_messages.asked[0].title, QString("Import"));
    QCOMPARE(m_messages.asked[0].text, QString(kImportQuestion));
    QCOMPARE(m_messages.shown,
        (QList<Message> {{"Import", "Categories and Accounts Recovered/Imported Successfully !!!!",
            MessageIcon::Information}}));
    // Other users' lines (damaged one included) as they were, in order, then the file's lines as read.
    QCOMPARE(fileLines(store.path(DataFile::Categories)),
        linesOf(fileLines(store.companionPath(DataFile::Categories)), "alice", false) + file.mid(1, 2));
    QCOMPARE(fileLines(store.path(DataFile::Accounts)),
        linesOf(fileLines(store.companionPath(DataFile::Accounts)), "alice", false) + file.mid(4));
    // bob's Intranet, Alice's Checking and the damaged line remain in accounts after the import.
    QCOMPARE(linesOf(fileLines(store.path(DataFile::Accounts)), "alice", false).size(), 3);
    // After the import, each companion holds the data file's bytes from before it. The users file
    // is neither rewritten nor given a companion.
    QCOMPARE(readBytes(store.companionPath(DataFile::Categories)), categoriesBefore);
    QCOMPARE(readBytes(store.companionPath(DataFile::Accounts)), accountsBefore);
    QCOMPARE(readBytes(store.path(DataFile::Users)), usersBefore);
    QVERIFY(!QFile::exists(store.companionPath(DataFile::Users)));
}

void tst_Backup::importOfTwoLineFileRemovesEverything()
{
    const DataStore& store = m_session->store();
    const QList<QByteArray> othersCategories
        = linesOf(fileLines(store.path(DataFile::Categories)), "alice", false);
    const QList<QByteArray> othersAccounts
        = linesOf(fileLines(store.path(DataFile::Accounts)), "alice", false);
    // A file with only credentials and marker is a valid backup of nothing. Importing it removes
    // every line of alice while keeping everyone else's.
    writeBytes(path("empty.exp"), joinLines(exportLines("alice", "pw", {}, {})));
    m_files.answer = path("empty.exp");
    m_messages.answers = {Answer::Yes};

    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(fileLines(store.path(DataFile::Categories)), othersCategories);
    QCOMPARE(fileLines(store.path(DataFile::Accounts)), othersAccounts);
}

void tst_Backup::importTwiceEqualsOnce()
{
    const DataStore& store = m_session->store();
    // Short lines in the file too: the second import must take out what the first one put in.
    writeBytes(path("in.exp"),
        joinLines(exportLines("alice", "pw", {"alice~Travel~", "alice~"},
            {account("alice", "Travel", "Air"), "alice~Travel~short~", "alice~"})));
    m_files.answer = path("in.exp");
    // One Yes for each of the two imports.
    m_messages.answers = {Answer::Yes, Answer::Yes};

    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));
    const QByteArray categories = readBytes(store.path(DataFile::Categories));
    const QByteArray accounts = readBytes(store.path(DataFile::Accounts));
    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(readBytes(store.path(DataFile::Categories)), categories);
    QCOMPARE(readBytes(store.path(DataFile::Accounts)), accounts);
}

void tst_Backup::importRefusesCredentials_data()
{
    QTest::addColumn<QString>("fileUser");
    QTest::addColumn<QString>("filePassword");
    QTest::addColumn<bool>("passwordAsked"); // the same id: the backup's own password is asked for
    // Another user's id is refused outright, without asking for a password.
    QTest::newRow("another user") << "bob"
                                  << "pw2" << false;
    // Same id, different password: the backup's own password is asked for. The typed answer is the
    // sign-in password, so the import is refused.
    QTest::newRow("same id, other password") << "alice"
                                             << "pw2" << true;
    // Ids are compared case-sensitively, so "Alice" counts as another user and no password is
    // asked.
    QTest::newRow("id differing in case") << "Alice"
                                          << "pw" << false;
    // Passwords are compared case-sensitively as well, so "PW" leads to the password question.
    QTest::newRow("password differing in case") << "alice"
                                                << "PW" << true;
}

void tst_Backup::importRefusesCredentials()
{
    QFETCH(QString, fileUser);
    QFETCH(QString, filePassword);
    QFETCH(bool, passwordAsked);
    // The file's lines belong to its own user, as an export of that user would.
    writeBytes(path("other.exp"),
        joinLines(exportLines(
            fileUser, filePassword, {fileUser + "~Office~"}, {account(fileUser, "Office", "X")})));
    m_files.answer = path("other.exp");
    m_passwords.answers = {QString("pw")}; // the sign-in password, which is not the backup's
    const QByteArray before = snapshot();

    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_passwords.asked, passwordAsked ? 1 : 0);
    // The Yes/No question is never reached, because credentials are checked first.
    QVERIFY(m_messages.asked.isEmpty());
    QCOMPARE(
        m_messages.shown, (QList<Message> {{"Import", kImportWrongCredentials, MessageIcon::Information}}));
    QCOMPARE(snapshot(), before);
}

void tst_Backup::passwordChangedInTheSameRun()
{
    const DataStore& store = m_session->store();
    // Exports the current state to the named file, answering Yes to the question.
    const auto exportTo = [&](const QString& name) {
        m_files.answer = path(name);
        m_messages.answers = {Answer::Yes};
        RunExport(*m_session, m_messages, m_files);
    };
    // The first message shown, or "asked" when the backup's password was asked for (and not given).
    const auto importFrom = [&](const Session& session, const QString& name) {
        // Resets the messages and the password fake so each call reports only its own outcome. The
        // password fake gets no answers, so a prompt counts as cancelled.
        m_files.answer = path(name);
        m_messages = {};
        m_messages.answers = {Answer::Yes};
        m_passwords = {};
        RunImport(session, m_messages, m_files, m_passwords);
        return m_passwords.asked ? QString("asked") : m_messages.shown.value(0).text;
    };

    exportTo("before.exp");
    // Change Master Password in the same run: the backup made now carries the new password, and the
    // restore compares with the password in force, not with the one typed at sign-in.
    QVERIFY(ChangePassword(store, "alice", "pw", "new", "new").succeeded());
    exportTo("after.exp");
    QCOMPARE(ReadExportFile(path("after.exp")).credentials.password, QString("new"));

    // The new backup matches the password in force, so it is restored without a prompt.
    QCOMPARE(importFrom(*m_session, "after.exp"), QString(kImportDone));
    // The earlier backup carries "pw", which is no longer in force, so the backup's password is
    // asked for.
    QCOMPARE(importFrom(*m_session, "before.exp"), QString("asked"));

    // A fresh session on the same folder, signed in with the new password, must give the same
    // outcome for each backup.
    Session next(m_dir->path()); // the next sign-in, with the new password: the same answers
    next.setSettingsFile(path("settings.ini"));
    next.SignedInUser = {"alice", "new"};
    QCOMPARE(importFrom(next, "before.exp"), QString("asked"));
    QCOMPARE(importFrom(next, "after.exp"), QString(kImportDone));
}

// A backup of the signed-in user made under another master password: restored once that password is
// typed, never with a wrong one or a cancel, and never for another user's id.
void tst_Backup::importOfAnOlderBackup_data()
{
    QTest::addColumn<QString>("fileUser");
    QTest::addColumn<QString>("filePassword");
    QTest::addColumn<QStringList>("typed"); // answers to the password question; none = cancelled
    QTest::addColumn<int>("passwordQuestions");
    QTest::addColumn<QString>("message"); // the one message, or empty for none
    QTest::addColumn<bool>("restored");
    QTest::newRow("id and password as at sign-in")
        << "alice"
        << "pw" << QStringList() << 0 << QString(kImportDone) << true;
    QTest::newRow("earlier password typed")
        << "alice"
        << "old pw" << QStringList {"old pw"} << 1 << QString(kImportDone) << true;
    QTest::newRow("wrong password typed")
        << "alice"
        << "old pw" << QStringList {"old PW"} << 1 << QString(kImportWrongCredentials) << false;
    QTest::newRow("sign-in password typed")
        << "alice"
        << "old pw" << QStringList {"pw"} << 1 << QString(kImportWrongCredentials) << false;
    QTest::newRow("nothing typed") << "alice"
                                   << "old pw" << QStringList {""} << 1 << QString(kImportWrongCredentials)
                                   << false;
    // No answer queued means the prompt is cancelled: one prompt, no message, no change.
    QTest::newRow("cancelled") << "alice"
                               << "old pw" << QStringList() << 1 << QString() << false;
    // For another id the prompt never appears, so a correct password for bob is never used.
    QTest::newRow("another id, its password typed")
        << "bob"
        << "pw2" << QStringList {"pw2"} << 0 << QString(kImportWrongCredentials) << false;
}

void tst_Backup::importOfAnOlderBackup()
{
    QFETCH(QString, fileUser);
    QFETCH(QString, filePassword);
    QFETCH(QStringList, typed);
    QFETCH(int, passwordQuestions);
    QFETCH(QString, message);
    QFETCH(bool, restored);
    const DataStore& store = m_session->store();
    // Indices: 0 credentials, 1 the category, 2 marker, 3 the account, hence mid(1, 1) and mid(3)
    // below.
    const QList<QByteArray> file = exportLines(
        fileUser, filePassword, {fileUser + "~Travel~"}, {account(fileUser, "Travel", "Airline")});
    writeBytes(path("older.exp"), joinLines(file));
    m_files.answer = path("older.exp");
    // Each typed entry answers one password prompt in order. An empty list leaves the prompt
    // unanswered.
    for (const QString& answer : typed)
        m_passwords.answers.append(answer);
    m_messages.answers = {Answer::Yes};
    const QByteArray before = snapshot();
    const QByteArray usersBefore = readBytes(store.path(DataFile::Users));
    const QList<QByteArray> othersCategories
        = linesOf(fileLines(store.path(DataFile::Categories)), "alice", false);
    const QList<QByteArray> othersAccounts
        = linesOf(fileLines(store.path(DataFile::Accounts)), "alice", false);

    QCOMPARE(RunImport(*m_session, m_messages, m_files, m_passwords), restored);

    QCOMPARE(m_passwords.asked, passwordQuestions);
    // The Yes/No question comes only once the credentials are accepted.
    QCOMPARE(m_messages.asked.size(), restored ? 1 : 0);
    if (message.isEmpty())
        QVERIFY(m_messages.shown.isEmpty());
    else
        QCOMPARE(m_messages.shown, (QList<Message> {{"Import", message, MessageIcon::Information}}));
    if (restored) {
        QCOMPARE(fileLines(store.path(DataFile::Categories)), othersCategories + file.mid(1, 1));
        QCOMPARE(fileLines(store.path(DataFile::Accounts)), othersAccounts + file.mid(3));
        // The user file is not touched: the current master password stays in force.
        QCOMPARE(readBytes(store.path(DataFile::Users)), usersBefore);
        QVERIFY(!QFile::exists(store.companionPath(DataFile::Users)));
    } else {
        // A refused or cancelled import leaves every data file and companion byte-identical.
        QCOMPARE(snapshot(), before);
    }
}

void tst_Backup::importRefusesFormat_data()
{
    const QByteArray cred = CredentialsLine({"alice", "pw", "12/5/2026"});
    const QByteArray cat = EncryptText(u"alice~Travel~");
    const QByteArray acc = EncryptText(account("alice", "Travel", "Air"));
    const QByteArray marker = MarkerLine();
    // Splitting on '~' gives the credential fields, so the rows below can drop a field, add one or
    // replace one. The valid line has three '~', as the two- and four-'~' rows show by contrast.
    const QList<QByteArray> credFields = cred.split('~');
    const auto file = [](const QList<QByteArray>& lines) { return joinLines(lines); };

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only a line end") << QByteArray("\r\n");
    QTest::newRow("first line without ~") << file({cat, marker, acc});
    QTest::newRow("marker first") << file({marker, cred, cat, acc});
    QTest::newRow("no marker") << file({cred, cat, acc});
    QTest::newRow("credentials with two ~") << file({credFields[0] + "~" + credFields[1] + "~", marker});
    QTest::newRow("credentials with four ~") << file({cred + credFields[0] + "~", marker});
    // Replaces the first credential field with a plain id. The row name says each field must be
    // hex digits.
    QTest::newRow("credentials field not hex")
        << file({"alice~" + credFields[1] + "~" + credFields[2] + "~", marker});
    QTest::newRow("junk line") << file({cred, cat, "hello", marker, acc});
    // A truncated category line stays hex but is too short to be a whole encrypted line.
    QTest::newRow("line of 31 digits") << file({cred, cat.left(31), marker});
    QTest::newRow("line of 48 digits") << file({cred, marker, acc.left(48)});
    QTest::newRow("blank line") << file({cred, cat, "", marker, acc});
    QTest::newRow("line with a space") << file({cred, marker, acc + " "});
    // Each record in a backup must belong to the id on its credentials line, so one foreign line
    // rejects the whole file.
    QTest::newRow("another user's category") << file({cred, cat, EncryptText(u"bob~Travel~"), marker, acc});
    QTest::newRow("another user's account")
        << file({cred, cat, marker, EncryptText(account("bob", "Travel", "Air"))});
    // Ownership here is also case-sensitive.
    QTest::newRow("owner differing in case") << file({cred, EncryptText(u"Alice~Travel~"), marker});
    QTest::newRow("second marker") << file({cred, cat, marker, acc, marker});
    // The hex string is well formed but cannot be deciphered. Unlike in the store, such a line is
    // refused in a backup.
    QTest::newRow("undecipherable line") << file({cred, marker, "00112233445566778899AABBCCDDEEFF"});
    // The explicit length 16 keeps the embedded NUL bytes, which the char-pointer constructor
    // would stop at.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void tst_Backup::importRefusesFormat()
{
    QFETCH(QByteArray, bytes);
    writeBytes(path("bad.exp"), bytes);
    m_files.answer = path("bad.exp");
    const QByteArray before = snapshot();

    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    // Format checks come before the Yes/No question, so a bad file never reaches it.
    QVERIFY(m_messages.asked.isEmpty());
    QCOMPARE(m_messages.shown, (QList<Message> {{"Import", kImportBadFormat, MessageIcon::Information}}));
    QCOMPARE(snapshot(), before);
}

void tst_Backup::importAcceptsLowerCaseHex()
{
    QList<QByteArray> file
        = exportLines("alice", "pw", {"alice~Travel~"}, {account("alice", "Travel", "Air")});
    // Lowercases every line, the credentials and marker included, then writes bare LF line ends.
    // Both must still be accepted.
    for (QByteArray& line : file)
        line = line.toLower();
    writeBytes(path("lower.exp"), joinLines(file).replace("\r\n", "\n")); // bare line feeds too
    m_files.answer = path("lower.exp");
    m_messages.answers = {Answer::Yes};

    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    const DataStore& store = m_session->store();
    // The imported lines are stored exactly as read (lowercase), and the store writes them with CR
    // LF again, since fileLines would otherwise add its sentinel.
    QCOMPARE(linesOf(fileLines(store.path(DataFile::Categories)), "alice"), file.mid(1, 1));
    QCOMPARE(linesOf(fileLines(store.path(DataFile::Accounts)), "alice"), file.mid(3));
}

void tst_Backup::importEndsWithoutChange_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("message"); // part of the one message shown, or empty for none
    // Answering No comes after the file is read: one question, no message.
    QTest::newRow("No to the question") << "good.exp" << Answer::No << 1 << QString();
    QTest::newRow("dialog cancelled") << QString() << Answer::Yes << 0 << QString();
    // A chosen file that does not exist ends with a message naming it, before any question.
    QTest::newRow("file missing") << "missing.exp" << Answer::Yes << 0 << "missing.exp";
}

void tst_Backup::importEndsWithoutChange()
{
    QFETCH(QString, chosen);
    QFETCH(Answer, answer);
    QFETCH(int, questions);
    QFETCH(QString, message);
    const DataStore& store = m_session->store();
    // Companions from an earlier rewrite, which must survive as well.
    writeBytes(store.companionPath(DataFile::Categories), joinLines({EncryptText(u"old~x~")}));
    writeBytes(path("good.exp"), joinLines(exportLines("alice", "pw", {}, {})));
    m_files.answer = chosen.isEmpty() ? QString() : path(chosen);
    m_messages.answers = {answer};
    const QByteArray before = snapshot();

    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_messages.asked.size(), questions);
    if (message.isEmpty()) {
        QVERIFY(m_messages.shown.isEmpty());
    } else {
        QCOMPARE(m_messages.shown.size(), 1);
        QCOMPARE(m_messages.shown[0].title, QString("Import"));
        QVERIFY(m_messages.shown[0].text.contains(message));
    }
    QCOMPARE(snapshot(), before);
}

void tst_Backup::importFailingPartWayChangesNothing()
{
    const DataStore& store = m_session->store();
    const QByteArray categories = readBytes(store.path(DataFile::Categories));
    QVERIFY(QFile::remove(store.path(DataFile::Accounts)));
    // The categories file can still be read, but the accounts file cannot, so the import fails
    // after the first of the two files.
    QVERIFY(QDir().mkdir(store.path(DataFile::Accounts))); // the second file cannot be read
    writeBytes(path("in.exp"), joinLines(exportLines("alice", "pw", {}, {})));
    m_files.answer = path("in.exp");
    m_messages.answers = {Answer::Yes};

    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].title, QString("Import"));
    // The message must name the file that failed rather than report success.
    QVERIFY(m_messages.shown[0].text.contains("secured_db.enc"));
    QVERIFY(m_messages.shown[0].text != QString(kImportDone));
    // The categories file must not be rewritten when the accounts file fails, so the two never
    // disagree.
    QCOMPARE(readBytes(store.path(DataFile::Categories)), categories);
}

void tst_Backup::roundTrip()
{
    const DataStore& store = m_session->store();
    // alice's own records, decrypted, in store order.
    const auto ownText
        = [&](DataFile file) { return decrypted(linesOf(fileLines(store.path(file)), "alice")); };
    const QStringList categories = ownText(DataFile::Categories);
    const QStringList accounts = ownText(DataFile::Accounts);
    m_files.answer = path("backup.exp");
    m_messages.answers = {Answer::Yes};
    RunExport(*m_session, m_messages, m_files);

    // Changes after the export: a new category for alice, a new category for bob, and all of
    // alice's accounts dropped.
    addCategory("alice", "Shopping Accounts");
    addCategory("bob", "Travel");
    QVERIFY(store
                .RewriteDataFile(DataFile::Accounts,
                    [](const Record& record) {
                        // Drops every account whose first field is exactly "alice" and keeps all
                        // others, including the damaged line.
                        return ownerOf(record.line.toByteArray()) == u"alice" ? RewriteAction::drop()
                                                                              : RewriteAction::keep();
                    })
                .ok());
    const QList<QByteArray> othersCategories
        = linesOf(fileLines(store.path(DataFile::Categories)), "alice", false);
    const QList<QByteArray> othersAccounts
        = linesOf(fileLines(store.path(DataFile::Accounts)), "alice", false);

    m_messages.answers = {Answer::Yes};
    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    // After the restore, the other users' lines (bob's new category included) keep their order,
    // followed by alice's records exactly as exported. Her later category is gone.
    QCOMPARE(
        decrypted(fileLines(store.path(DataFile::Categories))), decrypted(othersCategories) + categories);
    QCOMPARE(decrypted(fileLines(store.path(DataFile::Accounts))), decrypted(othersAccounts) + accounts);
}

// The next dialog opens where the last export was written or the last import was read from.
void tst_Backup::dialogsOpenInTheLastFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // the file chosen, in the test's folder; empty = cancelled
    QTest::addColumn<QStringList>("answers"); // to the questions
    QTest::addColumn<bool>("remembered"); // the next dialog opens in the chosen file's folder
    // Only a written export updates the remembered folder. Answering No, cancelling or failing to
    // write leaves it where it was.
    QTest::newRow("export written") << "export"
                                    << "out/a.exp" << QStringList {"yes"} << true;
    QTest::newRow("export question answered No") << "export"
                                                 << "out/a.exp" << QStringList {"no"} << false;
    QTest::newRow("export dialog cancelled") << "export"
                                             << "" << QStringList {"yes"} << false;
    QTest::newRow("export that could not be written") << "export"
                                                      << "missing/a.exp" << QStringList {"yes"} << false;
    QTest::newRow("import done") << "import"
                                 << "in/backup.exp" << QStringList {"yes"} << true;
    // An import remembers the folder once the file has been read, even if the user then answers No
    // or the credentials belong to someone else.
    QTest::newRow("import read, then answered No") << "import"
                                                   << "in/backup.exp" << QStringList {"no"} << true;
    QTest::newRow("import of another user's file") << "import"
                                                   << "in/bob.exp" << QStringList {} << true;
    QTest::newRow("import dialog cancelled") << "import"
                                             << "" << QStringList {} << false;
    // A file that cannot be read is not remembered.
    QTest::newRow("import of a file that cannot be read") << "import"
                                                          << "in/none.exp" << QStringList {} << false;
}

void tst_Backup::dialogsOpenInTheLastFolder()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QStringList, answers);
    QFETCH(bool, remembered);
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
    QVERIFY(QDir(m_dir->path()).mkpath("in"));
    QVERIFY(QDir(m_dir->path()).mkpath("start"));
    // Export files to import: alice's own, and one of bob's.
    m_files.answer = path("in/backup.exp");
    m_messages.answers = {Answer::Yes};
    RunExport(*m_session, m_messages, m_files);
    Session bob(m_dir->path());
    bob.setSettingsFile(path("settings.ini"));
    bob.SignedInUser = {"bob", "b"};
    m_files.answer = path("in/bob.exp");
    m_messages.answers = {Answer::Yes};
    RunExport(bob, m_messages, m_files);
    QVERIFY(QFile::exists(path("in/backup.exp")) && QFile::exists(path("in/bob.exp")));

    // Resets the remembered folder to "start" after the setup exports, so any other folder seen
    // later comes from the command under test.
    RememberFolder(*m_session->settings(), path("start/earlier.exp"));
    // Clears the fakes so the folders list holds only the dialogs opened from here on.
    m_files = {};
    m_messages = {};
    for (const QString& a : answers)
        m_messages.answers.append(a == u"yes" ? Answer::Yes : Answer::No);
    m_files.answer = answer.isEmpty() ? QString() : path(answer);
    if (command == u"export")
        RunExport(*m_session, m_messages, m_files);
    else
        RunImport(*m_session, m_messages, m_files, m_passwords);

    m_files.answer.clear();
    m_messages.answers = {Answer::Yes};
    // The probe dialog is cancelled at once, so it only reports the folder it opened in and
    // changes nothing.
    RunImport(*m_session, m_messages, m_files, m_passwords); // cancelled at once: only its folder counts
    const QString folder = remembered ? QFileInfo(path(answer)).absolutePath() : path("start");
    // The command's own dialog (none after an export answered No) opened where the one before left off.
    QVERIFY(!m_files.folders.isEmpty());
    // The probe is the last dialog. Every earlier one, which is the command's own dialog if it
    // opened one, must have started at "start".
    QCOMPARE(m_files.folders.last(), folder);
    for (const QString& before : m_files.folders.first(m_files.folders.size() - 1))
        QCOMPARE(before, path("start"));
}

void tst_Backup::dialogsOpenAtHomeWithoutAFolder_data()
{
    QTest::addColumn<QString>("kept");
    QTest::newRow("none kept") << "";
    QTest::newRow("kept folder since removed") << "gone";
    QTest::newRow("kept path is a file") << "file.txt";
}

void tst_Backup::dialogsOpenAtHomeWithoutAFolder()
{
    QFETCH(QString, kept);
    if (!kept.isEmpty()) {
        // Writes the remembered folder straight into the session's settings file under
        // Settings/LastFolder, bypassing RememberFolder.
        QSettings settings(path("settings.ini"), QSettings::IniFormat);
        settings.setValue("Settings/LastFolder", path(kept));
    }
    // Created after the setting, so the "file.txt" row remembers a path that exists but is a file,
    // not a folder.
    writeBytes(path("file.txt"), "x");
    // The Yes answers the export question. Both dialogs then get the empty answer from init, so
    // both commands are cancelled and nothing new is remembered.
    m_messages.answers = {Answer::Yes};
    RunExport(*m_session, m_messages, m_files);
    RunImport(*m_session, m_messages, m_files, m_passwords);
    // With no usable remembered folder, both the export and the import dialog open in the home
    // folder.
    QCOMPARE(m_files.folders, (QStringList {QDir::homePath(), QDir::homePath()}));
}

// Creates a QCoreApplication instead of a GUI application, which is enough because every dialog
// and message here is faked.
QTEST_GUILESS_MAIN(tst_Backup)
#include "tst_backup.moc"
