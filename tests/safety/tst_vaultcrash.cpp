// Kills a process in the middle of Protect Vault and Remove Protection, at every point where a file is
// about to be put in place and just after the last one, then repeats the command or signs in. After
// the kill every record reads for its owner with the master password; after the repeat or the sign-in
// the change is whole, other users' lines are as they were, and the companions hold their data files.
#include "VaultFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

using namespace VaultFixture;

namespace {

// Seed plus enough lines for the companions to take a moment to write.
Seed bigSeed()
{
    Seed seed;
    for (int a = 0; a < 200; ++a) {
        for (const QString& owner : {kAmy, kBob}) {
            seed.accounts << JoinFields({owner, a % 2 ? QStringLiteral("Office") : QStringLiteral("Savings"),
                QStringLiteral("%1Bulk%2").arg(owner).arg(a), QString::number(a), QStringLiteral("me"),
                QStringLiteral("%1BulkPassword%2").arg(owner).arg(a), "1/1/2026", "12/31/2026", "1/1/2026",
                "https://example.com", QStringLiteral("%1BulkNotes%2").arg(owner).arg(a)});
        }
    }
    return seed;
}

QStringList bobsOwn(const QStringList& records)
{
    QStringList out = records;
    out.removeIf([](const QString& r) { return !r.startsWith(QStringLiteral("bob~")); });
    return out;
}

std::atomic<bool> g_killAfterUserFile {false};

} // namespace

// Every file is put in place by a rename. Wrapped here, so that the child can stop right after the user
// file is in place, before anything else happens.
extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (result == 0 && g_killAfterUserFile && QByteArrayView(to).endsWith("/usr.enc"))
        ::raise(SIGKILL);
    return result;
}

namespace {

// The child: runs the command, killing itself at the killAt-th file about to be put in place, or, with
// afterLast, as soon as the user file has been put in place at that call. Prints the number of calls.
int runChild(const QString& op, const QString& dir, int killAt, bool afterLast)
{
    if (!CryptoReady())
        return 3;
    DataStore store(dir);
    store.setKdfParams(MinimumKdfParams());
    int calls = 0;
    store.setReplaceCheck([&](const QString&) {
        ++calls;
        if (calls == killAt && !afterLast)
            ::raise(SIGKILL);
        if (calls == killAt && afterLast)
            g_killAfterUserFile = true;
        return true;
    });
    const Outcome done = op == u"protect" ? ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr)
                                          : RemoveProtection(store, kBob, kBobPassword);
    std::printf("%d\n", calls);
    std::fflush(stdout);
    return done.succeeded() ? 0 : 1;
}

void copyFiles(const QString& from, const QString& to)
{
    for (const QFileInfo& info : QDir(to).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(info.filePath());
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(info.filePath(), to + u'/' + info.fileName()));
}

// bob's records as he reads them with his master password, without changing any file.
QStringList bobReads(const QString& dir, int* unopened = nullptr, bool* protectedNow = nullptr)
{
    const DataStore store(dir);
    StoredUser user;
    if (!FindStoredUser(store, kBob, &user).ok())
        return {QStringLiteral("unreadable user file")};
    std::shared_ptr<OpenVault> vault;
    if (!PasswordOpens(user, kBobPassword, &vault))
        return {QStringLiteral("master password does not open")};
    if (protectedNow)
        *protectedNow = vault != nullptr;
    const DataStore reading = StoreWithVault(store, vault);
    QStringList out;
    int count = 0;
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        StoreResult read;
        out += bobsOwn(texts(reading, file, &read));
        count += read.unopened;
    }
    if (unopened)
        *unopened = count;
    return out;
}

