// The unfinished mark of a protected vault as someone with write access to the data folder would use
// it: a marked line captured while Protect ran and put back later lets in no line slipped in beside it;
// two protected lines for one id make that id refused; and every kept copy a stop left is named.
#include "VaultFixture.h"

#include <QTest>

using namespace VaultFixture;

namespace {

const QString kSlippedAccount
    = QStringLiteral("bob~Office~SlippedIn~1~slip~SlipPw~1/1/2026~1/1/2099~1/1/2026~https://evil.example~~");
const QString kSlippedCategory = QStringLiteral("bob~SlippedCategory~");

// bob's user line as usr.enc holds it.
QByteArray bobsUserLine(const QString& dir)
{
    const QList<QByteArray> lines = linesOf(readBytes(DataStore(dir).path(DataFile::Users)), kBob);
    return lines.value(0);
}

void replaceBobsUserLine(const QString& dir, const QList<QByteArray>& with)
{
    const QString path = DataStore(dir).path(DataFile::Users);
    QList<QByteArray> lines;
    for (const QByteArray& line : cipherLines(readBytes(path))) {
        if (ownedBy(line, kBob))
            lines << with;
        else
            lines << line;
    }
    QVERIFY(writeBytes(path, joinLines(lines)));
}

QStringList withSlipped(const QStringList& texts)
{
    QStringList found = texts;
    found.removeIf([](const QString& t) { return !t.contains(QStringLiteral("Slipped")); });
    return found;
}

} // namespace

class VaultMarkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(CryptoReady()); }

    // The marked line, captured while Protect ran, put back once it has finished (or after a change of
    // master password), with a standard line of bob appended: no reader takes that line while the mark
    // stands, and the sign-in that finishes counts it, tells of it and leaves it unsealed.
    void replayedMarkTakesNothingIn_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<QString>("slipped");
        QTest::addColumn<bool>("passwordChanged");
        QTest::newRow("account") << int(DataFile::Accounts) << kSlippedAccount << false;
        QTest::newRow("category") << int(DataFile::Categories) << kSlippedCategory << false;
        QTest::newRow("account, after a change of master password")
            << int(DataFile::Accounts) << kSlippedAccount << true;
    }

    void replayedMarkTakesNothingIn()
    {
        QFETCH(int, file);
        QFETCH(QString, slipped);
        QFETCH(bool, passwordChanged);
        const DataFile slippedInto = DataFile(file);
        QTemporaryDir dir;
        QVERIFY(Seed().write(dir.path()));
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        QByteArray captured;
        store.setReplaceCheck([&](const QString&) {
            const QByteArray line = bobsUserLine(dir.path());
            const std::optional<ProtectedUserLine> parsed = ProtectedUserLine::parse(DecryptText(line));
            if (parsed && !parsed->mark.isEmpty())
                captured = line;
            return true;
        });
        QVERIFY(ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr).succeeded());
        QVERIFY(!captured.isEmpty());
        QVERIFY(bobsUserLine(dir.path()) != captured);
        store.setReplaceCheck({});
        if (passwordChanged) {
            QVERIFY(ChangePassword(store, kBob, kBobPassword, QStringLiteral("Next"), QStringLiteral("Next"))
                        .succeeded());
        }

        replaceBobsUserLine(dir.path(), {captured});
        const QByteArray slippedLine = EncryptText(slipped);
        QVERIFY(
            writeBytes(store.path(slippedInto), readBytes(store.path(slippedInto)) + slippedLine + "\r\n"));
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        // While the mark stands, as a sign-in whose finishing failed would leave it.
        StoredUser user;
        QVERIFY(FindStoredUser(store, kBob, &user).ok());
        std::shared_ptr<OpenVault> unfinished;
        QVERIFY(PasswordOpens(user, kBobPassword, &unfinished));
        QVERIFY(unfinished && !unfinished->finished);
        const DataStore marked = StoreWithVault(store, unfinished);
        int unopened = 0;
        QStringList seen;
        for (const DataFile f : {DataFile::Categories, DataFile::Accounts}) {
            StoreResult read;
            seen += texts(marked, f, &read);
            unopened += read.unopened;
        }
        QCOMPARE(withSlipped(seen), QStringList());
        QCOMPARE(unopened, 1);
        QVERIFY(seen.contains(QStringLiteral("bob~BobVaultCat~")));
        QCOMPARE(snapshot(dir.path()), before);

        // The sign-in finishes the change and takes nothing in.
        std::shared_ptr<OpenVault> vault;
        const Outcome in = SignIn(store, kBob, kBobPassword, &vault);
        QVERIFY2(in.succeeded(), qPrintable(in.message.text));
        QVERIFY(vault && vault->finished);
        QVERIFY2(in.message.text.contains(QStringLiteral("0 records in the standard form were taken in")),
            qPrintable(in.message.text));
        QVERIFY2(in.message.text.contains(QStringLiteral("1 line under your user id was passed over")),
            qPrintable(in.message.text));
        QCOMPARE(in.message.icon, MessageIcon::Warning);
        StoreResult read;
        QCOMPARE(withSlipped(texts(StoreWithVault(store, vault), slippedInto, &read)), QStringList());
        QCOMPARE(read.unopened, 1);
        // Not sealed: the line stays as it was slipped in.
        QVERIFY(cipherLines(readBytes(store.path(slippedInto))).contains(slippedLine));
        QVERIFY(ProtectedUserLine::parse(DecryptText(bobsUserLine(dir.path())))->mark.isEmpty());
    }

    // Every way the store reads a file while the mark stands (a read, a read at a place, a rewrite)
    // takes the owner's standard lines only when they are the lines the digest was made over, in order;
    // otherwise it passes every one of them over, counts them, and a rewrite keeps them byte for byte.
    void storeTakesOnlyTheBegunLines_data()
    {
        QTest::addColumn<QList<int>>("standardNow"); // which of the standard lines the file holds now
        QTest::addColumn<bool>("taken");
        QTest::newRow("as begun") << QList {0, 1} << true;
        QTest::newRow("one slipped in") << QList {0, 1, 2} << false;
        QTest::newRow("one taken away") << QList {1} << false;
        QTest::newRow("order changed") << QList {1, 0} << false;
        QTest::newRow("a begun line twice") << QList {0, 1, 1} << false;
    }

    void storeTakesOnlyTheBegunLines()
    {
        QFETCH(QList<int>, standardNow);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const SecretBytes key = SecretBytes::random(kVaultKeyBytes);
        const QStringList standard {QStringLiteral("bob~Office~One~"), QStringLiteral("bob~Office~Two~"),
            QStringLiteral("bob~Office~Slipped~")};
        auto vault = std::make_shared<OpenVault>();
        vault->owner = kBob;
        vault->key = key.copy();
        vault->finished = false;
        ListDigest begun(key, DataFile::Accounts);
        begun.add(EncryptText(standard[0]));
        begun.add(EncryptText(standard[1]));
        vault->begun = ListDigests {ListDigest(key, DataFile::Categories).finish(), begun.finish()};

        QStringList stored {QStringLiteral("amy~Office~Amy~"),
            SealRecord(key, DataFile::Accounts, QStringLiteral("bob~Office~Sealed~"))};
        for (const int i : standardNow)
            stored << standard[i];
        QVERIFY(writeBytes(DataStore(dir.path()).path(DataFile::Accounts), lines(stored)));
        const QByteArray before = readBytes(DataStore(dir.path()).path(DataFile::Accounts));
        DataStore store(dir.path());
        store.setVault(vault);

        QStringList want {QStringLiteral("amy~Office~Amy~"), QStringLiteral("bob~Office~Sealed~")};
        for (const int i : standardNow)
            want << (taken ? standard[i] : kBob + u'~');
        const int wantUnopened = taken ? 0 : int(standardNow.size());
        StoreResult read;
        QCOMPARE(texts(store, DataFile::Accounts, &read), want);
        QCOMPARE(read.unopened, wantUnopened);

        qint64 offset = -1;
        store.ReadRecords(DataFile::Accounts, [&](const Record& r) {
            if (offset < 0 && !r.sealed && r.offset > 0 && IsOwnedBy(r.text, kBob))
                offset = r.offset;
        });
        QString at;
        bool passedOver = false;
        QVERIFY(store
                    .ReadRecordAt(DataFile::Accounts, offset,
                        [&](const Record& r) {
                            at = r.text;
                            passedOver = r.passedOver;
                        })
                    .ok());
        QCOMPARE(at, want[2]);
        QCOMPARE(passedOver, !taken);

        QStringList decided;
        const StoreResult rewritten = store.RewriteDataFile(DataFile::Accounts, [&](const Record& r) {
            decided << r.text;
            return RewriteAction::keep();
        });
        QVERIFY(rewritten.ok());
        QCOMPARE(decided, want);
        QCOMPARE(rewritten.unopened, wantUnopened);
        QCOMPARE(readBytes(store.path(DataFile::Accounts)), before);
    }

    // Two protected lines for one id: whoever wrote the second, neither password signs in or deletes
    // the user, the message names the way back, and no file changes.
    void twoProtectedLinesRefuseTheId_data()
    {
        QTest::addColumn<bool>("otherFirst");
        QTest::newRow("other line first") << true;
        QTest::newRow("other line after") << false;
    }

    void twoProtectedLinesRefuseTheId()
    {
        QFETCH(bool, otherFirst);
        QTemporaryDir dir;
        QVERIFY(Seed().write(dir.path()));
        QVERIFY(protectBob(dir.path()));
        const QString otherPassword = QStringLiteral("Intruder1");
        const std::optional<ProtectedUserLine> other = ProtectedUserLine::wrap(
            kBob, SecretBytes::random(kVaultKeyBytes), otherPassword, MinimumKdfParams());
        QVERIFY(other);
        const QByteArray own = bobsUserLine(dir.path());
        const QByteArray intruder = EncryptText(other->text());
        replaceBobsUserLine(dir.path(), otherFirst ? QList {intruder, own} : QList {own, intruder});
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());

        const auto refusedAsTwoLines = [](const Outcome& outcome) {
            return !outcome.succeeded()
                && outcome.message.text.contains(
                    QStringLiteral("two protected lines for the user id \"bob\""))
                && outcome.message.text.contains(QStringLiteral("usr_new.enc"))
                && outcome.message.text.contains(QStringLiteral("backup of the data folder"));
        };
        for (const QString& password : {kBobPassword, otherPassword}) {
            const Outcome in = SignIn(store, kBob, password);
            QVERIFY2(refusedAsTwoLines(in), qPrintable(in.message.text));
            QCOMPARE(in.message.title, QStringLiteral("Login"));
            const Outcome check = CheckDeleteUser(store, kBob, password, password);
            QVERIFY2(refusedAsTwoLines(check), qPrintable(check.message.text));
            QCOMPARE(check.message.title, QStringLiteral("Delete User"));
        }
        QVERIFY(refusedAsTwoLines(DeleteUser(store, kBob)));
        QVERIFY(refusedAsTwoLines(RemoveProtection(store, kBob, kBobPassword)));
        QVERIFY(refusedAsTwoLines(ProtectVault(store, {kBob, otherPassword, {}, {}}, nullptr)));
        QCOMPARE(snapshot(dir.path()), before);
        // Other users are not held up, and each line still reads as the line it is.
        QVERIFY(SignIn(store, kAmy, kAmyPassword).succeeded());
        QVERIFY(ProtectedUserLine::parse(DecryptText(own)));
        QVERIFY(ProtectedUserLine::parse(DecryptText(intruder)));
    }

    // Two standard lines for one id keep the old rule: either password signs in. Protecting such a user
    // leaves one line's worth of protection, however many copies of it the file holds.
    void twoStandardLinesEitherSignsIn()
    {
        QTemporaryDir dir;
        QVERIFY(Seed().write(dir.path()));
        replaceBobsUserLine(dir.path(),
            {EncryptText(QStringLiteral("bob~BobMasterPass~")),
                EncryptText(QStringLiteral("bob~SecondPass~"))});
        const DataStore store(dir.path());
        QVERIFY(SignIn(store, kBob, kBobPassword).succeeded());
        QVERIFY(SignIn(store, kBob, QStringLiteral("SecondPass")).succeeded());
        QVERIFY(CheckDeleteUser(store, kBob, QStringLiteral("SecondPass"), QStringLiteral("SecondPass"))
                    .succeeded());
        QVERIFY(protectBob(dir.path()));
        QVERIFY(SignIn(store, kBob, kBobPassword).succeeded());
    }

    // Protect, and the sign-in that finishes a stopped change, name every kept copy in the data folder.
    void everyKeptCopyIsNamed()
    {
        QTemporaryDir dir;
        QVERIFY(Seed().write(dir.path()));
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        // The records cannot be put in place once the marked line is written: the change stops half-way.
        store.setReplaceCheck(
            [](const QString& path) { return !path.endsWith(QStringLiteral("secured_db.enc")); });
        QVERIFY(!ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr).succeeded());
        store.setReplaceCheck({});
        const QStringList copies {QStringLiteral("secured_db.enc.undo"), QStringLiteral("usr.enc.undo1"),
            QStringLiteral("categories_new.enc.undo")};
        for (const QString& name : copies)
            QVERIFY(writeBytes(dir.filePath(name), "kept\r\n"));

        const Outcome protect = ProtectVault(store, {kBob, kBobPassword, {}, {}}, nullptr);
        QVERIFY(!protect.succeeded());
        for (const QString& name : copies)
            QVERIFY2(protect.message.text.contains(name), qPrintable(protect.message.text));

        const Outcome in = SignIn(store, kBob, kBobPassword);
        QVERIFY(in.succeeded());
        for (const QString& name : copies)
            QVERIFY2(in.message.text.contains(name), qPrintable(in.message.text));
        QVERIFY(in.message.text.contains(QStringLiteral("0 lines under your user id were passed over")));
    }
};

QTEST_GUILESS_MAIN(VaultMarkTest)
#include "tst_vaultmark.moc"
