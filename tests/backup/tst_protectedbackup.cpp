// Backup and restore across the two forms of a vault: an export of a standard or a protected vault,
// restored into a vault that is standard or protected now.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/CsvExport.h"
#include "backup/CsvImport.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"
#include "users/UserOperations.h"
#include "users/VaultOperations.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

namespace {

// Answers every save and open question with the one path in answer, whatever caption, folder or
// filter is asked for; the answer is empty until a test sets it.
class FixedFileDialogs : public FileDialogService
{
public:
    QString saveFileName(const QString&, const QString&, const QString&) override { return answer; }
    QString openFileName(const QString&, const QString&, const QString&) override { return answer; }
    QString answer;
};

// The whole file, or an empty array when it cannot be opened, so a missing file and an empty one
// compare equal.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened, was emptied and took every byte.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Splits on LF, drops the empty piece a final newline leaves and chops one trailing CR from each
// line, so "a\r\nb\r\n" and "a\nb" both give a and b.
QList<QByteArray> fileLines(const QString& path)
{
    QList<QByteArray> lines = readBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return lines;
}

// Ends every line, the last included, with CRLF, the layout export files are compared against and
// rewritten in.
QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

// The text before the first kFieldEnd; a text without one has an empty owner, so it counts as no
// one's.
QString ownerOf(const QString& text)
{
    const qsizetype end = text.indexOf(kFieldEnd);
    return end < 0 ? QString() : text.first(end);
}

const QString kPassword = QStringLiteral("Pass word#1"); // characters no base64 text holds
const QString kNewPassword = QStringLiteral("Other word#2");

// Alice's records: Windows-1252 beyond Latin-1, an empty field, a short line of hers that no reader takes.
const QStringList kCategories {
    QStringLiteral("alice~Office Stuff~"), QStringLiteral("alice~Caf\u00e9 \u20ac~")};
const QStringList kAccounts {
    QStringLiteral("alice~Office Stuff~Intranet Mail~No 1~my login~top secret~1/2/2026~1/2/2027~1/2/2026~"
                   "https://intra.example~some notes here~"),
    QStringLiteral("alice~Caf\u00e9 \u20ac~Coffee Club~~club member~beans \u2014 dark~1/2/2026~1/2/2027~"
                   "1/2/2026~~~"),
};
// Texts of alice's that must appear in no file of a protected vault or export.
const QStringList kSecrets {kPassword, QStringLiteral("Office Stuff"), QStringLiteral("Intranet Mail"),
    QStringLiteral("my login"), QStringLiteral("top secret"), QStringLiteral("some notes here"),
    QStringLiteral("Coffee Club"), QStringLiteral("club member"), QStringLiteral("Caf\u00e9")};

// Whether a line of alice's is in the form this program writes for a protected vault: tvr2; or tvr1
// for the fixture's damaged account line, which is not whole fields and is sealed to read back as it was.
bool inWrittenForm(const SecretBytes& key, const QString& text)
{
    // A tvr1 line passes only when the session key opens it to exactly the short line from init;
    // any other tvr1 line, or any other prefix, fails.
    return text.startsWith(QLatin1String("alice~tvr2:"))
        || (text.startsWith(QLatin1String("alice~tvr1:"))
            && OpenRecord(key, DataFile::Accounts, text) == QStringLiteral("alice~Office Stuff~short~"));
}

} // namespace

// Every test starts from init: a fresh directory and session holding bob and alice, with alice
// signed in under kPassword and no open vault, and the doubles emptied; helpers then change the
// vault's form and run exports and restores through those doubles.
class tst_ProtectedBackup : public QObject
{
    Q_OBJECT
private slots:
    // Every test seals or opens records, so none runs unless the crypto layer reports ready.
    void initTestCase() { QVERIFY(CryptoReady()); }
    void init();

    void restoreInEveryCombination_data();
    void restoreInEveryCombination();
    void restoreDerivesThroughTheRunner_data();
    void restoreDerivesThroughTheRunner();
    void protectedExportHoldsNoField();
    void standardExportIsAsBefore();
    void exportWhileProtectionIsUnfinished();
    void refusals_data();
    void refusals();
    void linesThatDoNotOpenAreCarriedAndCounted_data();
    void linesThatDoNotOpenAreCarriedAndCounted();
    void exportReaderTellsTheFormsApart_data();
    void exportReaderTellsTheFormsApart();
    void recordTooLongToSealIsRefused();
    void csvOfAProtectedVault();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    DataStore& store() { return m_session->store(); }
    // Seals alice's vault, under newPassword when one is given, and gives the session the open
    // vault with the password that opens it afterwards.
    void protect(const QString& password, const QString& newPassword = {});
    // Returns alice's records to the standard form and the session to no open vault.
    void removeProtection(const QString& password);
    void exportTo(const QString& name);
    // Alice's records as the signed-in session reads them.
    QStringList records(DataFile file);
    // Every record text of alice in the data files and their companions, as the fixed-key reader sees it.
    QStringList storedTexts();
    // The raw main-file lines of every owner but alice, newline-joined, to prove a restore leaves
    // them byte for byte.
    QByteArray othersBytes();

