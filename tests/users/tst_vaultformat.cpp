// The protected record and the protected user line, byte for byte: lines made here with libsodium alone
// must open in the program, and lines the program writes must open here the same way.
#include "UserFixture.h"

#include "cipher/RecordCipher.h"
#include "store/ProtectedRecords.h"
#include "users/UserOperations.h"
#include "users/VaultOperations.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace UserFixture;

namespace {

// Fixed key material, so that a failure can be reproduced byte for byte.
QByteArray filled(int size, int first)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

const QByteArray kVaultKey = filled(32, 0x00);
const QByteArray kNonce = filled(24, 0x40);
const QByteArray kSalt = filled(16, 0x70);

const unsigned char* u(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

SecretBytes secret(const QByteArray& bytes)
{
    SecretBytes key(std::size_t(bytes.size()));
    memcpy(key.data(), bytes.constData(), std::size_t(bytes.size()));
    return key;
}

QByteArray seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain, const QByteArray& ad)
{
    QByteArray out(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data()), &written,
        u(plain), quint64(plain.size()), u(ad), quint64(ad.size()), nullptr, u(nonce), u(key));
    return nonce + out.first(qsizetype(written));
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& ad)
{
    if (sealed.size() < 24 + 16)
        return std::nullopt;
    QByteArray plain(sealed.size() - 24 - 16, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length,
            nullptr, u(sealed) + 24, quint64(sealed.size() - 24), u(ad), quint64(ad.size()), u(sealed),
            u(key))
        != 0)
        return std::nullopt;
    return plain;
}

QByteArray wrappingKey(const QString& password, const QByteArray& salt, quint64 passes, quint64 memory)
{
    QByteArray key(32, Qt::Uninitialized);
    const QByteArray typed = password.toUtf8();
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), 32, typed.constData(),
            quint64(typed.size()), u(salt), passes, std::size_t(memory), crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return key;
}

QByteArray mark(const QByteArray& vaultKey, const QString& id)
{
    QByteArray markKey(crypto_auth_KEYBYTES, Qt::Uninitialized);
    crypto_kdf_derive_from_key(
        reinterpret_cast<unsigned char*>(markKey.data()), crypto_auth_KEYBYTES, 1, "TvMark01", u(vaultKey));
    const QByteArray message = QByteArrayLiteral("unfinished") + '\0' + id.toUtf8();
    QByteArray tag(crypto_auth_BYTES, Qt::Uninitialized);
    crypto_auth(
        reinterpret_cast<unsigned char*>(tag.data()), u(message), quint64(message.size()), u(markKey));
    return tag;
}

QByteArray kdfSubkey(const QByteArray& vaultKey, quint64 number, const char* context)
{
    QByteArray key(32, Qt::Uninitialized);
    crypto_kdf_derive_from_key(
        reinterpret_cast<unsigned char*>(key.data()), 32, number, context, u(vaultKey));
    return key;
}

// The digest of a user's standard lines of a file, as stored, in file order.
QByteArray listDigest(const QByteArray& vaultKey, const char* file, const QList<QByteArray>& lines)
{
    const QByteArray key = kdfSubkey(vaultKey, 2, "TvList01");
    QByteArray message = QByteArray(file) + '\0';
    for (const QByteArray& line : lines)
        message += line + '\n';
    QByteArray digest(32, Qt::Uninitialized);
    crypto_generichash(
        reinterpret_cast<unsigned char*>(digest.data()), 32, u(message), quint64(message.size()), u(key), 32);
    return digest;
}

// The mark of a line of the second form: over the id and both digests.
QByteArray mark2(
    const QByteArray& vaultKey, const QString& id, const QByteArray& categories, const QByteArray& accounts)
{
    const QByteArray key = kdfSubkey(vaultKey, 1, "TvMark01");
    const QByteArray message = QByteArrayLiteral("unfinished") + '\0' + id.toUtf8() + categories + accounts;
    QByteArray tag(crypto_auth_BYTES, Qt::Uninitialized);
    crypto_auth(reinterpret_cast<unsigned char*>(tag.data()), u(message), quint64(message.size()), u(key));
    return tag;
}

QByteArray windows1252(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        // The test texts hold Latin-1 letters and the euro sign only.
        out += c == QChar(0x20AC) ? char(0x80) : char(c.unicode());
    }
    return out;
}

QByteArray ad(const char* file, const QString& owner)
{
    return QByteArray(file) + '\0' + owner.toUtf8();
}

// A protected record made by hand: owner, "~tvr1:", base64 of nonce || cipher text || tag.
QString handRecord(const QString& record, const char* file, const QByteArray& nonce = kNonce)
{
    const qsizetype end = record.indexOf(u'~');
    const QString owner = record.first(end);
    return owner + QStringLiteral("~tvr1:")
        + QString::fromLatin1(
            seal(kVaultKey, nonce, windows1252(record.sliced(end + 1)), ad(file, owner)).toBase64());
}

QByteArray ad2(const char* file, const QString& owner)
{
    return QByteArray("tvr2") + '\0' + ad(file, owner);
}

// The plain text of a tvr2 record: each field's UTF-8 length as four bytes, most significant first, then
// the bytes.
QByteArray fieldsPlain(const QStringList& fields)
{
    QByteArray plain;
    for (const QString& field : fields) {
        const QByteArray bytes = field.toUtf8();
        const quint32 n = quint32(bytes.size());
        plain += char(n >> 24);
        plain += char(n >> 16 & 0xFF);
        plain += char(n >> 8 & 0xFF);
        plain += char(n & 0xFF);
        plain += bytes;
    }
    return plain;
}

