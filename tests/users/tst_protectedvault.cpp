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
        store.ReadRecords(file, [&](const Record& record) { out << record.text; });
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(CryptoReady()); }

    void protectThenRemoveGivesTheStandardFilesBack()
    {
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        const Seed seed;
        QVERIFY(seed.write(store));
        const auto before = snapshot(dir.path());

        std::shared_ptr<OpenVault> vault;
        QVERIFY(!ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("wrong")}, &vault).succeeded());
        QCOMPARE(snapshot(dir.path()), before);
        const Outcome done = ProtectVault(store, {QStringLiteral("bob"), QStringLiteral("Secret")}, &vault);
        QVERIFY2(done.succeeded(), qPrintable(done.message.text));
        QVERIFY(vault && vault->finished);

        // Nothing of bob's but his id is left in any file, companions included.
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
            for (const QString& text : texts(store, file) + texts(DataStore(dir.path()), file)) {
                QVERIFY2(!text.contains(QLatin1String("Secret")) && !text.contains(QLatin1String("Card")),
                    qPrintable(text));
            }
            QCOMPARE(readBytes(store.companionPath(file)), readBytes(store.path(file)));
        }
        // Others' lines are untouched, in place.
        QCOMPARE(texts(store, DataFile::Users).value(0), seed.users[0]);
        QCOMPARE(texts(store, DataFile::Accounts).value(3), seed.accounts[3]);

        // Signed in, bob reads his records as before.
        std::shared_ptr<OpenVault> signedIn;
        QVERIFY(SignIn(store, QStringLiteral("bob"), QStringLiteral("Secret"), &signedIn).succeeded());
        QVERIFY(signedIn);
        QVERIFY(!SignIn(store, QStringLiteral("bob"), QStringLiteral("Secre"), nullptr).succeeded());
        const DataStore opened = StoreWithVault(store, signedIn);
        QCOMPARE(texts(opened, DataFile::Accounts), seed.accounts);
        QCOMPARE(texts(opened, DataFile::Categories), seed.categories);

        const Outcome removed = RemoveProtection(opened, QStringLiteral("bob"), QStringLiteral("Secret"));
        QVERIFY2(removed.succeeded(), qPrintable(removed.message.text));
        for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
            QCOMPARE(readBytes(store.path(file)), before.value(FileName(file)));
    }
};

QTEST_GUILESS_MAIN(ProtectedVaultTest)
#include "tst_protectedvault.moc"