    // Recreated in init, so each test gets its own directory and session.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Session> m_session;
    // Reset in init and again before each command, so answers and counts from one step do not leak
    // into the next.
    ScriptedMessages m_messages;
    FixedFileDialogs m_files;
    ScriptedBackupPasswords m_passwords;
};

void tst_ProtectedBackup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_session = std::make_unique<Session>(m_dir->path());
    m_session->setSettingsFile(path("settings.ini"));
    // A fixed today makes the export date 12/5/2026, which the export tests check.
    m_session->setToday(QDate(2026, 12, 5));
    store().setKdfParams(MinimumKdfParams());
    m_messages = {};
    m_files = {};
    m_passwords = {};
    // Plain user lines, id then password, so alice signs in with kPassword and bob with b.
    QVERIFY(store().AppendRecords({{DataFile::Users, {"bob~b~", "alice~" + kPassword + "~"}}}).ok());
    // Bob's lines repeat alice's category and account names; alice's last account line is the
    // short one that reads as no whole record.
    QVERIFY(store()
                .AppendRecords({{DataFile::Categories, QStringList {"bob~Office Stuff~"} + kCategories},
                    {DataFile::Accounts,
                        QStringList {"bob~Office Stuff~Intranet Mail~1~bo~pw~1/1/2026~1/1/2027~1/1/2026~~~"}
                            + kAccounts + QStringList {"alice~Office Stuff~short~"}}})
                .ok());
    // Signed in with no open vault: alice's records are plain until a test protects them.
    m_session->signIn("alice", kPassword, nullptr);
}

void tst_ProtectedBackup::protect(const QString& password, const QString& newPassword)
{
    std::shared_ptr<OpenVault> vault;
    // Both new-password fields carry the same value; with an empty newPassword the session is left
    // on password.
    const Outcome done = ProtectVault(store(), {"alice", password, newPassword, newPassword}, &vault);
    QVERIFY2(done.succeeded(), qPrintable(done.message.text));
    m_session->setVault(vault, newPassword.isEmpty() ? password : newPassword);
}

void tst_ProtectedBackup::removeProtection(const QString& password)
{
    const Outcome done = RemoveProtection(store(), "alice", password);
    QVERIFY2(done.succeeded(), qPrintable(done.message.text));
    // A null vault puts the session back on the standard form.
    m_session->setVault(nullptr, password);
}

void tst_ProtectedBackup::exportTo(const QString& name)
{
    m_files.answer = path(name);
    m_messages = {};
    // A Yes is scripted for any question the export asks; its first message must be kExportDone.
    m_messages.answers = {Answer::Yes};
    RunExport(*m_session, m_messages, m_files);
    QCOMPARE(m_messages.shown.value(0).text, QString(kExportDone));
}

QStringList tst_ProtectedBackup::records(DataFile file)
{
    QStringList out;
    // Lines that do not open show as one field, or as the owner alone: no record.
    const StoreResult read = store().ReadRecords(file, [&](const Record& record) {
        // Other owners' lines are skipped, so bob's records never enter a comparison.
        if (ownerOf(record.text) == u"alice" && !IsProtectedText(record.text) && record.text != u"alice~")
            out << record.text;
    });
    // A failed read shows as an extra entry, so a comparison fails with the store's error in view.
    if (!read.ok())
        out << read.error;
    return out;
}

QStringList tst_ProtectedBackup::storedTexts()
{
    QStringList out;
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        // Both the main file and its companion are read, so text left in either is checked.
        for (const QString& p : {store().path(file), store().companionPath(file)}) {
            for (const QByteArray& line : fileLines(p)) {
                // DecryptText lifts only the fixed-key layer; a protected record stays sealed
                // underneath, showing its tvr prefix.
                const QString text = DecryptText(line);
                if (ownerOf(text) == u"alice")
                    out << text;
            }
        }
    }
    return out;
}

QByteArray tst_ProtectedBackup::othersBytes()
{
    QByteArray out;
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        for (const QByteArray& line : fileLines(store().path(file))) {
            if (ownerOf(DecryptText(line)) != u"alice")
                out += line + "\n";
        }
    }
    return out;
}

