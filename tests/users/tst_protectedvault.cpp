/*
 * Tests switching a user's vault between the standard and protected forms through ProtectVault,
 * RemoveProtection, SignIn and ChangePassword, each on a store seeded in its own temporary
 * directory. A test sets the minimum key-derivation parameters, writes a Seed, runs one operation
 * and reads the files back. It reads them through the store used for the operation, through a
 * fresh DataStore on the same directory, or through a store that carries a signed-in vault. A
 * refused operation is checked against a byte snapshot taken just before it. A successful one is
 * checked against the companion files, which must equal their data files afterwards.
 */
#include "UserFixture.h"

#include "store/ProtectedRecords.h"
#include "users/UserOperations.h"
#include "users/VaultOperations.h"

#include <QTemporaryDir>
#include <QTest>

using namespace UserFixture;

// Turning protection on and off through the operations, on a small installation of three users.
class ProtectedVaultTest : public QObject
{
    Q_OBJECT

private:
    // Every record text of a file as the fixed-key reader sees it.
    static QStringList texts(const DataStore& store, DataFile file)
    {
        QStringList out;
        // Collects every record the given store can read, in file order. The same helper gives the
        // stored form of protected lines when handed a plain store, and bob's plain lines when
        // handed the store from StoreWithVault, as the comparisons further down rely on.
        store.ReadRecords(file, [&](const Record& record) { out << record.text; });
        return out;
    }

private slots:
    // Fails the whole run at once when CryptoReady reports false, instead of letting every test
    // fail on its own.
    void initTestCase() { QVERIFY(CryptoReady()); }

