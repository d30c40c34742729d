// A user id holding "~" owns nothing: a record's owner is its text before the first "~", so taken as an
// owner "a~b" would match the lines of user "a" (password "b"). Typed at sign-in or at Delete User, or
// standing as the signed-in user by any other way, it must sign nobody in, show nothing and write
// nothing.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/CsvExport.h"
#include "backup/CsvImport.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "mainwindow/AccountList.h"
#include "reports/PasswordHealth.h"
#include "reports/ReportConfig.h"
#include "reports/ReportOperations.h"
#include "store/DataStore.h"
#include "users/UserOperations.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The owner part of this id, the text before its first "~", is "a". The users file gives "a" the
// password kPassword, so any code that matched owners by text prefix would treat this id as user
// a.
const QString kTypedId = QStringLiteral("a~b");
const QString kPassword = QStringLiteral("b");

// Builds one account record with the owner as its first field. Only owner, category and name vary,
// so a leak of another owner's line shows up in the counts.
QString account(const QString& owner, const QString& category, const QString& name)
{
    return JoinFields({owner, category, name, "12345", "me", "secret", "1/1/2026", "3/20/2026", "3/10/2026",
        "https://example.com", "a note"});
}

// Encrypts each record and ends it with CRLF, giving the fixture's data files the same line form
// the store reads and writes.
QByteArray lines(const QStringList& records)
{
    QByteArray out;
    for (const QString& record : records)
        out += EncryptText(record) + "\r\n";
    return out;
}