// Export in one form, change the vault's form (or its master password), spoil the vault, restore: the
// records come back as they were, in the vault's present form, and nothing else changes.
void tst_ProtectedBackup::restoreInEveryCombination_data()
{
    QTest::addColumn<bool>("exportProtected");
    QTest::addColumn<QString>("change"); // what happens to the vault between export and restore
    QTest::addColumn<bool>("vaultProtected"); // after the change
    QTest::addColumn<QStringList>("typed"); // answers to the backup password question
    // The number of backup-password prompts a single successful restore is expected to ask.
    QTest::addColumn<int>("questions");

    QTest::newRow("standard into standard") << false << "" << false << QStringList() << 0;
    QTest::newRow("standard into standard, password changed")
        << false << "change password" << false << QStringList {kPassword} << 1;
    QTest::newRow("standard into protected") << false << "protect" << true << QStringList() << 0;
    QTest::newRow("standard into protected under a new password")
        << false << "protect with new password" << true << QStringList {kPassword} << 1;
    QTest::newRow("protected into protected") << true << "" << true << QStringList() << 0;
    QTest::newRow("protected into protected, password changed")
        << true << "change password" << true << QStringList() << 0;
    QTest::newRow("protected into standard") << true << "remove" << false << QStringList() << 0;
    QTest::newRow("protected into standard, password changed")
        << true << "remove, change password" << false << QStringList {"wrong", kPassword} << 1;
    // Removal then protection again, so the vault is protected but, per the row, under another key
    // than the export's.
    QTest::newRow("protected into protected under another key")
        << true << "remove, protect" << true << QStringList {kPassword} << 1;
}

void tst_ProtectedBackup::restoreInEveryCombination()
{
    QFETCH(bool, exportProtected);
    QFETCH(QString, change);
    QFETCH(bool, vaultProtected);
    QFETCH(QStringList, typed);
    QFETCH(int, questions);
    // Protecting before reading means the captured records are the opened texts of a protected
    // vault in those rows.
    if (exportProtected)
        protect(kPassword);
    const QStringList categories = records(DataFile::Categories);
    const QStringList accounts = records(DataFile::Accounts);
    QCOMPARE(categories, kCategories);
    QCOMPARE(accounts, kAccounts + QStringList {"alice~Office Stuff~short~"});
    exportTo("backup.exp");

    // The change string is matched piece by piece: "remove, change password" removes protection
    // and then changes the password, "remove, protect" removes and protects again; "protect" alone
    // is matched whole, so it never fires for "remove, protect".
    if (change.startsWith("remove"))
        removeProtection(kPassword);
    if (change == u"protect")
        protect(kPassword);
    if (change.endsWith("protect with new password"))
        protect(kPassword, kNewPassword);
    if (change.endsWith("change password")) {
        // The password changes in the store; the session is then signed out and in again so it
        // holds whatever vault SignIn opened under kNewPassword.
        const Outcome changed = ChangePassword(store(), "alice", kPassword, kNewPassword, kNewPassword);
        QVERIFY2(changed.succeeded(), qPrintable(changed.message.text));
        m_session->signOut(); // the next sign-in, with the new password
        std::shared_ptr<OpenVault> vault;
        QVERIFY(SignIn(store(), "alice", kNewPassword, &vault).succeeded());
        m_session->signIn("alice", kNewPassword, vault);
    }
    if (change.endsWith("remove, protect"))
        protect(kPassword);
    // Confirms each change left the vault in the row's expected form before the spoiling starts.
    QCOMPARE(m_session->vaultProtected(), vaultProtected);

    // Spoil the vault: one account gone, a category added.
    const auto dropFirstAccount = [&](const Record& record) {
        // Compares with the opened text of the first account, so only alice's first account is
        // dropped.
        return record.text == kAccounts[0] ? RewriteAction::drop() : RewriteAction::keep();
    };
    QVERIFY(store().RewriteDataFile(DataFile::Accounts, dropFirstAccount).ok());
    QVERIFY(store().AppendRecord(DataFile::Categories, "alice~Later~").ok());
    // Three accounts less one: the second account and the short line remain.
    QCOMPARE(records(DataFile::Accounts).size(), 2);
    // Captured after the spoiling, so the restore must leave the users file and bob's lines
    // exactly as they are now.
    const QByteArray users = readBytes(store().path(DataFile::Users));
    const QByteArray others = othersBytes();

    m_files.answer = path("backup.exp");
    m_messages = {};
    m_messages.answers = {Answer::Yes};
    for (const QString& answer : typed)
        m_passwords.answers.append(answer);
    // A wrong answer ends the restore; the next one is tried by a second restore.
    bool restored = RunImport(*m_session, m_messages, m_files, m_passwords);
    // Only rows with more than one answer get a second restore; questions becomes the total, e.g.
    // {"wrong", kPassword} gives two prompts across both runs.
    if (!restored && typed.size() > 1) {
        QCOMPARE(m_messages.shown.value(0).text, QString(kImportWrongCredentials));
        m_messages = {};
        m_messages.answers = {Answer::Yes};
        restored = RunImport(*m_session, m_messages, m_files, m_passwords);
        questions = typed.size();
    }
    QVERIFY(restored);
    QCOMPARE(m_passwords.asked, questions);
    // Exactly one message: the done message, with no note about lines kept unopened.
    QCOMPARE(m_messages.shown, (QList<Message> {{"Import", kImportDone, MessageIcon::Information}}));

    QCOMPARE(records(DataFile::Categories), categories);
    QCOMPARE(records(DataFile::Accounts), accounts);
    QCOMPARE(readBytes(store().path(DataFile::Users)), users); // the master password stays as it is
    QCOMPARE(othersBytes(), others);
    // Every line of alice's is in the vault's present form.
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        for (const QByteArray& line : fileLines(store().path(file))) {
            const QString text = DecryptText(line);
            if (ownerOf(text) == u"alice")
                QVERIFY2(vaultProtected ? inWrittenForm(store().vault()->key, text) : !IsProtectedText(text),
                    qPrintable(text));
        }
    }
    // Neither main files nor companions may hold any of alice's secret texts in readable form.
    if (vaultProtected) {
        for (const QString& text : storedTexts()) {
            for (const QString& secret : kSecrets)
                QVERIFY2(!text.contains(secret), qPrintable(text));
        }
    }
}

