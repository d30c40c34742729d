// The modes of the files the program writes. The key that enciphers every record is in every copy of
// the program, so the mode is what keeps other accounts on the machine out: every data, companion and
// export file it creates is its owner's alone (0600), whatever the umask, and a rewrite keeps the mode
// a file already had.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "common/FileDialogService.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "users/UserOperations.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("pw");

QString modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                 : QStringLiteral("missing");
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

AccountEntry mail(const QString& notes = {})
{
    AccountEntry entry;
    entry.category = QStringLiteral("Office");
    entry.name = QStringLiteral("Mail");
    entry.effective = entry.expiry = QDate(2026, 3, 15);
    entry.notes = notes;
    return entry;
}

} // namespace

class tst_FileModes : public QObject
{
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
};

void tst_FileModes::modes_data()
{
    // Each row but "register" starts from a vault the program made itself (alice registered, one
    // account added); "before" gives chosen files another mode first, "after" the files whose mode
    // is not 0600 afterwards. Every other file of the folder must be 0600.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("before"); // "file=mode"
    QTest::addColumn<QStringList>("after"); // "file=mode"
    QTest::newRow("register") << "register" << QStringList {} << QStringList {};
    QTest::newRow("add account (append)") << "add account" << QStringList {} << QStringList {};
    QTest::newRow("change password (rewrite)") << "change password" << QStringList {} << QStringList {};
    QTest::newRow("edit account (rewrite)") << "edit account" << QStringList {} << QStringList {};
    QTest::newRow("delete category (two rewrites)") << "delete category" << QStringList {} << QStringList {};
    QTest::newRow("delete user (three rewrites)") << "delete user" << QStringList {} << QStringList {};
    QTest::newRow("export") << "export" << QStringList {} << QStringList {};
    QTest::newRow("import") << "import" << QStringList {} << QStringList {};
    QTest::newRow("rewrite keeps the data file's mode")
        << "change password" << QStringList {"usr.enc=640"} << QStringList {"usr.enc=640"};
    QTest::newRow("rewrite keeps the companion's mode")
        << "change password twice" << QStringList {"usr_new.enc=644"} << QStringList {"usr_new.enc=644"};
    QTest::newRow("append keeps the mode")
        << "add account" << QStringList {"secured_db.enc=640"} << QStringList {"secured_db.enc=640"};
    QTest::newRow("export over a file keeps its mode")
        << "export" << QStringList {"alice.exp=644"} << QStringList {"alice.exp=644"};
}

void tst_FileModes::modes()
{
    QFETCH(QString, command);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    // With no umask at all, a file created with the default mode would be readable by everyone.
    const mode_t umask = ::umask(0);
    const auto restoreUmask = qScopeGuard([umask] { ::umask(umask); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Session session(dir.path());
    // Export remembers its folder in the settings; keep them out of the user's own settings.
    QTemporaryDir settingsDir;
    QVERIFY(settingsDir.isValid());
    session.setSettingsFile(settingsDir.filePath("settings.ini"));
    session.SignedInUser = {kUser, kPassword};
    session.setToday(QDate(2026, 3, 15));
    const DataStore& store = session.store();
    ScriptedMessages messages; // questions get their default answer, Yes
    const QString exportFile = dir.filePath("alice.exp");
    FixedFileDialog files(exportFile);

    QVERIFY(RegisterUser(store, kUser, kPassword, kPassword).succeeded());
    if (command != QLatin1String("register"))
        QVERIFY(AddAccount(session, mail()).succeeded());
    if (command == QLatin1String("change password twice")) {
        QVERIFY(ChangePassword(store, kUser, kPassword, "second", "second").succeeded());
        session.SignedInUser.password = QStringLiteral("second");
    }
    if (command == QLatin1String("import")) {
        RunExport(session, messages, files);
        QCOMPARE(messages.shown.size(), 1);
    }
    for (const QString& entry : before) {
        const QStringList parts = entry.split(QLatin1Char('='));
        const QString path = dir.filePath(parts[0]);
        if (!QFileInfo::exists(path)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(setMode(path, parts[1].toUInt(nullptr, 8)));
    }

    ScriptedBackupPasswords passwords;
    Outcome outcome = Outcome::done();
    if (command == QLatin1String("register"))
        outcome = RegisterUser(store, "bob", "bpw", "bpw");
    else if (command == QLatin1String("add account")) {
        AccountEntry bank = mail();
        bank.name = QStringLiteral("Bank");
        outcome = AddAccount(session, bank);
    } else if (command.startsWith(QLatin1String("change password")))
        outcome = ChangePassword(store, kUser, session.SignedInUser.password, "new", "new");
    else if (command == QLatin1String("edit account"))
        outcome = ChangeAccount(session, "Office", "Mail", mail("changed"));
    else if (command == QLatin1String("delete category"))
        outcome = DeleteCategory(session, "Office");
    else if (command == QLatin1String("delete user"))
        outcome = DeleteUser(store, kUser);
    else if (command == QLatin1String("export"))
        RunExport(session, messages, files);
    else if (command == QLatin1String("import"))
        QVERIFY(RunImport(session, messages, files, passwords));
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.message.text));
    if (command == QLatin1String("export"))
        QVERIFY(QFileInfo::exists(exportFile));

    QMap<QString, QString> expected;
    for (const QString& entry : after)
        expected.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(names.contains(QStringLiteral("usr.enc")));
    for (const QString& name : names)
        QVERIFY2(modeOf(dir.filePath(name)) == expected.value(name, QStringLiteral("600")),
            qPrintable(name + QStringLiteral(" has mode ") + modeOf(dir.filePath(name))));
}

QTEST_GUILESS_MAIN(tst_FileModes)
#include "tst_filemodes.moc"
