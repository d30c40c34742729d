// Reading the lines of an open protected vault: the store opens a run of lines at a time, split over
// threads, and must give every visitor exactly what opening each line alone gives, in file order.

#include "cipher/RecordCipher.h"
#include "cipher/VaultCrypto.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kOwner = QStringLiteral("alice");

struct Seen
{
    QString text;
    bool sealed = false;
    friend bool operator==(const Seen&, const Seen&) = default;
};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<OpenVault> openVault(const SecretBytes& key, bool finished, const QString& owner = kOwner)
{
    auto vault = std::make_shared<OpenVault>();
    vault->owner = owner;
    vault->key = key.copy();
    vault->finished = finished;
    return vault;
}

QString account(const QString& owner, int n)
{
    // Some characters that differ between Windows-1252 and Latin-1, and a long note now and then, so
    // that lines of many lengths fall on both sides of a run's end.
    return JoinFields({owner, QStringLiteral("Caf\u00e9 \u20ac"), QStringLiteral("Account %1").arg(n),
        QString::number(n), QStringLiteral("user%1").arg(n), QStringLiteral("pw\u2019%1").arg(n),
        QStringLiteral("1/1/2025"), QStringLiteral("1/1/2026"), QStringLiteral("1/1/2025"),
        QStringLiteral("https://example.com/%1").arg(n),
        n % 17 == 0 ? QString(300 + n % 500, QLatin1Char('n')) : QString()});
}

// What a reader must see of one stored line, worked out line by line with OpenRecord.
Seen expected(
    const SecretBytes& key, bool finished, const QString& owner, const QString& stored, int* unopened)
{
    if (OwnedFields(stored, owner, 1).isEmpty())
        return {stored};
    if (IsProtectedText(stored)) {
        if (std::optional<QString> opened = OpenRecord(key, DataFile::Accounts, stored))
            return {*opened, true};
        ++*unopened;
        return {stored};
    }
    if (!finished)
        return {stored};
    ++*unopened;
    return {owner + QLatin1Char('~')};
}

} // namespace

class tst_ProtectedRead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsAsLineByLine_data();
    void readsAsLineByLine();
    void payloadMustBeCanonicalBase64_data();
    void payloadMustBeCanonicalBase64();
    void brokenLinesOfTheOwnerAreCounted_data();
    void brokenLinesOfTheOwnerAreCounted();
};

void tst_ProtectedRead::initTestCase()
{
    QVERIFY(CryptoReady());
}

void tst_ProtectedRead::readsAsLineByLine_data()
{
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("owner");
    QTest::newRow("finished protection") << true << kOwner;
    QTest::newRow("unfinished protection") << false << kOwner;
    // Characters whose Windows-1252 bytes are not their code points, so that the owner is matched by the
    // bytes it is stored as.
    QTest::newRow("owner outside ASCII, finished") << true << QStringLiteral("Zo\u00eb \u20ac\u2019");
    QTest::newRow("owner outside ASCII, unfinished") << false << QStringLiteral("Zo\u00eb \u20ac\u2019");
}

// Several runs of lines: the owner's sealed records among other users' lines, with lines that must not
// open (changed, cut short, sealed for another file or under another key, slipped in standard).
void tst_ProtectedRead::readsAsLineByLine()
{
    QFETCH(bool, finished);
    QFETCH(QString, owner);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SecretBytes key = SecretBytes::random(kVaultKeyBytes);
    const SecretBytes otherKey = SecretBytes::random(kVaultKeyBytes);

    QStringList stored;
    for (int n = 0; n < 6000; ++n) {
        const QString record = account(n % 3 == 0 ? QStringLiteral("bob") : owner, n);
        if (n % 3 == 0)
            stored << record;
        else if (n % 89 == 1) // an owner whose id starts with this one's
            stored << SealRecord(key, DataFile::Accounts, account(owner + QLatin1Char('x'), n));
        else if (n % 83 == 1)
            stored << owner + QLatin1Char('~'); // the owner, and nothing after
        else if (n % 79 == 1)
            stored << SealRecord(key, DataFile::Accounts, record) + QStringLiteral("~x"); // a second "~"
        else if (n % 73 == 1)
            stored << owner.chopped(1) + QLatin1Char('~')
                    + SealRecord(key, DataFile::Accounts, record).sliced(owner.size() + 1);
        else if (n % 97 == 1)
            stored << record; // a standard line of the owner
        else if (n % 101 == 1)
            stored << SealRecord(key, DataFile::Categories, record);
        else if (n % 103 == 1)
            stored << SealRecord(otherKey, DataFile::Accounts, record);
        else if (n % 107 == 1)
            stored << SealRecord(key, DataFile::Accounts, record).chopped(4);
        else if (n % 109 == 1) {
            QString changed = SealRecord(key, DataFile::Accounts, record);
            QChar& c = changed[changed.size() - 10];
            c = c == u'A' ? u'B' : u'A';
            stored << changed;
        } else
            stored << SealRecord(key, DataFile::Accounts, record);
    }
    const DataStore plain(dir.path());
    QVERIFY(plain.AppendRecords({{DataFile::Accounts, stored}}).ok());
    QVERIFY(readBytes(plain.path(DataFile::Accounts)).size() > 4 * (1 << 19)); // several runs

    QList<Seen> want;
    int wantUnopened = 0;
    for (const QString& s : stored)
        want << expected(key, finished, owner, s, &wantUnopened);
    QVERIFY(wantUnopened > 100);

    DataStore store(dir.path());
    store.setVault(openVault(key, finished, owner));
    QList<Seen> read;
    const StoreResult result = store.ReadRecords(DataFile::Accounts, [&](const Record& r) {
        read << Seen {r.text, r.sealed};
    });
    QVERIFY(result.ok());
    QCOMPARE(read.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (!(read[i] == want[i]))
            QFAIL(qPrintable(QStringLiteral("line %1: got \"%2\" (%3), want \"%4\" (%5)")
                                 .arg(i)
                                 .arg(read[i].text.left(60))
                                 .arg(read[i].sealed)
                                 .arg(want[i].text.left(60))
                                 .arg(want[i].sealed)));
    }
    QCOMPARE(result.unopened, wantUnopened);

    // A rewrite sees the same records in the same order, and a rewrite that keeps them all writes the
    // file back byte for byte.
    const QByteArray before = readBytes(store.path(DataFile::Accounts));
    QList<Seen> decided;
    const StoreResult rewritten = store.RewriteDataFile(DataFile::Accounts, [&](const Record& r) {
        decided << Seen {r.text, r.sealed};
        return RewriteAction::keep();
    });
    QVERIFY(rewritten.ok());
    QCOMPARE(rewritten.unopened, wantUnopened);
    QVERIFY(decided == want);
    QCOMPARE(readBytes(store.path(DataFile::Accounts)), before);
}