void tst_ProtectedBackup::restoreDerivesThroughTheRunner_data()
{
    QTest::addColumn<bool>("exportProtected");
    QTest::newRow("protected export into a standard vault") << true;
    QTest::newRow("standard export into a protected vault") << false;
}

// The window's restore hands its key derivation to a worker thread and goes on with what it found.
void tst_ProtectedBackup::restoreDerivesThroughTheRunner()
{
    QFETCH(bool, exportProtected);
    if (exportProtected)
        protect(kPassword);
    const QStringList accounts = records(DataFile::Accounts);
    exportTo("backup.exp");
    if (exportProtected)
        removeProtection(kPassword);
    else
        protect(kPassword);
    // All accounts are dropped, so only the restore can bring them back.
    QVERIFY(store()
                .RewriteDataFile(DataFile::Accounts, [](const Record&) { return RewriteAction::drop(); })
                .ok());

    QWidget window;
    window.show();
    int steps = 0;
    int offGuiThread = 0;
    // Counts each slow step and runs it through WorkerTask::waitFor on the window; offGuiThread
    // counts those that ran on a thread other than the window's.
    const SlowStepRunner runSlow = [&](const std::function<void()>& step) {
        ++steps;
        WorkerTask::waitFor(&window, [&] {
            offGuiThread += QThread::currentThread() != window.thread();
            step();
        });
    };
    m_files.answer = path("backup.exp");
    m_messages = {};
    m_messages.answers = {Answer::Yes};
    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords, runSlow));
    // No password question, and exactly one slow step, run off the GUI thread.
    QCOMPARE(m_passwords.asked, 0);
    QCOMPARE(steps, 1);
    QCOMPARE(offGuiThread, 1);
    QCOMPARE(m_messages.shown, (QList<Message> {{"Import", kImportDone, MessageIcon::Information}}));
    QCOMPARE(records(DataFile::Accounts), accounts);
}