QStringList undoFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.undo*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class VaultCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CryptoReady()); }

    void killed_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("protect") << QStringLiteral("protect");
        QTest::newRow("remove") << QStringLiteral("remove");
    }

    void killed()
    {
        QFETCH(QString, op);
        // Every step syncs to disk; in memory, where the machine has it, the many runs stay quick.
        QTemporaryDir work(QDir(QStringLiteral("/dev/shm")).exists()
                ? QStringLiteral("/dev/shm/tst_vaultcrash-XXXXXX")
                : QDir::tempPath() + QStringLiteral("/tst_vaultcrash-XXXXXX"));
        const QString pristine = work.filePath("pristine"), trial = work.filePath("trial"),
                      other = work.filePath("other");
        QVERIFY(QDir().mkpath(pristine) && QDir().mkpath(trial) && QDir().mkpath(other));
        const Seed seed = bigSeed();
        QVERIFY(seed.write(pristine));
        const QMap<QString, QByteArray> standard = snapshot(pristine);
        if (op == u"remove")
            QVERIFY(protectBob(pristine));
        for (const DataFile file : kFiles) // companions as a change leaves them
            QVERIFY(QFile::copy(DataStore(pristine).path(file), DataStore(pristine).companionPath(file))
                || op == u"remove");
        const QMap<QString, QByteArray> before = snapshot(pristine);
        const QStringList bobRecords = bobsOwn(seed.categories + seed.accounts);
        QStringList secrets {kBobPassword};
        for (const QString& r : bobRecords) {
            for (const QString& field : r.split(u'~').mid(1)) {
                if (field.startsWith(QStringLiteral("Bob")) || field == u"bobBulkNotes17"
                    || field == u"bobBulkPassword42")
                    secrets << field;
            }
        }

        const QString program = QCoreApplication::applicationFilePath();
        const auto runChildProcess = [&](int killAt, bool afterLast) {
            QProcess child;
            child.start(program, {"--child", op, trial, QString::number(killAt), afterLast ? "1" : "0"});
            child.waitForFinished();
            return std::pair(child.exitStatus(), child.readAllStandardOutput().trimmed().toInt());
        };
        copyFiles(pristine, trial);
        const auto [status, calls] = runChildProcess(0, false);
        QCOMPARE(status, QProcess::NormalExit);
        QVERIFY(calls >= 4);

        int killedMidway = 0, keptCopies = 0;
        for (int killAt = 1; killAt <= calls + 1; ++killAt) {
            const bool afterLast = killAt == calls + 1;
            const QString where
                = QStringLiteral("%1 killed at step %2%3").arg(op).arg(killAt).arg(afterLast ? "+" : "");
            copyFiles(pristine, trial);
            if (runChildProcess(afterLast ? calls : killAt, afterLast).first == QProcess::CrashExit)
                ++killedMidway;

            int unopened = -1;
            QCOMPARE(bobReads(trial, &unopened), bobRecords);
            QCOMPARE(unopened, 0);
            for (const DataFile file : kFiles) {
                const DataStore store(trial);
                QVERIFY2(linesOf(readBytes(store.path(file)), kBob, false)
                        == linesOf(before.value(FileName(file)), kBob, false),
                    qPrintable(where));
            }
            const QStringList left = undoFiles(trial);
            keptCopies += int(left.size());
            for (const QFileInfo& info : QDir(trial).entryInfoList(QDir::Files | QDir::Hidden)) {
                const bool known = before.contains(info.fileName()) || left.contains(info.fileName())
                    || info.fileName().endsWith(QStringLiteral("_new.enc"));
                QVERIFY2(known, qPrintable(where + QStringLiteral(": left behind ") + info.fileName()));
            }

            copyFiles(trial, other);
            for (const bool signIn : {false, true}) {
                const QString dir = signIn ? other : trial;
                const QString where = QStringLiteral("%1 killed at step %2%3, then %4")
                                          .arg(op)
                                          .arg(killAt)
                                          .arg(afterLast ? "+" : "")
                                          .arg(signIn ? "sign-in" : "repeated");
                if (signIn) {
                    // bob's standard records as the stop left them: each file is wholly old or wholly
                    // new, and all of them are the lines the change began with.
                    int standardLeft = 0;
                    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
                        for (const QByteArray& line : linesOf(readBytes(DataStore(dir).path(file)), kBob))
                            standardLeft += IsProtectedText(DecryptText(line)) ? 0 : 1;
                    }
                    const Outcome in = SignIn(DataStore(dir), kBob, kBobPassword);
                    QVERIFY2(in.succeeded(), qPrintable(where));
                    // A sign-in that finishes the change says what it took in and passed over, and names
                    // every copy the stop left behind.
                    if (!in.message.isEmpty()) {
                        const QString taken = standardLeft == 1
                            ? QStringLiteral("1 record in the standard form was taken in")
                            : QStringLiteral("%1 records in the standard form were taken in")
                                  .arg(standardLeft);
                        QVERIFY2(in.message.text.contains(taken), qPrintable(where + u' ' + in.message.text));
                        QVERIFY2(in.message.text.contains(QStringLiteral("0 lines under your user id")),
                            qPrintable(where + u' ' + in.message.text));
                        for (const QString& name : left)
                            QVERIFY2(in.message.text.contains(name), qPrintable(where + u' ' + name));
                    }
                    for (const QString& name : left)
                        QFile::remove(dir + u'/' + name); // as the person would once told
                } else {
                    DataStore store(dir);
                    store.setKdfParams(MinimumKdfParams());
                    Outcome again = op == u"protect"
                        ? ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr)
                        : RemoveProtection(store, kBob, kBobPassword);
                    if (!left.isEmpty() && op == u"protect") {
                        // Protect names the copy a stopped change left, and starts only once it is gone.
                        QVERIFY2(!again.succeeded(), qPrintable(where));
                        for (const QString& name : left)
                            QVERIFY2(again.message.text.contains(name), qPrintable(where + u' ' + name));
                        QVERIFY(snapshot(dir).contains(left.first()));
                    }
                    for (const QString& name : left)
                        QFile::remove(dir + u'/' + name);
                    if (!left.isEmpty())
                        again = op == u"protect" ? ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr)
                                                 : RemoveProtection(store, kBob, kBobPassword);
                    const bool alreadyDone = again.message.text.contains(QStringLiteral("already protected"))
                        || again.message.text.contains(QStringLiteral("not protected"));
                    QVERIFY2(again.succeeded() || alreadyDone, qPrintable(where + u' ' + again.message.text));
                }

                bool protectedNow = false;
                QCOMPARE(bobReads(dir, &unopened, &protectedNow), bobRecords);
                QCOMPARE(unopened, 0);
                if (!signIn)
                    QCOMPARE(protectedNow, op == u"protect");
                const DataStore store(dir);
                for (const DataFile file : kFiles) {
                    const QByteArray data = readBytes(store.path(file));
                    QVERIFY2(linesOf(data, kBob, false) == linesOf(before.value(FileName(file)), kBob, false),
                        qPrintable(where));
                    if (!signIn && op == u"remove")
                        QVERIFY2(data == standard.value(FileName(file)),
                            qPrintable(where + u' ' + FileName(file)));
                    // A stop after the last line was written may leave a companion unsynced; it must still
                    // hold nothing of bob's in the standard form, which the search below sees.
                    const QByteArray companion = readBytes(store.companionPath(file));
                    // The user companion then holds the line with the mark: nothing in the standard form.
                    if (afterLast && (op == u"remove" || file == DataFile::Users))
                        QVERIFY2(
                            linesOf(companion, kBob, false) == linesOf(data, kBob, false), qPrintable(where));
                    else
                        QVERIFY2(companion == data,
                            qPrintable(where + QStringLiteral(": companion of ") + FileName(file)));
                }
                if (protectedNow) {
                    const QStringList found = leaked(readableTexts(dir), secrets);
                    QVERIFY2(found.isEmpty(), qPrintable(where + u'\n' + found.join(u'\n')));
                }
            }
        }
        qInfo("%s: %d steps, %d runs stopped before their end, %d copies kept by a stopped change",
            qPrintable(op), calls, killedMidway, keptCopies);
        QVERIFY(killedMidway >= calls);
    }
    // A file that cannot be put in place at any step: the command says it failed, and says that nothing
    // changed only when that is so; every record still reads, and the command repeated finishes.
    void failedStep_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("protect") << QStringLiteral("protect");
        QTest::newRow("remove") << QStringLiteral("remove");
    }

    void failedStep()
    {
        QFETCH(QString, op);
        QTemporaryDir work;
        const Seed seed;
        QVERIFY(seed.write(work.path()));
        if (op == u"remove")
            QVERIFY(protectBob(work.path()));
        const QMap<QString, QByteArray> pristine = snapshot(work.path());
        const QStringList bobRecords = bobsOwn(seed.categories + seed.accounts);
        const auto run = [&](DataStore& store) {
            return op == u"protect" ? ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr)
                                    : RemoveProtection(store, kBob, kBobPassword);
        };
        for (int failAt = 1;; ++failAt) {
            for (const QFileInfo& info : QDir(work.path()).entryInfoList(QDir::Files | QDir::Hidden))
                QFile::remove(info.filePath());
            for (auto it = pristine.begin(); it != pristine.end(); ++it)
                QVERIFY(writeBytes(work.filePath(it.key()), it.value()));
            DataStore store(work.path());
            store.setKdfParams(MinimumKdfParams());
            int calls = 0;
            store.setReplaceCheck([&](const QString&) { return ++calls != failAt; });
            const Outcome failed = run(store);
            if (failed.succeeded()) {
                QVERIFY(failAt > 4);
                break;
            }
            const QString where
                = QStringLiteral("%1 failing at step %2: %3").arg(op).arg(failAt).arg(failed.message.text);
            QCOMPARE(bobReads(work.path()), bobRecords);
            bool changed = false;
            for (const DataFile file : kFiles)
                changed = changed || readBytes(store.path(file)) != pristine.value(FileName(file));
            QCOMPARE(failed.filesChanged, changed);
            if (changed)
                QVERIFY2(!failed.message.text.contains(QStringLiteral("Nothing was changed"))
                        && failed.message.text.contains(QStringLiteral("again")),
                    qPrintable(where));

            store.setReplaceCheck({});
            const Outcome again = run(store);
            QVERIFY2(
                again.succeeded(), qPrintable(where + QStringLiteral(" / again: ") + again.message.text));
            QCOMPARE(bobReads(work.path()), bobRecords);
            for (const DataFile file : kFiles)
                QVERIFY2(
                    readBytes(store.companionPath(file)) == readBytes(store.path(file)), qPrintable(where));
        }
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && QByteArrayView(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
            QByteArrayView(argv[5]) == "1");
    VaultCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vaultcrash.moc"