// Every file of the folder with its bytes: data files, companions, export files.
QMap<QString, QByteArray> snapshot(const QString& directory)
{
    // Hidden files are included, so any new, removed or changed file in the folder breaks the
    // before-and-after comparison.
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        // A file that exists but cannot be opened still appears by name, with a marker in place of
        // its bytes.
        files.insert(info.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Each test row builds a fresh Fixture, so one command's writes never reach another row.
struct Fixture
{
    QTemporaryDir dir;
    // dir is declared before session, so the temporary folder exists by the time the session is
    // built on its path.
    Session session {dir.path()};
    ScriptedMessages messages;
    ScriptedBackupPasswords passwords;

    Fixture()
    {
        session.setSettingsFile(dir.filePath("settings.ini"));
        session.setToday(QDate(2026, 3, 15));
        // The tilde id is put in place as the signed-in user directly, without passing through
        // SignIn. This covers the case where it stands as the signed-in user by some other way.
        session.SignedInUser = {kTypedId, kPassword};
        session.SelectedCategory = QStringLiteral("Office");
        write(session.store().path(DataFile::Users), lines({"a~b~", "zed~z~"}));
        // "a~b~" is user a's category named "b". With owner "a~b" read as a text prefix, that line
        // would match, so a separate row deletes category "b".
        write(session.store().path(DataFile::Categories), lines({"a~Office~", "a~b~", "zed~Office~"}));
        // User a holds one Office account and one account in category "b", and zed holds one
        // Office account. A tilde owner must reach none of them.
        write(session.store().path(DataFile::Accounts),
            lines({account("a", "Office", "Mail"), account("a", "b", "Mail"),
                account("zed", "Office", "Mail")}));
        // Companions from an earlier change, which a change would overwrite.
        for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            write(session.store().companionPath(file), lines({"earlier~"}));
        // A CSV file with one importable row, so a CSV import that wrongly went ahead would have
        // something to write.
        write(dir.filePath("in.csv"), "name,url,username,password\nsite,,u,p\n");
        // A's own backup, offered under the id "a~b", and one whose credentials say "a~b" outright.
        ExportFile own;
        // Credentials under "a" with a's real password: a genuine backup of a, which the signed-in
        // "a~b" must still be refused.
        own.credentialsLine = CredentialsLine({"a", kPassword, "3/1/2026"});
        own.categoryLines << EncryptText(u"a~Restored~");
        write(dir.filePath("a.exp"), joinExport(own));
        ExportFile crafted = own;
        // Same content, but the credentials name the tilde id itself. The import must refuse it
        // even though the names agree exactly.
        crafted.credentialsLine = CredentialsLine({kTypedId, kPassword, "3/1/2026"});
        write(dir.filePath("crafted.exp"), joinExport(crafted));
    }

    static QByteArray joinExport(const ExportFile& file)
    {
        // Lays the file out as the credentials line, then category lines, then the marker line,
        // then account lines, each ending in CRLF.
        QByteArray out = file.credentialsLine + "\r\n";
        for (const QByteArray& line : file.categoryLines)
            out += line + "\r\n";
        out += MarkerLine() + "\r\n";
        for (const QByteArray& line : file.accountLines)
            out += line + "\r\n";
        return out;
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // A command without an outcome of its own: the first message it showed.
    Outcome shown(bool changed)
    {
        Outcome outcome = changed ? Outcome::done() : Outcome::refused({});
        outcome.message = messages.shown.value(0);
        return outcome;
    }
};

// Uses the Office/Mail name that a already owns, so editing it would reach a's line if ownership
// leaked.
AccountEntry mailEntry()
{
    AccountEntry entry;
    entry.category = QStringLiteral("Office");
    entry.name = QStringLiteral("Mail");
    entry.password = QStringLiteral("new");
    entry.effective = entry.expiry = QDate(2026, 3, 15);
    return entry;
}

using Command = std::function<Outcome(Fixture&)>;

// The map is built once and looked up by the "command" column of the data rows, so each row name
// must match a key here exactly.
const QMap<QString, Command>& commands()
{
    static const QMap<QString, Command> all {
        {"sign in", [](Fixture& f) { return SignIn(f.session.store(), kTypedId, kPassword); }},
        {"register",
            [](Fixture& f) { return RegisterUser(f.session.store(), kTypedId, kPassword, kPassword); }},
        {"change master password",
            [](Fixture& f) { return ChangePassword(f.session.store(), kTypedId, kPassword, "n", "n"); }},
        {"delete user check",
            [](Fixture& f) { return CheckDeleteUser(f.session.store(), kTypedId, kPassword, kPassword); }},
        {"delete user", [](Fixture& f) { return DeleteUser(f.session.store(), kTypedId); }},
        {"add category", [](Fixture& f) { return AddCategory(f.session, "Travel"); }},
        {"add account",
            [](Fixture& f) {
                AccountEntry entry = mailEntry();
                // A new name, so a wrongful add would write a new line instead of colliding with
                // Mail.
                entry.name = QStringLiteral("Bank");
                return AddAccount(f.session, entry);
            }},
        {"edit account", [](Fixture& f) { return ChangeAccount(f.session, "Office", "Mail", mailEntry()); }},
        {"delete category", [](Fixture& f) { return DeleteCategory(f.session, "Office"); }},
        {"delete category named like the password",
            [](Fixture& f) { return DeleteCategory(f.session, "b"); }},
        {"delete account", [](Fixture& f) { return DeleteAccount(f.session, "Office", "Mail"); }},
        {"export",
            [](Fixture& f) {
                FixedFileDialog files(f.dir.filePath("new.exp"));
                // A Yes is queued only so that a wrongly asked question would not stall the run.
                // The test separately requires that nothing was asked.
                f.messages.answers = {Answer::Yes};
                RunExport(f.session, f.messages, files);
                // Success is judged by whether the export file was created in the folder.
                return f.shown(QFile::exists(f.dir.filePath("new.exp")));
            }},
        {"import of the user's own backup",
            [](Fixture& f) {
                FixedFileDialog files(f.dir.filePath("a.exp"));
                f.messages.answers = {Answer::Yes};
                // Queues the backup password. Because the test requires passwords.asked to be 0,
                // the refusal must come before any password prompt.
                f.passwords.answers = {kPassword};
                return f.shown(RunImport(f.session, f.messages, files, f.passwords));
            }},
        {"import of a backup made out to the id",
            [](Fixture& f) {
                FixedFileDialog files(f.dir.filePath("crafted.exp"));
                f.messages.answers = {Answer::Yes};
                f.passwords.answers = {kPassword};
                return f.shown(RunImport(f.session, f.messages, files, f.passwords));
            }},
        {"CSV import",
            [](Fixture& f) {
                FixedFileDialog files(f.dir.filePath("in.csv"));
                const std::optional<ImportPlan> plan = ChooseCsvImport(f.session, f.messages, files);
                if (plan)
                    return ApplyCsvImport(f.session, *plan, QDate(2027, 3, 15));
                // No plan means the choice step refused; its first shown message stands as the
                // outcome.
                return f.shown(false);
            }},
        {"CSV import of a plan made before",
            [](Fixture& f) {
                // The plan is built by hand and never goes through ChooseCsvImport, so
                // ApplyCsvImport must refuse the tilde owner on its own. The plan also names a new
                // category, Travel.
                ImportRow row;
                row.entry.category = row.entry.name = QStringLiteral("Office");
                ImportPlan plan;
                plan.rows.append(row);
                plan.newCategories = QStringList {QStringLiteral("Travel")};
                return ApplyCsvImport(f.session, plan, QDate(2027, 3, 15));
            }},
        {"CSV export",
            [](Fixture& f) {
                FixedFileDialog files(f.dir.filePath("out.csv"));
                f.messages.answers = {Answer::Yes};
                RunExportCsv(f.session, f.messages, files);
                return f.shown(QFile::exists(f.dir.filePath("out.csv")));
            }},
    };
    return all;
}

} // namespace

class tst_TildeIds : public QObject
{
    Q_OBJECT
private slots:
    void nothingSignsInNothingIsWritten_data();
    void nothingSignsInNothingIsWritten();
    void nothingIsShown();
};

void tst_TildeIds::nothingSignsInNothingIsWritten_data()
{
    // Compared exactly, trailing spaces included, since the check below accepts either an exact
    // match or a substring.
    const QString invalidLogin
        = QStringLiteral("Invalid User Id Or Password, Please enter valid User information           ");
    const QString invalidDelete
        = QStringLiteral("Invalid UserId or Password, Please enter valid user information              ");
    const QString ownsNothing = QStringLiteral("owns no categories or accounts");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // the message, or a part of it
    // Names the field the outcome points at. It is empty for commands that run as the signed-in
    // user.
    QTest::addColumn<QString>("focus");
    QTest::newRow("sign in") << "sign in"
                             << "Login" << invalidLogin << "UserIdText";
    QTest::newRow("register") << "register"
                              << "New User"
                              << "\"~\""
                              << "UserIdText";
    QTest::newRow("change master password")
        << "change master password"
        << "Password"
        << "Invalid old password, Please enter valid password               "
        << "OldPasswordText";
    QTest::newRow("delete user check") << "delete user check"
                                       << "Delete User" << invalidDelete << "UserIdText";
    QTest::newRow("delete user") << "delete user"
                                 << "Delete User" << invalidDelete << "UserIdText";
    for (const char* command : {"add category", "add account", "edit account", "delete category",
             "delete category named like the password", "delete account"}) {
        const QString name = QString::fromLatin1(command);
        // Picks the title from the command name. For example, "delete category named like the
        // password" starts with "delete category" and gets "Delete Category", while "edit account"
        // falls through to "Account".
        const QString title = name.startsWith("delete category") ? "Delete Category"
            : name == "delete account"                           ? "Delete Account"
            : name == "add category"                             ? "Category"
                                                                 : "Account";
        QTest::newRow(command) << name << title << ownsNothing << "";
    }
    for (const char* command : {"CSV import", "CSV import of a plan made before"})
        QTest::newRow(command) << command << "Import CSV" << ownsNothing << "";
    QTest::newRow("CSV export") << "CSV export"
                                << "Export" << ownsNothing << "";
    QTest::newRow("export") << "export"
                            << "Export" << ownsNothing << "";
    QTest::newRow("import of the user's own backup") << "import of the user's own backup"
                                                     << "Import" << ownsNothing << "";
    QTest::newRow("import of a backup made out to the id") << "import of a backup made out to the id"
                                                           << "Import" << ownsNothing << "";
}

void tst_TildeIds::nothingSignsInNothingIsWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    // Taken before the command runs, so the check at the end covers data files, companions and
    // export files alike.
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());

    const Outcome outcome = commands().value(command)(f);

    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, title);
    QVERIFY2(outcome.message.text == message || outcome.message.text.contains(message),
        qPrintable(outcome.message.text));
    QCOMPARE(outcome.focus, focus);
    // No question may be asked, even though a Yes answer was queued for some commands.
    QVERIFY(f.messages.asked.isEmpty());
    QCOMPARE(f.passwords.asked, 0);
    // Every file in the folder must keep its exact bytes, and no file may appear or vanish.
    QCOMPARE(snapshot(f.dir.path()), before);
}