void tst_ProtectedBackup::protectedExportHoldsNoField()
{
    protect(kPassword);
    exportTo("backup.exp");

    const ExportReadResult read = ReadExportFile(path("backup.exp"));
    QCOMPARE(read.status, ExportReadResult::Ok);
    QVERIFY(read.credentials.isProtected());
    // A protected export carries no master password, only a user line that kPassword unwraps.
    QVERIFY(read.credentials.password.isEmpty());
    QCOMPARE(read.credentials.userId, QString("alice"));
    QCOMPARE(read.credentials.date, QString("12/5/2026"));
    QVERIFY(read.credentials.vaultLine->mark.isEmpty());
    QVERIFY(!read.credentials.vaultLine->unwrap(kPassword).isNull());
    // Two categories and three accounts, the short line among them.
    QCOMPARE(read.file.categoryLines.size(), 2);
    QCOMPARE(read.file.accountLines.size(), 3);

    const QList<QByteArray> lines = fileLines(path("backup.exp"));
    // Seven lines: credentials, two categories, the category marker, three accounts.
    QCOMPARE(lines.size(), 7);
    // Every field of the credentials line and every record, as the fixed-key reader sees them.
    QStringList texts;
    // Splits the credentials line on ~ and lifts the fixed-key layer from each non-empty field;
    // field 0 is the id, field 1 the protected user line.
    for (const QByteArray& field : lines[0].split('~'))
        texts << (field.isEmpty() ? QString() : DecryptText(field));
    QCOMPARE(texts.value(0), QString("alice"));
    QVERIFY(texts.value(1).startsWith(QLatin1String("alice~tvu2:")));
    QVERIFY(texts.value(1).endsWith(QLatin1String(":::")));
    for (const QByteArray& line : lines.mid(1)) {
        const QString text = DecryptText(line);
        texts << text;
        // The category marker is no record, so only records must be in written form.
        if (text != QLatin1String(kCategoryEnd))
            QVERIFY2(inWrittenForm(store().vault()->key, text), qPrintable(text));
    }
    for (const QString& text : texts) {
        for (const QString& secret : kSecrets)
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }
    // The records are the vault's lines as stored.
    QList<QByteArray> stored;
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        for (const QByteArray& line : fileLines(store().path(file))) {
            if (ownerOf(DecryptText(line)) == u"alice")
                stored << line;
        }
    }
    // Byte equality shows the export copies the sealed lines as stored rather than sealing them
    // again.
    QCOMPARE(read.file.categoryLines + read.file.accountLines, stored);
}

// The export of a standard vault is what it always was: the three fields under the fixed key.
void tst_ProtectedBackup::standardExportIsAsBefore()
{
    exportTo("backup.exp");
    // The credentials line is three fixed-key fields each closed by ~; alice's lines follow in
    // stored order, with the CategoryEnd marker after the categories.
    QList<QByteArray> expected {
        EncryptText(u"alice") + "~" + EncryptText(kPassword) + "~" + EncryptText(u"12/5/2026") + "~"};
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        for (const QByteArray& line : fileLines(store().path(file))) {
            if (ownerOf(DecryptText(line)) == u"alice")
                expected << line;
        }
        if (file == DataFile::Categories)
            expected << EncryptText(u"CategoryEnd");
    }
    // Compared byte for byte, with CRLF line ends.
    QCOMPARE(readBytes(path("backup.exp")), joinLines(expected));
    QVERIFY(!ReadExportFile(path("backup.exp")).credentials.isProtected());
}

// Protection stopped half-way: the user line carries the mark and the records are still standard. The
// export seals them, and carries the line without its mark.
void tst_ProtectedBackup::exportWhileProtectionIsUnfinished()
{
    // Builds a half-finished protection by hand: a random key wrapped under kPassword, a mark set
    // from ListDigest values for the two files, alice's user line replaced, and a session vault
    // flagged unfinished, while the records stay plain.
    const SecretBytes key = SecretBytes::random(kVaultKeyBytes);
    std::optional<ProtectedUserLine> line
        = ProtectedUserLine::wrap("alice", key, kPassword, MinimumKdfParams());
    QVERIFY(line);
    line->setMark(
        key, {ListDigest(key, DataFile::Categories).finish(), ListDigest(key, DataFile::Accounts).finish()});
    const auto replaceLine = [&](const Record& record) {
        return ownerOf(record.text) == u"alice" ? RewriteAction::replace(line->text())
                                                : RewriteAction::keep();
    };
    QVERIFY(store().RewriteDataFile(DataFile::Users, replaceLine).ok());
    auto vault = std::make_shared<OpenVault>();
    vault->owner = "alice";
    vault->key = key.copy();
    vault->finished = false;
    m_session->setVault(vault, kPassword);
    // The records still read as plain text at this point.
    QCOMPARE(records(DataFile::Accounts), kAccounts + QStringList {"alice~Office Stuff~short~"});

    exportTo("backup.exp");

    const ExportReadResult read = ReadExportFile(path("backup.exp"));
    QVERIFY(read.credentials.isProtected());
    QVERIFY(read.credentials.vaultLine->mark.isEmpty());
    // Same wrapped key, so the export opens with the key the line already held.
    QCOMPARE(read.credentials.vaultLine->wrappedKey, line->wrappedKey);
    QStringList opened;
    for (const auto& [file, lines] : {std::pair {DataFile::Categories, read.file.categoryLines},
             std::pair {DataFile::Accounts, read.file.accountLines}}) {
        for (const QByteArray& cipherLine : lines) {
            const QString text = DecryptText(cipherLine);
            for (const QString& secret : kSecrets)
                QVERIFY2(!text.contains(secret), qPrintable(text));
            // An unopened line is listed with a prefix so a failure shows which one.
            opened << OpenRecord(key, file, text).value_or("not opened: " + text);
        }
    }
    QCOMPARE(opened, kCategories + kAccounts + QStringList {"alice~Office Stuff~short~"});
}

