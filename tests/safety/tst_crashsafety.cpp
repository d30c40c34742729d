// Kills a process in the middle of the store's rewrites and checks that no data is lost or torn:
// every data file is wholly its old or wholly its new content, and every companion file is whole.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "users/UserOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// The user every operation acts as; makeVault gives user0 the password pw0, so these match its
// records and SignIn accepts them.
const QString kUser = QStringLiteral("user0");
const QString kPassword = QStringLiteral("pw0");
// The order of this list fixes the index of each file in Snapshot: 0 users, 1 categories, 2
// accounts.
const QList<DataFile> kFiles = {DataFile::Users, DataFile::Categories, DataFile::Accounts};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 100 users, 700 categories and 10,000 accounts, 2,000 of them the signed-in user's.
void makeVault(const QString& dir)
{
    // The store is used only to append the initial records and to name file paths; no session is
    // involved.
    const DataStore store(dir);
    QStringList users, categories, accounts;
    for (int u = 0; u < 100; ++u) {
        const QString id = QStringLiteral("user%1").arg(u);
        users << JoinFields({id, QStringLiteral("pw%1").arg(u)});
        for (const char* name :
            {"Office", "Email", "Bank", "Shopping", "Investment", "Insurance", "Retirement"})
            categories << JoinFields({id, QString::fromLatin1(name)});
    }
    for (int a = 0; a < 10000; ++a) {
        // Every fifth account goes to user0, so a = 0, 5, 10 … 9995 gives user0 its 2,000
        // accounts; the rest go to user a % 100, which for those a is never 0.
        const QString owner = QStringLiteral("user%1").arg(a % 5 == 0 ? 0 : a % 100);
        // Groups of five accounts take Office when (a / 5) % 3 is 0, so account 0 (user0, Office)
        // exists for the edit operation; a = 5 gives Bank, a = 15 Office again.
        const QString category = (a / 5) % 3 == 0 ? QStringLiteral("Office") : QStringLiteral("Bank");
        accounts << JoinFields({owner, category, QStringLiteral("Account %1").arg(a), QString::number(a),
            "me", "secret", "1/1/2026", "12/31/2026", "6/1/2026", "https://example.com", "notes"});
    }
    // A failed append fails the test here, before any companion is copied from a missing or
    // partial file.
    QVERIFY(store
                .AppendRecords({{DataFile::Users, users}, {DataFile::Categories, categories},
                    {DataFile::Accounts, accounts}})
                .ok());
    // Companions start with content of their own, so that a torn companion would show.
    for (DataFile f : kFiles)
        QFile::copy(store.path(f), store.companionPath(f));
}

// An export of the signed-in user with other categories and accounts than the vault holds.
QString makeExport(const QString& dir)
{
    ExportFile file;
    // The credentials line pairs the vault's own user and password with the same date the
    // operations use as today.
    file.credentialsLine = CredentialsLine({kUser, kPassword, "12/12/2026"});
    for (int c = 0; c < 5; ++c)
        file.categoryLines << EncryptText(JoinFields({kUser, QStringLiteral("Restored %1").arg(c)}));
    for (int a = 0; a < 1500; ++a)
        file.accountLines << EncryptText(JoinFields({kUser, "Restored 0", QStringLiteral("R%1").arg(a), "",
            "", "", "1/1/2026", "1/1/2027", "1/1/2026", "", ""}));
    const QString path = dir + QStringLiteral("/backup.exp");
    // A non-empty result is treated as failure; the empty path returned then fails the check in
    // killedRewrites.
    if (!WriteExportFile(path, file).isEmpty())
        return {};
    return path;
}

// Declared ahead so runOperation can time it.
int runOperationNow(const QString& op, const QString& dir, const QString& exportPath);

// The operation a child process runs on the vault in dir.
int runOperation(const QString& op, const QString& dir, const QString& exportPath)
{
    // Tells the parent that the operation starts now, then how long it took.
    std::fputs("go\n", stdout);
    // The flush is needed because stdout into a pipe is buffered; without it the parent's
    // waitForReadyRead would not wake until the child ends.
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const int status = runOperationNow(op, dir, exportPath);
    std::printf("%lld\n", timer.nsecsElapsed() / 1000);
    return status;
}