// Reads everything the signed-in tilde id could see; each read must succeed yet return nothing.
void tst_TildeIds::nothingIsShown()
{
    Fixture f;
    const AccountListRead list = ReadAccountList(f.session);
    // Reading must succeed, so that an empty list means nothing is owned rather than a failed
    // read.
    QVERIFY(list.read.ok());
    QCOMPARE(list.accounts.size(), 0);
    QVERIFY(LoadCategoryChoice(f.session).names.isEmpty());
    QVERIFY(!LoadAccount(f.session, "Office", "Mail").found);
    // Category "b" is where a prefix match on "a~b" would find a's account.
    QVERIFY(!LoadAccount(f.session, "b", "Mail").found);
    for (const ReportConfig* report : {&PasswordExpiryReport(), &AccountUpdateReport()}) {
        const ReportRows rows = SelectReportRows(*report, f.session, "99999");
        QVERIFY(rows.store.ok());
        // On failure, prints the first leaked row with its fields joined by "|".
        QVERIFY2(rows.rows.isEmpty(), qPrintable(rows.rows.value(0).join('|')));
    }
    // The health check gets the tilde id directly, not through the session's signed-in user.
    const HealthReport health = CheckPasswordHealth(f.session.store(), kTypedId, f.session.today());
    QVERIFY(health.store.ok());
    QCOMPARE(health.accounts, 0);
}

QTEST_MAIN(tst_TildeIds)
#include "tst_tildeids.moc"