void tst_ProtectedBackup::refusals_data()
{
    QTest::addColumn<bool>("exportProtected");
    QTest::addColumn<bool>("vaultProtected");
    QTest::addColumn<QString>("exporter"); // whose export
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("message"); // empty: ends quietly
    // Two loops with three rows each: twelve rows, every refusal in every pairing of export and
    // vault form.
    for (const bool exportProtected : {false, true}) {
        for (const bool vaultProtected : {false, true}) {
            const QString form = QString(exportProtected ? "protected" : "standard") + " into "
                + (vaultProtected ? "protected" : "standard");
            // newRow takes a C string, so the names are built as byte arrays that live until the
            // row is added.
            const QByteArray wrongId = (form + ", another user's export").toUtf8();
            const QByteArray wrong = (form + ", wrong password").toUtf8();
            const QByteArray cancel = (form + ", cancelled").toUtf8();
            // Bob's export is refused before any question, with the wrong-credentials message.
            QTest::newRow(wrongId) << exportProtected << vaultProtected << "bob" << QStringList {"b"} << 0
                                   << QString(kImportWrongCredentials);
            // One question, answered with kNewPassword, which never was the export's password.
            QTest::newRow(wrong) << exportProtected << vaultProtected << "alice" << QStringList {kNewPassword}
                                 << 1 << QString(kImportWrongCredentials);
            // No answer scripted: one question, then the restore ends with no message.
            QTest::newRow(cancel) << exportProtected << vaultProtected << "alice" << QStringList() << 1
                                  << QString();
        }
    }
}

// A backup the gate does not let through changes nothing.
void tst_ProtectedBackup::refusals()
{
    QFETCH(bool, exportProtected);
    QFETCH(bool, vaultProtected);
    QFETCH(QString, exporter);
    QFETCH(QStringList, typed);
    QFETCH(int, questions);
    QFETCH(QString, message);
    if (exporter == u"bob") {
        // Bob signs in, protects his vault when the row asks, exports, and alice signs back in
        // with no open vault.
        m_session->signOut();
        m_session->signIn("bob", "b", nullptr);
        if (exportProtected) {
            std::shared_ptr<OpenVault> vault;
            QVERIFY(ProtectVault(store(), {"bob", "b", {}, {}}, &vault).succeeded());
            m_session->setVault(vault, "b");
        }
        exportTo("backup.exp");
        m_session->signOut();
        m_session->signIn("alice", kPassword, nullptr);
    } else {
        // An export made under a password that is no longer alice's.
        QVERIFY(ChangePassword(store(), "alice", kPassword, "Before#0", "Before#0").succeeded());
        // The export is made while alice's password is Before#0, then her password returns to
        // kPassword, so the backup's password no longer matches hers.
        m_session->signIn("alice", "Before#0", nullptr);
        if (exportProtected)
            protect("Before#0");
        exportTo("backup.exp");
        if (exportProtected)
            removeProtection("Before#0");
        QVERIFY(ChangePassword(store(), "alice", "Before#0", kPassword, kPassword).succeeded());
        m_session->signIn("alice", kPassword, nullptr);
    }
    if (vaultProtected)
        protect(kPassword);
    // All three files and their companions, joined with | between them, so any change shows in one
    // comparison.
    const auto before = [&] {
        QByteArray all;
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            all += readBytes(store().path(file)) + "|" + readBytes(store().companionPath(file)) + "|";
        return all;
    };
    const QByteArray files = before();
    m_files.answer = path("backup.exp");
    m_messages = {};
    m_messages.answers = {Answer::Yes};
    for (const QString& answer : typed)
        m_passwords.answers.append(answer);

    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_passwords.asked, questions);
    // No question is put through the message double.
    QVERIFY(m_messages.asked.isEmpty());
    if (message.isEmpty())
        QVERIFY(m_messages.shown.isEmpty());
    else
        QCOMPARE(m_messages.shown, (QList<Message> {{"Import", message, MessageIcon::Information}}));
    QCOMPARE(before(), files);
}