int runOperationNow(const QString& op, const QString& dir, const QString& exportPath)
{
    Session session(dir);
    session.setSettingsFile(dir + QStringLiteral("/settings.ini"));
    // The session is put in the signed-in state directly, without going through SignIn.
    session.SignedInUser = {kUser, kPassword};
    session.setToday(QDate(2026, 12, 12));
    if (op == u"edit") {
        AccountEntry entry;
        entry.category = "Bank";
        entry.name = "Edited";
        entry.effective = entry.expiry = QDate(2026, 12, 12);
        // Moves Account 0 from Office to Bank and renames it, so the accounts file changes; exit
        // status 0 means success, 1 a reported failure.
        return ChangeAccount(session, "Office", "Account 0", entry).succeeded() ? 0 : 1;
    }
    if (op == u"deletecategory")
        return DeleteCategory(session, "Office").succeeded() ? 0 : 1;
    if (op == u"deleteuser")
        return DeleteUser(session.store(), kUser).succeeded() ? 0 : 1;
    if (op == u"import") {
        ScriptedMessages messages;
        // Yes is the scripted answer to the import's question.
        messages.answers = {Answer::Yes};
        FixedFileDialog files(exportPath);
        ScriptedBackupPasswords passwords;
        return RunImport(session, messages, files, passwords) ? 0 : 1;
    }
    // An unknown op returns 2, which the parent's comparison with 0 rejects.
    return 2;
}

struct Snapshot
{
    // Arrays indexed like kFiles.
    QByteArray data[3];
    QByteArray companion[3];
};

Snapshot snapshot(const QString& dir)
{
    const DataStore store(dir);
    Snapshot s;
    for (int i = 0; i < 3; ++i) {
        s.data[i] = readBytes(store.path(kFiles[i]));
        s.companion[i] = readBytes(store.companionPath(kFiles[i]));
    }
    return s;
}

void copyVault(const QString& from, const QString& to)
{
    const DataStore a(from), b(to);
    for (DataFile f : kFiles) {
        // QFile::copy does not overwrite an existing file, so the targets are removed first;
        // without this each trial would keep the previous run's files.
        QFile::remove(b.path(f));
        QFile::remove(b.companionPath(f));
        QVERIFY(QFile::copy(a.path(f), b.path(f)));
        QVERIFY(QFile::copy(a.companionPath(f), b.companionPath(f)));
    }
}

// Every line of a data file deciphers to a record.
bool allLinesAreRecords(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        // An empty line, such as the one after the final line end, is skipped; a line that
        // deciphers to text without a field separator counts as torn.
        if (!trimmed.isEmpty() && !DecryptText(trimmed).contains(u'~'))
            return false;
    }
    return true;
}

QList<QByteArray> linesNotOwnedBy(const QByteArray& bytes, const QString& owner)
{
    QList<QByteArray> kept;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        // The owner is matched with its separator, so user1 does not match lines of user10.
        if (!trimmed.isEmpty() && !DecryptText(trimmed).startsWith(owner + u'~'))
            kept << trimmed;
    }
    return kept;
}

} // namespace

class tst_CrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killedRewrites_data();
    void killedRewrites();
};