    void protectThenRemoveGivesTheStandardFilesBack()
    {
        QTemporaryDir dir;
        DataStore store(dir.path());
        // The minimum parameters keep each key derivation short. These tests check the forms and
        // files, not the strength of the derivation.
        store.setKdfParams(MinimumKdfParams());
        const Seed seed;
        QVERIFY(seed.write(store));
        // Taken after seeding, so the refused protection below can be compared byte for byte with
        // an untouched directory, companions included.
        const auto before = snapshot(dir.path());

        std::shared_ptr<OpenVault> vault;
        // The wrong password is refused, and the snapshot comparison after it shows that the
        // refusal wrote nothing anywhere in the directory.
        QVERIFY(!ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("wrong"), {}, {}}, &vault)
                     .succeeded());
        QCOMPARE(snapshot(dir.path()), before);
        const Outcome done
            = ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, &vault);
        QVERIFY2(done.succeeded(), qPrintable(done.message.text));
        // The out-parameter receives the opened vault, and its finished flag must be set once the
        // protection has succeeded.
        QVERIFY(vault && vault->finished);

        // Nothing of bob's but his id is left in any file, companions included.
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
            // Each file is read twice: once through the store that did the protecting, and once
            // through a fresh DataStore with no vault. Neither read may show bob's password or the
            // word Card.
            for (const QString& text : texts(store, file) + texts(DataStore(dir.path()), file)) {
                QVERIFY2(!text.contains(QLatin1String("Secret")) && !text.contains(QLatin1String("Card")),
                    qPrintable(text));
            }
            // Protection leaves each companion byte-identical to its data file, so no earlier
            // standard copy of bob's lines survives there.
            QCOMPARE(readBytes(store.companionPath(file)), readBytes(store.path(file)));
        }
        // Others' lines are untouched, in place.
        QCOMPARE(texts(store, DataFile::Users).value(0), seed.users[0]);
        QCOMPARE(texts(store, DataFile::Accounts).value(3), seed.accounts[3]);

        // Signed in, bob reads his records as before.
        std::shared_ptr<OpenVault> signedIn;
        QVERIFY(SignIn(store, QStringLiteral("bob"), QStringLiteral("Secret"), &signedIn).succeeded());
        QVERIFY(signedIn);
        // One letter short is refused. Passing nullptr as the out-parameter is accepted when the
        // caller does not need the vault.
        QVERIFY(!SignIn(store, QStringLiteral("bob"), QStringLiteral("Secre"), nullptr).succeeded());
        // The store built with the signed-in vault reads back the complete seed accounts and
        // categories in order, other users' lines included, so protection only changed the stored
        // form.
        const DataStore opened = StoreWithVault(store, signedIn);
        QCOMPARE(texts(opened, DataFile::Accounts), seed.accounts);
        QCOMPARE(texts(opened, DataFile::Categories), seed.categories);

        // Removal runs on the vault-bearing store and must restore all three data files to exactly
        // the bytes of the snapshot, not merely to equal texts.
        const Outcome removed = RemoveProtection(opened, QStringLiteral("bob"), QStringLiteral("Secret"));
        QVERIFY2(removed.succeeded(), qPrintable(removed.message.text));
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            QCOMPARE(readBytes(store.path(file)), before.value(FileName(file)));
    }

    // After each change of a vault's form, and after a protected user's change of password, every
    // companion holds its data file, so that no earlier form of the user's lines stays behind.
    void companionsAfterEachChange_data()
    {
        // Each row names one change. The protect rows start from the standard form, and the other
        // two start from a vault already protected under Secret.
        QTest::addColumn<QString>("change");
        QTest::newRow("protect") << QStringLiteral("protect");
        QTest::newRow("protect with a new password") << QStringLiteral("protect new");
        QTest::newRow("remove") << QStringLiteral("remove");
        QTest::newRow("change master password") << QStringLiteral("password");
    }

    void companionsAfterEachChange()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        const Seed seed;
        QVERIFY(seed.write(store));
        // Companions from an earlier change of another user, holding bob's lines in the standard form.
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            QVERIFY(QFile::copy(store.path(file), store.companionPath(file)));
        // For remove and password, bob is protected first. That earlier protection writes the
        // companions again, so the change under test must write them once more for the check after
        // it to pass.
        if (change != u"protect" && change != u"protect new")
            QVERIFY(ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, nullptr)
                        .succeeded());
        // Bob's users lines as they stood before the change. They are used at the end to look for
        // any stale encrypted copy in the raw bytes.
        const QStringList usersBefore = texts(store, DataFile::Users);

        Outcome done;
        QString password = QStringLiteral("Secret");
        if (change == u"protect") {
            done = ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, nullptr);
        } else if (change == u"protect new") {
            // The same new text goes in the third and fourth fields. Afterwards only it may sign
            // in, and Secret must be refused.
            password = QStringLiteral("Brand new");
            done = ProtectVault(
                store, {QStringLiteral("bob"), QStringLiteral("Secret"), password, password}, nullptr);
        } else if (change == u"remove") {
            done = RemoveProtection(store, QStringLiteral("bob"), QStringLiteral("Secret"));
        } else {
            password = QStringLiteral("Later");
            done = ChangePassword(store, QStringLiteral("bob"), QStringLiteral("Secret"), password, password);
        }
        QVERIFY2(done.succeeded(), qPrintable(done.message.text));
        // Every row, remove included, ends with each companion equal to its data file.
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            QCOMPARE(readBytes(store.companionPath(file)), readBytes(store.path(file)));

        QVERIFY(SignIn(store, QStringLiteral("bob"), password).succeeded());
        // Rows that end on a new password also prove the old one no longer signs in.
        if (password != u"Secret")
            QVERIFY(!SignIn(store, QStringLiteral("bob"), QStringLiteral("Secret")).succeeded());
        // After removal bob is standard again, so the protected-line checks below do not apply to
        // that row.
        if (change == u"remove")
            return;
        // No line anywhere that the old password opens: the wrap under it is gone, companion included.
        StoredUser user;
        QVERIFY(FindStoredUser(store, QStringLiteral("bob"), &user).ok());
        QCOMPARE(user.form, StoredUser::Protected);
        // Both the users file and its companion are scanned line by line. Each line is decrypted
        // with the fixed key, and any line that parses as a protected user line must not unwrap
        // under Secret once the password has changed.
        for (const QString& path : {store.path(DataFile::Users), store.companionPath(DataFile::Users)}) {
            const QByteArray bytes = readBytes(path);
            for (const QByteArray& line : bytes.split('\n')) {
                const auto parsed = ProtectedUserLine::parse(DecryptText(line.trimmed()));
                if (parsed && password != u"Secret")
                    QVERIFY(parsed->unwrap(QStringLiteral("Secret")).isNull());
                // In every row, neither file may hold bob's standard line under the old password,
                // decrypted or not.
                QVERIFY(!DecryptText(line.trimmed()).startsWith(QStringLiteral("bob~Secret~")));
            }
            for (const QString& old : usersBefore) {
                // When the password changed, none of bob's earlier lines may appear in the raw
                // bytes in their encrypted form.
                if (old.startsWith(QStringLiteral("bob~")) && password != u"Secret")
                    QVERIFY(!bytes.contains(EncryptText(old)));
            }
        }
    }

    // A kept copy of a data file may hold the standard form: Protect names it and changes nothing.
    void protectRefusesBesideKeptCopy_data()
    {
        // The rows cover an undo copy of the accounts file, a second numbered copy of the
        // categories file, and an undo copy of the users companion. Each of them must block
        // protection.
        QTest::addColumn<QString>("kept");
        QTest::newRow("accounts") << QStringLiteral("secured_db.enc.undo");
        QTest::newRow("categories, second copy") << QStringLiteral("categories.enc.undo1");
        QTest::newRow("user companion") << QStringLiteral("usr_new.enc.undo");
    }

    void protectRefusesBesideKeptCopy()
    {
        QFETCH(QString, kept);
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        QVERIFY(Seed().write(store));
        // The kept copy is the accounts file in its current standard form, saved under the row's
        // file name.
        QVERIFY(QFile::copy(store.path(DataFile::Accounts), dir.filePath(kept)));
        const auto before = snapshot(dir.path());
        const Outcome refused
            = ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, nullptr);
        QVERIFY(!refused.succeeded());
        // The refusal names the blocking file, so the user knows which copy to deal with.
        QVERIFY2(refused.message.text.contains(kept), qPrintable(refused.message.text));
        QCOMPARE(snapshot(dir.path()), before);
        // With the copy gone, the same call succeeds. This shows the refusal came from the copy
        // alone.
        QVERIFY(QFile::remove(dir.filePath(kept)));
        QVERIFY(ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, nullptr)
                    .succeeded());
    }
    // A standard user with two lines of the same id, as an old installation may hold: any line whose
    // password matches signs in, as before vaults could be protected.
    void everyStandardLineOfAnIdSignsIn()
    {
        QTemporaryDir dir;
        const DataStore store(dir.path());
        // No Seed is written here: the users file alone holds two amy lines with bob's line
        // between them.
        QVERIFY(writeBytes(store.path(DataFile::Users),
            lines({QStringLiteral("amy~first~"), QStringLiteral("bob~Secret~"),
                QStringLiteral("amy~second~")})));
        QVERIFY(SignIn(store, QStringLiteral("amy"), QStringLiteral("first")).succeeded());
        QVERIFY(SignIn(store, QStringLiteral("amy"), QStringLiteral("second")).succeeded());
        QVERIFY(!SignIn(store, QStringLiteral("amy"), QStringLiteral("Secret")).succeeded());
        // Only CheckDeleteUser runs, which validates against the second line's password and
        // removes nothing. The file comparison at the end confirms that.
        QVERIFY(
            CheckDeleteUser(store, QStringLiteral("amy"), QStringLiteral("second"), QStringLiteral("second"))
                .succeeded());
        // Only the line whose password matched is rewritten. amy~second~ becomes amy~third~ in
        // third place, while amy~first~ stays first and unchanged.
        QVERIFY(ChangePassword(store, QStringLiteral("amy"), QStringLiteral("second"),
            QStringLiteral("third"), QStringLiteral("third"))
                    .succeeded());
        QCOMPARE(texts(store, DataFile::Users),
            QStringList(
                {QStringLiteral("amy~first~"), QStringLiteral("bob~Secret~"), QStringLiteral("amy~third~")}));
    }
    // Protect names the account whose sealed record would not fit, and changes nothing.
    void protectRefusesARecordTooLongOnceSealed()
    {
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        Seed seed;
        // With 12,500 filler characters the record still stores in the standard form, since
        // seed.write must succeed. The test expects it to be too long only once it is sealed.
        seed.accounts << QStringLiteral("bob~Office~Long one~5~bo~v~1/1/2024~1/1/2025~1/1/2024~~")
                + QString(12500, u'n') + u'~';
        QVERIFY(seed.write(store));
        const auto before = snapshot(dir.path());
        const Outcome refused
            = ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret"), {}, {}}, nullptr);
        QVERIFY(!refused.succeeded());
        // The refusal names the account by its name field, Long one, and the snapshot shows
        // nothing was written before the check failed.
        QVERIFY2(refused.message.text.contains(QStringLiteral("Long one")), qPrintable(refused.message.text));
        QCOMPARE(snapshot(dir.path()), before);
    }
};

// No widgets are created here, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(ProtectedVaultTest)
#include "tst_protectedvault.moc"