// A changed byte, a record moved to the other file, a standard record slipped into a protected export:
// none of them is taken as a record, each is kept as it is and counted in the closing message; the
// records around them are restored.
void tst_ProtectedBackup::linesThatDoNotOpenAreCarriedAndCounted_data()
{
    QTest::addColumn<bool>("vaultProtected");
    QTest::newRow("into the protected vault") << true;
    QTest::newRow("into a standard vault") << false;
}

void tst_ProtectedBackup::linesThatDoNotOpenAreCarriedAndCounted()
{
    QFETCH(bool, vaultProtected);
    protect(kPassword);
    exportTo("backup.exp");
    QList<QByteArray> lines = fileLines(path("backup.exp"));
    QCOMPARE(lines.size(), 7); // credentials, two categories, marker, three accounts
    // A changed byte in the payload of the first account.
    QString text = DecryptText(lines[4]);
    // The character six from the end becomes B if it was A and A otherwise, so it always changes.
    text[text.size() - 6] = text[text.size() - 6] == u'A' ? u'B' : u'A';
    const QByteArray tampered = EncryptText(text);
    lines[4] = tampered;
    // The second category moved among the accounts, and a standard account slipped in.
    const QByteArray moved = lines.takeAt(2);
    // A plain fixed-key copy of the first account with one field changed, appended after the
    // sealed accounts.
    const QByteArray slipped = EncryptText(QString(kAccounts[0]).replace("top secret", "planted"));
    lines << moved << slipped;
    QVERIFY(writeBytes(path("backup.exp"), joinLines(lines)));
    if (!vaultProtected)
        removeProtection(kPassword);

    m_files.answer = path("backup.exp");
    m_messages = {};
    m_messages.answers = {Answer::Yes};
    QVERIFY(RunImport(*m_session, m_messages, m_files, m_passwords));

    QCOMPARE(m_passwords.asked, 0);
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].text,
        QString(kImportDone) + "\n\n3 lines of the backup could not be opened; they were kept as they are.");
    // Only the first category comes back; the second now sits in the accounts part.
    QCOMPARE(records(DataFile::Categories), kCategories.mid(0, 1));
    QStringList accounts = records(DataFile::Accounts);
    if (!vaultProtected) {
        // A standard vault reads the slipped-in standard record, as it would any standard line.
        QCOMPARE(accounts.size(), 3);
        QVERIFY(accounts.last().contains("planted"));
        accounts.removeLast();
    }
    // The tampered first account is gone; the second and the short line are restored.
    QCOMPARE(accounts, QStringList({kAccounts[1], "alice~Office Stuff~short~"}));
    // The lines that did not open are in the file as they were in the backup.
    const QList<QByteArray> accountLines = fileLines(store().path(DataFile::Accounts));
    for (const QByteArray& line : {tampered, moved, slipped})
        QVERIFY(accountLines.contains(line));
}

void tst_ProtectedBackup::exportReaderTellsTheFormsApart_data()
{
    // A file of a credentials line and the category marker with no records; opener is the second
    // field.
    const auto line = [](const QString& id, const QString& opener) {
        return EncryptText(id) + "~" + EncryptText(opener) + "~" + EncryptText(u"12/5/2026") + "~\r\n"
            + EncryptText(u"CategoryEnd") + "\r\n";
    };
    // Variants of one user line: with digests and mark, with bob's id, and in form 1 with and
    // without a mark.
    ProtectedUserLine user;
    user.id = "alice";
    user.params = MinimumKdfParams();
    user.salt = QByteArray(16, 's');
    user.wrappedKey = QByteArray(72, 'w');
    ProtectedUserLine marked = user;
    marked.digests = {QByteArray(32, 'c'), QByteArray(32, 'a')};
    marked.mark = QByteArray(32, 'm');
    ProtectedUserLine bobs = user;
    bobs.id = "bob";
    ProtectedUserLine first = user;
    first.form = 1;
    ProtectedUserLine firstMarked = marked;
    firstMarked.form = 1;

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("form"); // 0 refused, 1 standard, 2 protected
    // This opener is no user line, so the export is read as standard with this text as its
    // password.
    QTest::newRow("password") << line("alice", "tvu1:1:8192:c:d:") << 1;
    QTest::newRow("protected user line") << line("alice", user.text()) << 2;
    QTest::newRow("user line of the first form") << line("alice", first.text()) << 2;
    // Form 1 is accepted bare but refused with a mark, as is a current-form line with a mark or
    // another id.
    QTest::newRow("first form with its mark") << line("alice", firstMarked.text()) << 0;
    QTest::newRow("line of another id") << line("alice", bobs.text()) << 0;
    QTest::newRow("line with its mark") << line("alice", marked.text()) << 0;
    QTest::newRow("line cut short") << line("alice", user.text().chopped(3)) << 0;
    QTest::newRow("a ~ in the password") << line("alice", "p~w") << 0;
}