void tst_CrashSafety::killedRewrites_data()
{
    QTest::addColumn<QString>("op");
    // One row per operation; each name is passed as op to the child and to runOperationNow.
    for (const char* op : {"edit", "deletecategory", "deleteuser", "import"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

void tst_CrashSafety::killedRewrites()
{
    QFETCH(QString, op);
    QTemporaryDir work;
    // pristine is never changed after setup, reference receives one complete run in this process,
    // and trial is recopied from pristine before every child run.
    const QString pristine = work.filePath("pristine");
    const QString reference = work.filePath("reference");
    const QString trial = work.filePath("trial");
    for (const QString& d : {pristine, reference, trial})
        QVERIFY(QDir().mkpath(d));
    makeVault(pristine);
    const QString exportPath = makeExport(work.path());
    QVERIFY(!exportPath.isEmpty());
    const Snapshot before = snapshot(pristine);

    // What the operation makes when it runs to its end.
    copyVault(pristine, reference);
    // The in-process run gives the exact bytes a finished operation leaves, against which every
    // killed run is judged.
    QCOMPARE(runOperationNow(op, reference, exportPath), 0);
    const Snapshot after = snapshot(reference);
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        changed = changed || after.data[i] != before.data[i];
        // Other users' lines come through in order, byte for byte.
        QCOMPARE(linesNotOwnedBy(after.data[i], kUser).size(), linesNotOwnedBy(before.data[i], kUser).size());
        QCOMPARE(linesNotOwnedBy(after.data[i], kUser), linesNotOwnedBy(before.data[i], kUser));
    }
    // If no data file changed, old and new would be identical and no kill could show anything.
    QVERIFY(changed);

    // How long the operation takes in a child process, once it has started up.
    const QString program = QCoreApplication::applicationFilePath();
    // Four arguments after the program name make argc 5, which main takes as the child mode.
    const QStringList args = {"--child", op, trial, exportPath};
    copyVault(pristine, trial);
    qint64 operationUs = 0;
    {
        QProcess child;
        child.start(program, args);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitCode(), 0);
        operationUs = child.readAllStandardOutput().split('\n').value(1).toLongLong();
        QVERIFY(operationUs > 0);
    }

    const int kills = 50;
    int killedMidway = 0, endedOld = 0, endedNew = 0, endedMixed = 0;
    for (int k = 0; k < kills; ++k) {
        copyVault(pristine, trial);
        QProcess child;
        child.start(program, args);
        QVERIFY(child.waitForReadyRead()); // the child is about to start the operation
        // The wait is drawn from 0 up to 1.2 times the measured time, so most kills land during
        // the operation and some after it; for 40,000 us the bound is 48,001 us.
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(qint64(operationUs * 1.2) + 1)));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // A child that finished before the kill exits normally and is not counted here.
        if (child.exitStatus() == QProcess::CrashExit)
            ++killedMidway;

        const Snapshot now = snapshot(trial);
        for (int i = 0; i < 3; ++i) {
            const QString what = FileName(kFiles[i]) + QStringLiteral(" after kill %1").arg(k);
            // Each data file must be whole: exactly the pristine bytes or exactly the finished
            // bytes.
            QVERIFY2(now.data[i] == before.data[i] || now.data[i] == after.data[i], qPrintable(what));
            // A companion may only hold its own starting content or the whole previous data file,
            // never a part.
            QVERIFY2(now.companion[i] == before.companion[i] || now.companion[i] == before.data[i],
                qPrintable(what + " (companion)"));
            // Checks every line as a record, which catches a torn line even when the file-level
            // checks above have failed.
            QVERIFY2(allLinesAreRecords(now.data[i]), qPrintable(what));
        }
        bool allOld = true, allNew = true;
        for (int i = 0; i < 3; ++i) {
            allOld = allOld && now.data[i] == before.data[i];
            allNew = allNew && now.data[i] == after.data[i];
        }
        (allOld ? endedOld : allNew ? endedNew : endedMixed) += 1;

        // A change of several files stopped part-way is finished by the same command run again. A user
        // whose deletion stopped part-way can still sign in, so the delete form accepts them again.
        if (op != u"edit" && !allNew) {
            // A user whose deletion stopped part-way must still be able to sign in, so the
            // repeated delete can start.
            if (op == u"deleteuser")
                QVERIFY(SignIn(DataStore(trial), kUser, kPassword).succeeded());
            // Repeating the same command must reach exactly the state of the finished reference
            // run, whatever point the kill stopped at.
            QCOMPARE(runOperationNow(op, trial, exportPath), 0);
            const Snapshot repeated = snapshot(trial);
            for (int i = 0; i < 3; ++i)
                QVERIFY2(repeated.data[i] == after.data[i],
                    qPrintable(FileName(kFiles[i]) + QStringLiteral(" after kill %1 and a repeat").arg(k)));
        }
    }
    qInfo("%s: operation takes %lld us; %d of %d runs killed before their end; files afterwards: "
          "%d old, %d new, %d some old some new",
        qPrintable(op), operationUs, killedMidway, kills, endedOld, endedNew, endedMixed);
    // Without at least one kill landing before the end, these runs would have proven nothing about
    // interrupted rewrites.
    QVERIFY(killedMidway > 0);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The child mode is checked before QTest sees the arguments, so a child runs only the
    // operation and never the test.
    if (argc == 5 && QByteArrayView(argv[1]) == "--child")
        return runOperation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]));
    tst_CrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