// The fields of a standard record after its owner.
QStringList fieldsAfterOwner(const QString& record)
{
    QStringList fields = record.split(u'~');
    return fields.mid(1, fields.size() - 2);
}

// The standard record a tvr2 plain text stands for, read here byte by byte; nullopt for a plain text
// that is not whole fields.
std::optional<QString> joinedPlain(const QString& owner, const QByteArray& plain)
{
    QString record = owner + u'~';
    qsizetype at = 0;
    while (at < plain.size()) {
        if (plain.size() - at < 4)
            return std::nullopt;
        const quint32 n = quint32(quint8(plain[at])) << 24 | quint32(quint8(plain[at + 1])) << 16
            | quint32(quint8(plain[at + 2])) << 8 | quint32(quint8(plain[at + 3]));
        at += 4;
        if (n > quint32(plain.size() - at))
            return std::nullopt;
        record += QString::fromUtf8(plain.mid(at, n)) + u'~';
        at += n;
    }
    return record;
}

// A tvr2 record made by hand from its plain text.
QString handRecord2(const QString& owner, const QByteArray& plain, const char* file,
    const char* tag = "tvr2:", const QByteArray& associated = {})
{
    return owner + u'~' + QLatin1String(tag)
        + QString::fromLatin1(
            seal(kVaultKey, kNonce, plain, associated.isNull() ? ad2(file, owner) : associated).toBase64());
}

// What a line the program wrote opens to by hand: the standard record of a tvr2 line.
std::optional<QString> openByHand(const QByteArray& key, const QString& line, const char* file)
{
    const qsizetype end = line.indexOf(u'~');
    const QString owner = line.first(end);
    if (!line.sliced(end + 1).startsWith(QLatin1String("tvr2:")))
        return std::nullopt;
    const std::optional<QByteArray> plain
        = open(key, QByteArray::fromBase64(line.sliced(end + 6).toLatin1()), ad2(file, owner));
    return plain ? joinedPlain(owner, *plain) : std::nullopt;
}

// A protected user line made by hand with the minimum Argon2id cost.
QString handUserLine(const QString& id, const QString& password, const QByteArray& markBytes = {})
{
    const quint64 passes = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    const quint64 memory = crypto_pwhash_argon2id_MEMLIMIT_MIN;
    const QByteArray wrapped
        = seal(wrappingKey(password, kSalt, passes, memory), kNonce, kVaultKey, id.toUtf8());
    return id + QStringLiteral("~tvu1:%1:%2:").arg(passes).arg(memory) + QString::fromLatin1(kSalt.toBase64())
        + u':' + QString::fromLatin1(wrapped.toBase64()) + u':' + QString::fromLatin1(markBytes.toBase64());
}

// The same in the second form, with the digests that go with a mark.
QString handUserLine2(const QString& id, const QString& password, const QByteArray& categories = {},
    const QByteArray& accounts = {}, const QByteArray& markBytes = {})
{
    const QString first = handUserLine(id, password, markBytes);
    const qsizetype markAt = first.lastIndexOf(u':') + 1;
    return QString(first.first(markAt)).replace(QStringLiteral("~tvu1:"), QStringLiteral("~tvu2:"))
        + QString::fromLatin1(categories.toBase64()) + u':' + QString::fromLatin1(accounts.toBase64()) + u':'
        + first.sliced(markAt);
}

// The record text under a file's outer hex form, line by line.
QStringList decrypted(const QString& path)
{
    QStringList texts;
    for (const QByteArray& line : readBytes(path).split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (!trimmed.isEmpty())
            texts << DecryptText(trimmed);
    }
    return texts;
}

const QString kOwner = QStringLiteral("Zoë");
const QString kPassword = QStringLiteral("Grüße €uro"); // its UTF-8 bytes differ from its Windows-1252 ones

} // namespace

class VaultFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void handMadeRecordOpens_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("file");
        QTest::addColumn<bool>("fields"); // whole fields, so that the program seals it as tvr2
        QTest::newRow("account") << QStringLiteral("Zoë~Bank~Card €~4~zo~p€ss~1/1/2024~1/1/2025~1/1/2024~~~")
                                 << int(DataFile::Accounts) << true;
        QTest::newRow("category") << QStringLiteral("Zoë~Café~") << int(DataFile::Categories) << true;
        QTest::newRow("short record") << QStringLiteral("Zoë~x") << int(DataFile::Accounts) << false;
        QTest::newRow("empty fields") << QStringLiteral("Zoë~~~~~~~~~~~") << int(DataFile::Accounts) << true;
        QTest::newRow("a field too many")
            << QStringLiteral("Zoë~Café~x~") << int(DataFile::Categories) << false;
        QTest::newRow("text after the last field")
            << QStringLiteral("Zoë~Café~x") << int(DataFile::Categories) << false;
    }

    void handMadeRecordOpens()
    {
        QFETCH(QString, record);
        QFETCH(int, file);
        QFETCH(bool, fields);
        const DataFile which = DataFile(file);
        const char* name = which == DataFile::Accounts ? "secured_db.enc" : "categories.enc";
        const QString line = handRecord(record, name);
        QVERIFY(IsProtectedText(line));
        QCOMPARE(OpenRecord(secret(kVaultKey), which, line), std::optional<QString>(record));

        // Bound to its file, its owner and its key.
        const DataFile other = which == DataFile::Accounts ? DataFile::Categories : DataFile::Accounts;
        QCOMPARE(OpenRecord(secret(kVaultKey), other, line), std::nullopt);
        QCOMPARE(OpenRecord(secret(kVaultKey), which, QStringLiteral("Zoe") + line.sliced(kOwner.size())),
            std::nullopt);
        QCOMPARE(OpenRecord(secret(filled(32, 1)), which, line), std::nullopt);

        // And the program's own seal opens by hand: whole fields as tvr2, a damaged line as tvr1, so that
        // it reads back as it was.
        const QString sealed = SealRecord(secret(kVaultKey), which, record);
        QCOMPARE(sealed.count(u'~'), 1);
        QCOMPARE(sealed.size(), SealedLength(which, record));
        QCOMPARE(OpenRecord(secret(kVaultKey), which, sealed), std::optional<QString>(record));
        const QByteArray payload = QByteArray::fromBase64(sealed.sliced(kOwner.size() + 6).toLatin1());
        if (fields) {
            QVERIFY(sealed.startsWith(kOwner + QStringLiteral("~tvr2:")));
            const QByteArray plain = fieldsPlain(fieldsAfterOwner(record));
            QCOMPARE(payload.size(), plain.size() + 24 + 16);
            QCOMPARE(open(kVaultKey, payload, ad2(name, kOwner)), std::optional<QByteArray>(plain));
            QCOMPARE(openByHand(kVaultKey, sealed, name), std::optional<QString>(record));
            QVERIFY(!open(kVaultKey, payload, ad(name, kOwner))); // not under tvr1's associated data
        } else {
            QVERIFY(sealed.startsWith(kOwner + QStringLiteral("~tvr1:")));
            QCOMPARE(payload.size(), windows1252(record.sliced(kOwner.size() + 1)).size() + 24 + 16);
            QCOMPARE(open(kVaultKey, payload, ad(name, kOwner)),
                std::optional<QByteArray>(windows1252(record.sliced(kOwner.size() + 1))));
        }
        QVERIFY(SealRecord(secret(kVaultKey), which, record) != sealed); // a fresh nonce each time
    }

    // tvr2 made by hand: the plain text is each field's UTF-8 length (four bytes, big-endian) and bytes,
    // under "tvr2", 0x00, the file name, 0x00, the owner. It opens to the "~"-joined standard text, by
    // the reader's byte path too.
    void handMadeTvr2Opens_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("file");
        QTest::newRow("account") << QStringLiteral(
            "Zoë~Bank~Card €~4~zo~p€ss~1/1/2024~1/1/2025~1/1/2024~u~n~")
                                 << int(DataFile::Accounts);
        QTest::newRow("category") << QStringLiteral("Zoë~Café~") << int(DataFile::Categories);
        QTest::newRow("empty fields") << QStringLiteral("Zoë~~~~~~~~~~~") << int(DataFile::Accounts);
        QTest::newRow("an undefined byte kept")
            << QStringLiteral("Zoë~\u0081\u009d~") << int(DataFile::Categories);
    }

    void handMadeTvr2Opens()
    {
        QFETCH(QString, record);
        QFETCH(int, file);
        const DataFile which = DataFile(file);
        const char* name = which == DataFile::Accounts ? "secured_db.enc" : "categories.enc";
        const QString line = handRecord2(kOwner, fieldsPlain(fieldsAfterOwner(record)), name);
        QVERIFY(IsSealedRecordText(line));
        QCOMPARE(OpenRecord(secret(kVaultKey), which, line), std::optional<QString>(record));
        const SecretBytes key = secret(kVaultKey);
        RecordOpener opener(key, which, kOwner);
        QString text = QStringLiteral("left from an earlier line, longer than any of these records");
        QCOMPARE(opener.openBytes(windows1252(line), &text), RecordOpener::Owned::Opened);
        QCOMPARE(text, record);
    }

    // The plain text's layout, pinned to bytes.
    void tvr2PlainKnownAnswer()
    {
        QCOMPARE(fieldsPlain({QStringLiteral("Café")}).toHex(), QByteArray("00000005436166c3a9"));
        QCOMPARE(fieldsPlain({QString(), QStringLiteral("€")}).toHex(), QByteArray("0000000000000003e282ac"));
    }

    // tvr2 lines that must not open, by OpenRecord nor by the reader's byte path; none may crash either.
    void tvr2Refusals_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("file");
        const int accounts = int(DataFile::Accounts), categories = int(DataFile::Categories);
        const QStringList ten {"Bank", "Card", "4", "zo", "pw", "1/1/2024", "1/1/2025", "1/1/2024", "", ""};
        const QByteArray category = fieldsPlain({QStringLiteral("Café")});
        QTest::newRow("nine fields") << handRecord2(kOwner, fieldsPlain(ten.mid(1)), "secured_db.enc")
                                     << accounts;
        QTest::newRow("eleven fields")
            << handRecord2(kOwner, fieldsPlain(ten + QStringList {""}), "secured_db.enc") << accounts;
        QTest::newRow("two category fields")
            << handRecord2(kOwner, fieldsPlain({"Café", ""}), "categories.enc") << categories;
        QTest::newRow("no field") << handRecord2(kOwner, {}, "categories.enc") << categories;
        QTest::newRow("a byte left over")
            << handRecord2(kOwner, category + 'x', "categories.enc") << categories;
        QTest::newRow("length cut short")
            << handRecord2(kOwner, QByteArray::fromHex("000000"), "categories.enc") << categories;
        QTest::newRow("length past the end")
            << handRecord2(kOwner, category.chopped(1), "categories.enc") << categories;
        QTest::newRow("length of 4 GiB less one")
            << handRecord2(kOwner, QByteArray::fromHex("ffffffff41"), "categories.enc") << categories;
        QTest::newRow("tvr1 associated data")
            << handRecord2(kOwner, category, "categories.enc", "tvr2:", ad("categories.enc", kOwner))
            << categories;
        QTest::newRow("tvr2 seal under the tvr1 tag")
            << handRecord2(kOwner, category, "categories.enc", "tvr1:") << categories;
        QTest::newRow("another file") << handRecord2(kOwner, category, "secured_db.enc") << categories;
        QTest::newRow("not UTF-8") << handRecord2(kOwner, QByteArray::fromHex("00000002c328"),
            "categories.enc") << categories;
        QTest::newRow("a surrogate in UTF-8")
            << handRecord2(kOwner, QByteArray::fromHex("00000003eda080"), "categories.enc") << categories;
        // Until the readers take fields as they are, a field they would split or could not store in
        // Windows-1252 is passed over and kept, not shown changed.
        QTest::newRow("a field holding ~")
            << handRecord2(kOwner, fieldsPlain({"a~b"}), "categories.enc") << categories;
        QTest::newRow("a character outside Windows-1252")
            << handRecord2(kOwner, fieldsPlain({QStringLiteral("Łódź")}), "categories.enc") << categories;
        QTest::newRow("a control character no byte stands for")
            << handRecord2(kOwner, fieldsPlain({QStringLiteral("a\u0080")}), "categories.enc") << categories;
    }

    void tvr2Refusals()
    {
        QFETCH(QString, line);
        QFETCH(int, file);
        QCOMPARE(OpenRecord(secret(kVaultKey), DataFile(file), line), std::nullopt);
        const SecretBytes key = secret(kVaultKey);
        RecordOpener opener(key, DataFile(file), kOwner);
        QString text;
        QCOMPARE(opener.openBytes(windows1252(line), &text), RecordOpener::Owned::Unopened);
    }

    // The length limit is checked on the line that will be written: SealedLength is SealRecord's length,
    // with fields counted in UTF-8 bytes.
    void sealedLengthIsExact_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("file");
        QTest::newRow("ASCII") << QStringLiteral("Zoë~Bank~") << int(DataFile::Categories);
        QTest::newRow("two-byte letters") << QStringLiteral("Zoë~ÀÉÎÕÜ~") << int(DataFile::Categories);
        QTest::newRow("three-byte Windows-1252")
            << QStringLiteral("Zoë~€‰™~€~~~~~~~~~") << int(DataFile::Accounts);
        QTest::newRow("emoji") << QStringLiteral("Zoë~\U0001F389~") << int(DataFile::Categories);
        QTest::newRow("lone surrogate")
            << QString(QStringLiteral("Zoë~x~")).insert(5, QChar(0xD800)) << int(DataFile::Categories);
        QTest::newRow("damaged") << QStringLiteral("Zoë~€~x") << int(DataFile::Categories);
        QTest::newRow("long notes") << QStringLiteral("Zoë~a~b~c~d~e~f~g~h~i~") + QString(9000, QChar(0xE9))
                + u'~' << int(DataFile::Accounts);
    }

    void sealedLengthIsExact()
    {
        QFETCH(QString, record);
        QFETCH(int, file);
        QCOMPARE(SealRecord(secret(kVaultKey), DataFile(file), record).size(),
            SealedLength(DataFile(file), record));
    }

    // Records that must not open, whatever their damage; none may crash the reader.
    void recordRefusals_data()
    {
        QTest::addColumn<QString>("line");
        const QString good = handRecord(QStringLiteral("Zoë~Banks~"), "categories.enc"); // padded: 46 bytes
        const qsizetype payload = kOwner.size() + 6;
        QString flipped = good;
        flipped[payload + 30] = flipped[payload + 30] == u'A' ? u'B' : u'A';
        QTest::newRow("flipped base64 character") << flipped;
        QTest::newRow("cut short by four") << good.chopped(4);
        QTest::newRow("cut inside the nonce") << good.first(payload + 8);
        QTest::newRow("padding dropped") << QString(good).remove(u'=');
        QTest::newRow("space inside") << QString(good).insert(payload + 4, u' ');
        QTest::newRow("second tilde") << good + u'~';
        QTest::newRow("no tag") << good.first(kOwner.size() + 1) + good.sliced(payload);
        QTest::newRow("user tag") << QString(good).replace(QStringLiteral("tvr1:"), QStringLiteral("tvu1:"));
        QTest::newRow("tvr1 seal under the tvr2 tag")
            << QString(good).replace(QStringLiteral("tvr1:"), QStringLiteral("tvr2:"));
        QTest::newRow("empty payload") << kOwner + QStringLiteral("~tvr1:");
        QTest::newRow("only owner") << kOwner + u'~';
        QTest::newRow("no owner") << good.sliced(kOwner.size());
        QTest::newRow("tag only, as short as can be")
            << kOwner + QStringLiteral("~tvr1:") + QString::fromLatin1(QByteArray(39, 'x').toBase64());
        QTest::newRow("nonce and tag, nothing sealed")
            << handRecord(QStringLiteral("Zoë~"), "categories.enc");
    }

    void recordRefusals()
    {
        QFETCH(QString, line);
        const std::optional<QString> opened = OpenRecord(secret(kVaultKey), DataFile::Categories, line);
        // Only a record sealed as it was, here the empty one, may open.
        if (opened)
            QCOMPARE(*opened, QStringLiteral("Zoë~"));
        QCOMPARE(ProtectedUserLine::parse(line).has_value(), false);
    }

    // Known answers, from an independent implementation: the digest of a file's standard lines and the
    // mark over both digests.
    void listDigestAndMarkKnownAnswers()
    {
        const QByteArray one = "00112233445566778899AABBCCDDEEFF", two = "FFEEDDCCBBAA99887766554433221100";
        ListDigest categories(secret(kVaultKey), DataFile::Categories);
        categories.add(one);
        const QByteArray dc = categories.finish();
        QCOMPARE(dc.toHex(), QByteArray("292617e30a2ea545a6d1f91f6cbde68d37f4c2a1383c035ee08dc732b31bfd95"));
        ListDigest accounts(secret(kVaultKey), DataFile::Accounts);
        accounts.add(one);
        accounts.add(two);
        const QByteArray da = accounts.finish();
        QCOMPARE(da.toHex(), QByteArray("d1be88861691704467b3fe659bc947ca15d93a891819683ae9f8a1f34c64ee95"));
        QCOMPARE(ListDigest(secret(kVaultKey), DataFile::Accounts).finish().toHex(),
            QByteArray("462b5fad007956066b07bcb708fbd17fab5d0f4fc649e2cab9625a235c267ede"));
        QCOMPARE(da, listDigest(kVaultKey, "secured_db.enc", {one, two}));

        ProtectedUserLine line = *ProtectedUserLine::parse(handUserLine2(kOwner, kPassword));
        line.setMark(secret(kVaultKey), {dc, da});
        QCOMPARE(line.mark.toHex(),
            QByteArray("002cd5348711c32e160aebda2a4b8c23e923bc0107f6ad00e05b006240c72d77"));
        QCOMPARE(
            line.text(), handUserLine2(kOwner, kPassword, dc, da, QByteArray::fromHex(line.mark.toHex())));
        QVERIFY(line.text().contains(QStringLiteral(
            ":KSYX4woupUWm0fkfbL3mjTf0wqE4PANe4I3HMrMb/ZU=:0b6IhhaRcERns/5lm8lHyhXZOokYGWg66fih80xk7pU=:")));
        QVERIFY(line.markValid(secret(kVaultKey)));
        // The mark covers both digests: either one swapped for another list's makes it count for nothing.
        ProtectedUserLine swapped = line;
        swapped.digests.accounts = ListDigest(secret(kVaultKey), DataFile::Accounts).finish();
        QVERIFY(!swapped.markValid(secret(kVaultKey)));
        swapped = line;
        std::swap(swapped.digests.categories, swapped.digests.accounts);
        QVERIFY(!swapped.markValid(secret(kVaultKey)));
    }

    // A user line and records written by hand open through the program's sign-in. A valid mark makes
    // the sign-in finish the protection: the standard records it takes in get sealed and the mark goes.
    // A mark of the second form takes in a file's standard lines only when they are the lines its
    // digest was made over; one of the first form takes none in.
    void handMadeUserLineSignsIn_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("slippedIn"); // a standard line appended after the mark was made
        QTest::addColumn<bool>("takenIn");
        QTest::newRow("finished") << 1 << false << false << false;
        QTest::newRow("finished, second form") << 2 << false << false << false;
        QTest::newRow("unfinished mark of the first form") << 1 << true << false << false;
        QTest::newRow("unfinished mark") << 2 << true << false << true;
        QTest::newRow("unfinished mark, a line slipped in") << 2 << true << true << false;
    }

    void handMadeUserLineSignsIn()
    {
        QFETCH(int, form);
        QFETCH(bool, marked);
        QFETCH(bool, slippedIn);
        QFETCH(bool, takenIn);
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        const QString account = QStringLiteral("Zoë~Bank~Card~4~zo~w~1/1/2024~1/1/2025~1/1/2024~~~");
        const QString standard = QStringLiteral("Zoë~Bank~Half way~5~zo~v~1/1/2024~1/1/2025~1/1/2024~~~");
        const QString slipped = QStringLiteral("Zoë~Bank~Slipped~6~zo~s~1/1/2024~1/1/2025~1/1/2024~~~");
        const QByteArray dc = listDigest(kVaultKey, "categories.enc", {});
        const QByteArray da = listDigest(kVaultKey, "secured_db.enc", {EncryptText(standard)});
        const QString userLine = form == 1
            ? handUserLine(kOwner, kPassword, marked ? mark(kVaultKey, kOwner) : QByteArray())
            : marked ? handUserLine2(kOwner, kPassword, dc, da, mark2(kVaultKey, kOwner, dc, da))
                     : handUserLine2(kOwner, kPassword);

        const std::optional<ProtectedUserLine> parsed = ProtectedUserLine::parse(userLine);
        QVERIFY(parsed);
        QCOMPARE(parsed->id, kOwner);
        QCOMPARE(parsed->params, MinimumKdfParams());
        QCOMPARE(parsed->salt, kSalt);
        QCOMPARE(parsed->text(), userLine);
        QVERIFY(parsed->unwrap(kPassword) == secret(kVaultKey));
        QVERIFY(parsed->unwrap(kPassword.chopped(1)).isNull());
        QCOMPARE(parsed->markValid(secret(kVaultKey)), marked);

        QStringList accounts {
            handRecord(account, "secured_db.enc"), standard, QStringLiteral("amy~Bank~A~~~~~~~~~")};
        if (slippedIn)
            accounts << slipped;
        QVERIFY(writeBytes(store.path(DataFile::Users), lines({QStringLiteral("amy~a~"), userLine})));
        QVERIFY(writeBytes(store.path(DataFile::Categories),
            lines({handRecord(QStringLiteral("Zoë~Bank~"), "categories.enc")})));
        QVERIFY(writeBytes(store.path(DataFile::Accounts), lines(accounts)));

        std::shared_ptr<OpenVault> vault;
        QVERIFY(!SignIn(store, kOwner, kPassword.chopped(1), &vault).succeeded());
        const Outcome in = SignIn(store, kOwner, kPassword, &vault);
        QVERIFY2(in.succeeded(), qPrintable(in.message.text));
        QVERIFY(vault && vault->key == secret(kVaultKey) && vault->finished);

        QStringList seen;
        const StoreResult read
            = StoreWithVault(store, vault).ReadRecords(DataFile::Accounts, [&](const Record& r) {
                  seen << r.text;
              });
        const QStringList texts = decrypted(store.path(DataFile::Accounts));
        const int passedOver = slippedIn ? 2 : 1;
        if (takenIn) {
            // Taken in and sealed with the same key; the line now has no mark.
            QCOMPARE(seen, QStringList({account, standard, QStringLiteral("amy~Bank~A~~~~~~~~~")}));
            QCOMPARE(read.unopened, 0);
            QCOMPARE(openByHand(kVaultKey, texts[1], "secured_db.enc"), std::optional<QString>(standard));
            QVERIFY(in.message.text.contains(QStringLiteral("1 record in the standard form was taken in")));
            QVERIFY(in.message.text.contains(QStringLiteral("0 lines under your user id were passed over")));
        } else {
            // A finished vault does not take a standard record as its own, nor does a change finished
            // from a mark that does not vouch for it: it stays as it is, and is counted.
            QStringList expected {account, kOwner + u'~', QStringLiteral("amy~Bank~A~~~~~~~~~")};
            if (slippedIn)
                expected << kOwner + u'~';
            QCOMPARE(seen, expected);
            QCOMPARE(read.unopened, passedOver);
            QCOMPARE(texts.mid(1), accounts.mid(1));
            if (marked) {
                QVERIFY2(
                    in.message.text.contains(QStringLiteral("0 records in the standard form were taken in")),
                    qPrintable(in.message.text));
                QVERIFY2(
                    in.message.text.contains(passedOver == 1
                            ? QStringLiteral("1 line under your user id was passed over")
                            : QStringLiteral("%1 lines under your user id were passed over").arg(passedOver)),
                    qPrintable(in.message.text));
                QVERIFY(in.message.text.contains(QStringLiteral("Remove Protection")));
            }
        }
        QCOMPARE(in.message.isEmpty(), !marked);
        if (marked) {
            QVERIFY(in.message.text.contains(QStringLiteral("your vault is protected")));
            // Finished: the line is of the second form, without digests or mark.
            const QString finished = decrypted(store.path(DataFile::Users)).value(1);
            QVERIFY(finished.startsWith(kOwner + QStringLiteral("~tvu2:")));
            QVERIFY(finished.endsWith(QStringLiteral(":::")));
        }
    }

    // What the program writes opens by hand: the user line with Argon2id and the wrap, each record
    // with the vault key and its file and owner; and every line is the fixed-key hex line of its text.
    void programLinesOpenByHand()
    {
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        QVERIFY(RegisterUser(store, kOwner, kPassword, kPassword, true).succeeded());
        std::shared_ptr<OpenVault> vault;
        QVERIFY(SignIn(store, kOwner, kPassword, &vault).succeeded());
        const QString account
            = QStringLiteral("Zoë~Office~Mail €~1~zo~x~1/1/2024~1/1/2025~1/1/2024~http://z~n~");
        QVERIFY(StoreWithVault(store, vault).AppendRecord(DataFile::Accounts, account).ok());

        const QStringList users = decrypted(store.path(DataFile::Users));
        QCOMPARE(users.size(), 1);
        QVERIFY(users[0].startsWith(kOwner + QStringLiteral("~tvu2:")));
        const QStringList parts = users[0].sliced(kOwner.size() + 6).split(u':');
        QCOMPARE(parts.size(), 7);
        QCOMPARE(parts[0], QString::number(crypto_pwhash_argon2id_OPSLIMIT_MIN));
        QCOMPARE(parts[1], QString::number(crypto_pwhash_argon2id_MEMLIMIT_MIN));
        QCOMPARE(parts.mid(4), QStringList({{}, {}, {}})); // finished: no digests, no mark
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        QCOMPARE(salt.size(), 16);
        const QByteArray wrapped = QByteArray::fromBase64(parts[3].toLatin1());
        QCOMPARE(wrapped.size(), 72);
        const std::optional<QByteArray> key
            = open(wrappingKey(kPassword, salt, parts[0].toULongLong(), parts[1].toULongLong()), wrapped,
                kOwner.toUtf8());
        QVERIFY(key);
        QVERIFY(secret(*key) == vault->key);

        QStringList categories;
        for (const QString& text : decrypted(store.path(DataFile::Categories))) {
            QVERIFY2(text.startsWith(kOwner + QStringLiteral("~tvr2:")) && text.count(u'~') == 1,
                qPrintable(text));
            const std::optional<QString> opened = openByHand(*key, text, "categories.enc");
            QVERIFY(opened);
            categories << *opened;
        }
        QStringList expected;
        for (const QString& name : DefaultCategories())
            expected << JoinFields({kOwner, name});
        QCOMPARE(categories, expected);

        const QStringList accounts = decrypted(store.path(DataFile::Accounts));
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(openByHand(*key, accounts[0], "secured_db.enc"), std::optional<QString>(account));
        // Not under the category file's associated data.
        QVERIFY(!openByHand(*key, accounts[0], "categories.enc"));

        // The digests and the mark the program sets are the ones described.
        const QByteArray dc = listDigest(*key, "categories.enc", {});
        const QByteArray da = listDigest(*key, "secured_db.enc", {});
        ProtectedUserLine line = *ProtectedUserLine::parse(users[0]);
        line.setMark(vault->key, {dc, da});
        QCOMPARE(line.mark, mark2(*key, kOwner, dc, da));
        QCOMPARE(line.begun(vault->key)->categories, dc);
        // A mark of the first form proves no list of lines: a reader takes in only what no line gives.
        ProtectedUserLine first
            = *ProtectedUserLine::parse(handUserLine(kOwner, kPassword, mark(*key, kOwner)));
        QCOMPARE(first.begun(vault->key)->accounts, da);
    }

    // Lines whose cost or sizes are out of bounds are refused before any key derivation is run, and a
    // password never matches a protected line as if it were standard.
    void userLineRefusals_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("parses");
        const QString good = handUserLine(kOwner, kPassword);
        const QString min = QStringLiteral("tvu1:%1:%2:")
                                .arg(crypto_pwhash_argon2id_OPSLIMIT_MIN)
                                .arg(crypto_pwhash_argon2id_MEMLIMIT_MIN);
        const auto with = [&](const QString& cost) { return QString(good).replace(min, cost); };
        QTest::newRow("as made") << good << true;
        QTest::newRow("65 passes") << with(QStringLiteral("tvu1:65:8192:")) << true;
        QTest::newRow("0 passes") << with(QStringLiteral("tvu1:0:8192:")) << true;
        QTest::newRow("memory 256 MiB + 1") << with(QStringLiteral("tvu1:1:268435457:")) << true;
        QTest::newRow("memory 8191") << with(QStringLiteral("tvu1:1:8191:")) << true;
        QTest::newRow("64 passes, 256 MiB") << with(QStringLiteral("tvu1:64:268435456:")) << true;
        QTest::newRow("21 passes, 256 MiB") << with(QStringLiteral("tvu1:21:268435456:")) << true;
        QTest::newRow("memory of 19 digits") << with(QStringLiteral("tvu1:1:9999999999999999999:")) << true;
        QTest::newRow("memory 20 digits") << with(QStringLiteral("tvu1:1:99999999999999999999:")) << false;
        QTest::newRow("leading zero") << with(QStringLiteral("tvu1:01:8192:")) << false;
        QTest::newRow("sign") << with(QStringLiteral("tvu1:+1:8192:")) << false;
        QTest::newRow("salt of 15") << QString(good).replace(
            QString::fromLatin1(kSalt.toBase64()), QString::fromLatin1(kSalt.first(15).toBase64()))
                                    << false;
        QTest::newRow("mark of 31") << good + QString::fromLatin1(QByteArray(31, 'm').toBase64()) << false;
        QTest::newRow("four parts") << good.chopped(1) << false;
        QTest::newRow("six parts") << good + u':' << false;
        const QByteArray digest(32, 'd');
        QTest::newRow("second form") << handUserLine2(kOwner, kPassword) << true;
        QTest::newRow("second form, marked")
            << handUserLine2(kOwner, kPassword, digest, digest, QByteArray(32, 'm')) << true;
        QTest::newRow("second form, mark without digests")
            << handUserLine2(kOwner, kPassword, {}, {}, QByteArray(32, 'm')) << false;
        QTest::newRow("second form, digests without mark")
            << handUserLine2(kOwner, kPassword, digest, digest) << false;
        QTest::newRow("second form, digest of 31")
            << handUserLine2(kOwner, kPassword, digest, digest.first(31), QByteArray(32, 'm')) << false;
        QTest::newRow("second form, one digest")
            << handUserLine2(kOwner, kPassword, digest, {}, QByteArray(32, 'm')) << false;
        QTest::newRow("second form in five parts")
            << QString(good).replace(QStringLiteral("~tvu1:"), QStringLiteral("~tvu2:")) << false;
        QTest::newRow("first form in seven parts")
            << QString(handUserLine2(kOwner, kPassword))
                   .replace(QStringLiteral("~tvu2:"), QStringLiteral("~tvu1:"))
            << false;
        QTest::newRow("standard") << kOwner + u'~' + kPassword + u'~' << false;
    }

    void userLineRefusals()
    {
        QFETCH(QString, line);
        QFETCH(bool, parses);
        const std::optional<ProtectedUserLine> parsed = ProtectedUserLine::parse(line);
        QCOMPARE(parsed.has_value(), parses);
        const bool asMade = QByteArrayView(QTest::currentDataTag()) == "as made"
            || QByteArrayView(QTest::currentDataTag()).startsWith("second form");
        if (parsed)
            QCOMPARE(parsed->unwrap(kPassword).isNull(), !asMade);

        QTemporaryDir dir;
        const DataStore store(dir.path());
        QVERIFY(writeBytes(store.path(DataFile::Users), lines({line})));
        if (parsed) {
            QCOMPARE(SignIn(store, kOwner, kPassword).succeeded(), asMade);
            // The whole payload typed as a password matches nothing.
            QVERIFY(!SignIn(store, kOwner, line.sliced(kOwner.size() + 1)).succeeded());
        }
    }

    // Each bound alone, and passes times memory at most four times the default's (20 passes, 64 MiB).
    void kdfCostBounds_data()
    {
        QTest::addColumn<quint64>("passes");
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<bool>("allowed");
        const quint64 mib = quint64(1) << 20;
        QTest::newRow("the default") << quint64(20) << 64 * mib << true;
        QTest::newRow("the cheapest") << quint64(1) << quint64(8192) << true;
        QTest::newRow("4 times by memory") << quint64(20) << 256 * mib << true;
        QTest::newRow("4 times by passes and memory") << quint64(64) << 80 * mib << true;
        QTest::newRow("a byte over 4 times") << quint64(64) << 80 * mib + 1 << false;
        QTest::newRow("a pass over 4 times") << quint64(21) << 256 * mib << false;
        QTest::newRow("both at their bounds") << quint64(64) << 256 * mib << false;
        QTest::newRow("most passes, least memory") << quint64(64) << quint64(8192) << true;
        QTest::newRow("most memory, one pass") << quint64(1) << 256 * mib << true;
        QTest::newRow("65 passes") << quint64(65) << quint64(8192) << false;
        QTest::newRow("memory 256 MiB + 1") << quint64(1) << 256 * mib + 1 << false;
        QTest::newRow("no pass") << quint64(0) << quint64(8192) << false;
        QTest::newRow("memory 8191") << quint64(1) << quint64(8191) << false;
        QTest::newRow("a product that wraps to 0") << (quint64(1) << 40) << (quint64(1) << 24) << false;
    }

    void kdfCostBounds()
    {
        QFETCH(quint64, passes);
        QFETCH(quint64, memory);
        QFETCH(bool, allowed);
        const KdfParams params {passes, memory};
        QCOMPARE(KdfParamsAllowed(params), allowed);
        if (allowed)
            return;
        // Refused at once: a derivation at such a cost would take several seconds.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(DeriveWrappingKey("password", kSalt, params).isNull());
        ProtectedUserLine line;
        line.id = kOwner;
        line.params = params;
        line.salt = kSalt;
        line.wrappedKey = QByteArray(qsizetype(kNonceBytes + kVaultKeyBytes + kTagBytes), 'w');
        QVERIFY(line.unwrap(kPassword).isNull());
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    // A wrong password gets today's messages, and changes nothing.
    void wrongPassword()
    {
        QTemporaryDir dir;
        DataStore store(dir.path());
        store.setKdfParams(MinimumKdfParams());
        QVERIFY(RegisterUser(store, QStringLiteral("amy"), QStringLiteral("pw"), QStringLiteral("pw"))
                    .succeeded());
        QVERIFY(RegisterUser(store, kOwner, kPassword, kPassword, true).succeeded());
        const auto before = snapshot(dir.path());
        const QString wrong = QStringLiteral("Grüße €ur");

        const Outcome standard = SignIn(store, QStringLiteral("amy"), QStringLiteral("px"));
        const Outcome in = SignIn(store, kOwner, wrong);
        QVERIFY(!in.succeeded());
        QCOMPARE(in.message.title, standard.message.title);
        QCOMPARE(in.message.text, standard.message.text);
        QCOMPARE(in.focus, standard.focus);

        const Outcome del = CheckDeleteUser(store, kOwner, wrong, wrong);
        QCOMPARE(del.message.text,
            CheckDeleteUser(store, QStringLiteral("amy"), QStringLiteral("px"), QStringLiteral("px"))
                .message.text);
        QVERIFY(!del.succeeded());
        const Outcome change = ChangePassword(store, kOwner, wrong, QStringLiteral("n"), QStringLiteral("n"));
        QVERIFY(!change.succeeded());
        QCOMPARE(change.message.text,
            ChangePassword(
                store, QStringLiteral("amy"), QStringLiteral("px"), QStringLiteral("n"), QStringLiteral("n"))
                .message.text);
        QVERIFY(!ProtectVault(store, {kOwner, wrong, {}, {}}, nullptr).succeeded());
        QVERIFY(!RemoveProtection(store, kOwner, wrong).succeeded());
        // Another user's right password does not open this vault.
        QVERIFY(!SignIn(store, kOwner, QStringLiteral("pw")).succeeded());
        QCOMPARE(snapshot(dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(VaultFormatTest)
#include "tst_vaultformat.moc"