void tst_ProtectedBackup::exportReaderTellsTheFormsApart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, form);
    QVERIFY(writeBytes(path("in.exp"), bytes));
    const ExportReadResult read = ReadExportFile(path("in.exp"));
    QCOMPARE(read.status, form ? ExportReadResult::Ok : ExportReadResult::BadFormat);
    if (form) {
        QCOMPARE(read.credentials.isProtected(), form == 2);
        // The credentials line is kept as read, without its CRLF.
        QCOMPARE(read.file.credentialsLine + "\r\n", bytes.first(bytes.indexOf("\r\n") + 2));
    }
}

// A standard record that fits the reader's limit, but would not once sealed: the restore into a
// protected vault is refused, naming it, and nothing changes.
void tst_ProtectedBackup::recordTooLongToSealIsRefused()
{
    // The notes make up most of the length; the assert confirms the plain record still fits.
    const QString notes(12300, u'n');
    const QString record = "alice~Office Stuff~Long One~~me~x~1/2/2026~1/2/2027~1/2/2026~~" + notes + "~";
    QVERIFY(record.size() < kMaxRecordChars);
    QVERIFY(store().AppendRecord(DataFile::Accounts, record).ok());
    exportTo("backup.exp");
    // Protect refuses such a record too: it leaves the vault first.
    const auto dropLong
        = [&](const Record& r) { return r.text == record ? RewriteAction::drop() : RewriteAction::keep(); };
    QVERIFY(store().RewriteDataFile(DataFile::Accounts, dropLong).ok());
    protect(kPassword);
    const QByteArray accounts = readBytes(store().path(DataFile::Accounts));
    const QByteArray categories = readBytes(store().path(DataFile::Categories));
    m_files.answer = path("backup.exp");
    m_messages = {};
    m_messages.answers = {Answer::Yes};

    // Refused with a warning naming the account; neither data file changes.
    QVERIFY(!RunImport(*m_session, m_messages, m_files, m_passwords));

    QVERIFY(m_messages.asked.isEmpty());
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].icon, MessageIcon::Warning);
    QVERIFY2(m_messages.shown[0].text.contains("\"Long One\"")
            && m_messages.shown[0].text.contains("Nothing was changed"),
        qPrintable(m_messages.shown[0].text));
    QCOMPARE(readBytes(store().path(DataFile::Accounts)), accounts);
    QCOMPARE(readBytes(store().path(DataFile::Categories)), categories);
}

// Import CSV and Export CSV go through the store: for a protected vault the imported accounts and their
// new category are written sealed, and the export reads them back.
void tst_ProtectedBackup::csvOfAProtectedVault()
{
    protect(kPassword);
    const QByteArray csv = "name,url,username,password,note\r\n"
                           "Garden Shop,https://garden.example,green thumb,rose petal,seeds in spring\r\n";
    // Plan first, then apply; the plan must hold one account to add.
    const CsvImportLoad load = PlanCsvImport(*m_session, csv, path("in.csv"));
    QVERIFY2(load.ok(), qPrintable(load.refusal.text));
    QCOMPARE(load.plan.count(ImportFate::Add), 1);
    const Outcome applied = ApplyCsvImport(*m_session, load.plan, QDate(2027, 12, 5));
    QVERIFY2(applied.succeeded(), qPrintable(applied.message.text));

    // The session reads the new account back opened.
    QVERIFY(records(DataFile::Accounts).join('\n').contains("Garden Shop~"));
    // Every stored line of alice's, the new account and its category included, is in sealed form
    // with none of the CSV's texts readable.
    for (const QString& text : storedTexts()) {
        QVERIFY2(inWrittenForm(store().vault()->key, text), qPrintable(text));
        for (const char* secret : {"Garden Shop", "green thumb", "rose petal", "seeds in spring"})
            QVERIFY2(!text.contains(secret), qPrintable(text));
    }

    const CsvExportContent exported = CsvExportOf(*m_session);
    QVERIFY2(exported.error.isEmpty(), qPrintable(exported.error));
    QCOMPARE(exported.accounts, 3); // the short line is no account
    // The export holds both the imported fields and an original account's, read from sealed lines.
    for (const char* field : {"Garden Shop", "rose petal", "Intranet Mail", "top secret"})
        QVERIFY2(exported.bytes.contains(field), field);
}

QTEST_MAIN(tst_ProtectedBackup)
#include "tst_protectedbackup.moc"