// Only the text that base64 encoding gives opens: no other alphabet, no stray padding or characters,
// no unused bits set.
void tst_ProtectedRead::payloadMustBeCanonicalBase64_data()
{
    QTest::addColumn<int>("notesLength"); // sets the padding
    QTest::addColumn<QString>("change"); // what is done to the base64 text
    QTest::addColumn<bool>("opens");

    // The plain text is 48 bytes plus the notes; with the nonce and tag, 88 + notes.
    for (const int notes : {0, 1, 2}) {
        const QString padding = QStringLiteral(" (%1 padding)").arg((3 - (88 + notes) % 3) % 3);
        QTest::newRow(qPrintable(QStringLiteral("as written") + padding)) << notes << "none" << true;
        QTest::newRow(qPrintable(QStringLiteral("extra padding") + padding)) << notes << "pad" << false;
        QTest::newRow(qPrintable(QStringLiteral("line break inside") + padding)) << notes << "break" << false;
        QTest::newRow(qPrintable(QStringLiteral("URL-safe alphabet") + padding))
            << notes << "urlsafe" << false;
        QTest::newRow(qPrintable(QStringLiteral("unused bits set") + padding)) << notes << "bits" << false;
        QTest::newRow(qPrintable(QStringLiteral("last group cut") + padding)) << notes << "cut" << false;
    }
}

void tst_ProtectedRead::payloadMustBeCanonicalBase64()
{
    QFETCH(int, notesLength);
    QFETCH(QString, change);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SecretBytes key = SecretBytes::random(kVaultKeyBytes);

    // Sealed until the base64 text holds both "+" and "/", so that the other alphabet shows.
    const QString record = JoinFields({kOwner, QStringLiteral("Office"), QStringLiteral("Mail"),
        QStringLiteral("1"), QStringLiteral("al"), QStringLiteral("x"), QStringLiteral("1/1/2024"),
        QStringLiteral("1/1/2025"), QStringLiteral("1/1/2024"), QString(), QString(notesLength, u'n')});
    const qsizetype start = kOwner.size() + 1 + 5; // "alice~tvr2:"
    QString sealed;
    do
        sealed = SealRecord(key, DataFile::Accounts, record);
    while (!sealed.sliced(start).contains(u'+') || !sealed.sliced(start).contains(u'/'));
    qsizetype padding = 0;
    while (sealed[sealed.size() - 1 - padding] == u'=')
        ++padding;

    QString text = sealed;
    if (change == u"pad")
        text += padding ? QStringLiteral("=") : QStringLiteral("====");
    else if (change == u"break")
        text.insert(start + 8, u'\n');
    else if (change == u"urlsafe")
        text = text.first(start) + text.sliced(start).replace(u'+', u'-').replace(u'/', u'_');
    else if (change == u"bits") {
        if (padding == 0)
            QSKIP("no unused bits without padding");
        // The last digit before the padding carries 2 (one "=") or 4 (two) unused bits.
        QChar& digit = text[text.size() - padding - 1];
        const QString alphabet
            = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        digit = alphabet[alphabet.indexOf(digit) ^ 1];
    } else if (change == u"cut")
        text.chop(2);

    QCOMPARE(OpenRecord(key, DataFile::Accounts, text).has_value(), opens);
    DataStore store(dir.path());
    QVERIFY(store.AppendRecord(DataFile::Accounts, text).ok());
    store.setVault(openVault(key, true));
    QList<Seen> read;
    const StoreResult result = store.ReadRecords(DataFile::Accounts, [&](const Record& r) {
        read << Seen {r.text, r.sealed};
    });
    QVERIFY(result.ok());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].sealed, opens);
    QCOMPARE(read[0].text, opens ? record : text);
    QCOMPARE(result.unopened, opens ? 0 : 1);
}

void tst_ProtectedRead::brokenLinesOfTheOwnerAreCounted_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("text"); // enciphered, then broken as the row says
    QTest::addColumn<QString>("broken");
    QTest::addColumn<int>("unopened");

    const SecretBytes key = SecretBytes::random(kVaultKeyBytes);
    const QString longId = QStringLiteral("a.rather.long.user.id"); // "id~" takes two blocks
    const QString sealed = SealRecord(key, DataFile::Accounts, account(kOwner, 1));
    const QString sealedLong = SealRecord(key, DataFile::Accounts, account(longId, 1));
    const QString beyond(20000, u'x');

    QTest::newRow("cut short") << kOwner << sealed << "cut" << 1;
    QTest::newRow("cut short, another owner") << QStringLiteral("bob") << sealed << "cut" << 0;
    QTest::newRow("cut inside the first block") << kOwner << sealed << "first" << 0;
    QTest::newRow("a digit changed to no digit") << kOwner << sealed << "nothex" << 1;
    QTest::newRow("a record beyond the limit") << kOwner << kOwner + u'~' + beyond << "none" << 1;
    QTest::newRow("a record beyond the limit, an id starting with the owner's")
        << kOwner << kOwner + QStringLiteral("x~") + beyond << "none" << 0;
    QTest::newRow("a record beyond the limit, a standard one")
        << kOwner << account(kOwner, 2) + beyond + u'~' << "none" << 1;
    QTest::newRow("8 MiB without a line end") << kOwner << sealed << "huge" << 1;
    QTest::newRow("8 MiB without a line end, another owner")
        << QStringLiteral("bob") << sealed << "huge" << 0;
    // An id longer than a block: as many leading blocks as it takes are deciphered.
    QTest::newRow("long id, cut short") << longId << sealedLong << "cut" << 1;
    QTest::newRow("long id, 8 MiB") << longId << sealedLong << "huge" << 1;
    QTest::newRow("long id, another id with the same first block")
        << longId << QString(sealedLong).replace(longId, QStringLiteral("a.rather.long.user.ID")) << "huge"
        << 0;
    QTest::newRow("long id, only its first block there") << longId << sealedLong << "oneblock" << 0;
}

// A line of the owner that can hold no record (cut short, changed, longer than any record) is passed
// over and counted as one that does not open; another user's is not counted.
void tst_ProtectedRead::brokenLinesOfTheOwnerAreCounted()
{
    QFETCH(QString, owner);
    QFETCH(QString, text);
    QFETCH(QString, broken);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SecretBytes key = SecretBytes::random(kVaultKeyBytes);

    QByteArray line = EncryptText(text);
    const char* end = "\r\n";
    if (broken == u"cut")
        line.chop(5);
    else if (broken == u"first")
        line.truncate(2 * kBlockBytes - 1);
    else if (broken == u"oneblock")
        line.truncate(2 * kBlockBytes + 3);
    else if (broken == u"nothex")
        line[line.size() / 2] = 'G';
    else if (broken == u"huge") {
        line += QByteArray(8 << 20, 'A');
        end = "";
    }
    const QString first = SealRecord(key, DataFile::Accounts, account(owner, 7));
    const QString second = SealRecord(key, DataFile::Accounts, account(owner, 8));
    const QByteArray bytes = EncryptText(first) + "\r\n" + EncryptText(account(QStringLiteral("carol"), 9))
        + "\r\n" + EncryptText(second) + "\r\n" + line + end;
    {
        QFile f(dir.filePath(QStringLiteral("secured_db.enc")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    DataStore store(dir.path());
    store.setVault(openVault(key, true, owner));
    QStringList read;
    const StoreResult result
        = store.ReadRecords(DataFile::Accounts, [&](const Record& r) { read << r.text; });
    QVERIFY(result.ok());
    QCOMPARE(read,
        (QStringList {account(owner, 7), account(QStringLiteral("carol"), 9), account(owner, 8), QString()}));
    QTEST(result.unopened, "unopened");

    // A rewrite counts the same and keeps the line as it was.
    const StoreResult rewritten
        = store.RewriteDataFile(DataFile::Accounts, [](const Record&) { return RewriteAction::keep(); });
    QVERIFY(rewritten.ok());
    QTEST(rewritten.unopened, "unopened");
    QVERIFY(readBytes(store.path(DataFile::Accounts)) == bytes + (*end ? "" : "\r\n"));
}

QTEST_GUILESS_MAIN(tst_ProtectedRead)
#include "tst_protectedread.moc"
