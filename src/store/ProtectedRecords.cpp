/*
 * Seals and opens the records of a protected vault with its key, and reads and writes the
 * protected user line that holds that key. A sealed line keeps its owner in clear before "~",
 * followed by a tag and the base64 of the seal. The seal is either the Windows-1252 bytes of the
 * rest of the line (the first form) or length-prefixed UTF-8 fields (the fields form). Associated
 * data ties each seal to its file and owner. RecordOpener opens lines of one owner straight from
 * file bytes, reusing its buffers between lines. The user line wraps the vault key under a
 * password-derived key and carries a mark, keyed on the vault key, over the id and keyed digests
 * of the category and account lists.
 */
#include "store/ProtectedRecords.h"

#include "cipher/Win1252.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <sodium.h>

#include <array>
#include <cstring>

namespace {

// Used with subkey ids 1 and 2, these give the mark key and the list-digest key, two keys distinct
// from each other and from the vault key.
constexpr char kMarkContext[] = "TvMark01"; // crypto_kdf contexts: eight bytes
constexpr char kListContext[] = "TvList01";

qsizetype base64Length(qsizetype bytes)
{
    // Padded base64 length: 5 bytes give (5 + 2) / 3 * 4 = 8 characters, the size SealedLength
    // must predict exactly.
    return (bytes + 2) / 3 * 4;
}

QString base64(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}

// The value of each base64 digit; -1 for any other character below 128.
constexpr std::array<signed char, 128> kBase64Digits = [] {
    // Filled at compile time; every entry starts at -1 so only the 64 alphabet characters get a
    // digit.
    std::array<signed char, 128> digits {};
    for (signed char& d : digits)
        d = -1;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        digits[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return digits;
}();

int base64Digit(unsigned c)
{
    // Characters at or above 128 are never digits, which also keeps the table index in range.
    return c < 128 ? kBase64Digits[c] : -1;
}

// Strict standard base64 with padding into *bytes: exactly the texts that encoding some byte string
// gives (no other alphabet, no stray padding, no unused bits set), and no copies on the way.
template<typename Char>
bool decodeBase64Into(const Char* in, qsizetype n, QByteArray* bytes)
{
    // Only whole groups of four read as standard base64.
    if (n % 4 != 0)
        return false;
    // n is a non-zero multiple of four here whenever n - 2 is read. An "=" anywhere but the last
    // two places fails later, because its digit is -1.
    const qsizetype padding = n == 0 ? 0 : in[n - 1] == Char('=') ? (in[n - 2] == Char('=') ? 2 : 1) : 0;
    // The output is sized before any digit is checked and filled in place. For "QQ==", n is 4 and
    // padding is 2, so the size is 4 / 4 * 3 - 2 = 1 byte.
    bytes->resize(n / 4 * 3 - padding);
    auto* out = reinterpret_cast<unsigned char*>(bytes->data());
    const qsizetype whole = padding ? n - 4 : n;
    for (qsizetype i = 0; i < whole; i += 4) {
        const int a = base64Digit(in[i]), b = base64Digit(in[i + 1]), c = base64Digit(in[i + 2]),
                  d = base64Digit(in[i + 3]);
        // Or-ing the digits is negative exactly when one of them is -1.
        if ((a | b | c | d) < 0)
            return false;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        *out++ = static_cast<unsigned char>(v >> 16);
        *out++ = static_cast<unsigned char>(v >> 8);
        *out++ = static_cast<unsigned char>(v);
    }
    if (!padding)
        return true;
    // In a padded group, a and b are always real digits; for "QQ==", both are 16.
    const int a = base64Digit(in[whole]), b = base64Digit(in[whole + 1]);
    if ((a | b) < 0)
        return false;
    if (padding == 2) {
        // Two digits carry 12 bits but only 8 are used, so the low four bits of b must be zero.
        // For "QQ==", b is 16, and the byte is 16 << 2 | 16 >> 4 = 65.
        if (b & 0x0F)
            return false; // trailing bits: not what encoding gives
        *out = static_cast<unsigned char>(a << 2 | b >> 4);
        return true;
    }
    const int c = base64Digit(in[whole + 2]);
    // Three digits carry 18 bits and two bytes use 16, so the low two bits of c must be zero.
    if (c < 0 || (c & 0x03))
        return false;
    const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6;
    *out++ = static_cast<unsigned char>(v >> 16);
    *out = static_cast<unsigned char>(v >> 8);
    return true;
}

bool decodeBase64Into(QStringView text, QByteArray* bytes)
{
    return decodeBase64Into(text.utf16(), text.size(), bytes);
}

// The same over Windows-1252 bytes: every byte of the alphabet is the character it stands for.
bool decodeBase64Into(QByteArrayView text, QByteArray* bytes)
{
    // Read as unsigned so a byte above 127 maps to -1 rather than a negative index.
    return decodeBase64Into(reinterpret_cast<const unsigned char*>(text.data()), text.size(), bytes);
}

// The same, as a new byte string; nullopt for anything else.
std::optional<QByteArray> fromBase64(QStringView text)
{
    QByteArray bytes;
    if (!decodeBase64Into(text, &bytes))
        return std::nullopt;
    return bytes;
}

// Both forms' tags have this length, so payload.sliced(kTagChars) reaches the base64 of either.
constexpr qsizetype kTagChars = qsizetype(sizeof(kRecordTag) - 1);
static_assert(sizeof(kRecordTag) == sizeof(kFirstRecordTag));
// What a seal adds to its plain bytes: SealedLength adds it before encoding, and openSealed takes
// it off to size the plain text.
constexpr qsizetype kSealBytes = qsizetype(kNonceBytes + kTagBytes);
constexpr qsizetype kLengthBytes = 4; // a tvr2 field's length, big-endian

// Which form a payload's tag names.
enum class RecordForm { None, First, Fields };

template<typename Text, typename Tag>
RecordForm recordForm(Text payload)
{
    if (payload.startsWith(Tag(kRecordTag)))
        return RecordForm::Fields;
    return payload.startsWith(Tag(kFirstRecordTag)) ? RecordForm::First : RecordForm::None;
}

// The UTF-8 bytes QStringEncoder gives for text: a lone surrogate becomes U+FFFD's three.
qsizetype utf8Length(QStringView text)
{
    // Counts without encoding so that SealedLength stays exact. "é" counts 2, "€" 3, a surrogate
    // pair 4, and a lone surrogate 3.
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

// The fields of standard text after the owner's "~" when it is exactly count fields, each ended by "~";
// empty for anything else.
QList<QStringView> exactFields(QStringView rest, int count)
{
    QList<QStringView> fields = SplitFields(rest, count);
    // The last field must end one character before the end of rest, so rest must end with that
    // field's "~" and hold nothing after it; "a~b~" passes for two fields but "a~b~c" does not.
    if (fields.isEmpty() || fields.last().data() + fields.last().size() + 1 != rest.data() + rest.size())
        return {};
    return fields;
}

using PlainFields = QVarLengthArray<QByteArrayView, kAccountFields>;

// The fields of a tvr2 plain text: exactly count of them, each its length and bytes, nothing more; false
// for anything else. Their bytes are looked at as they are decoded.
bool plainFields(QByteArrayView plain, int count, PlainFields* fields)
{
    fields->clear();
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        // Each field needs four length bytes ahead of it.
        if (plain.size() - at < kLengthBytes)
            return false;
        const quint32 length = qFromBigEndian<quint32>(plain.data() + at);
        at += kLengthBytes;
        // Compared in 64 bits so a huge length cannot wrap when added to the offset.
        if (length > quint64(plain.size() - at))
            return false;
        fields->append(plain.sliced(at, qsizetype(length)));
        at += qsizetype(length);
    }
    // Trailing bytes fail. With count 2, the bytes 00000001 'a' 00000000 give "a" and "", and end
    // exactly at size 9.
    return at == plain.size();
}

// "owner~" then each field followed by "~" into *text, which keeps its storage when it is not shared.
// False for a field that is not UTF-8, or that holds "~" or a character outside Windows-1252: every
// reader and writer of the opened text still splits it at "~" and takes it as Windows-1252.
bool joinFields(QStringView ownerStart, const PlainFields& fields, QStringDecoder& utf8, QString* text)
{
    // An upper bound: owner, then every field byte as one unit plus its "~". Later resize trims it
    // to what was written.
    qsizetype most = ownerStart.size();
    for (const QByteArrayView field : fields)
        most += field.size() + 1; // UTF-8 never takes fewer bytes than UTF-16 units
    text->resize(most);
    QChar* out = text->data();
    std::memcpy(out, ownerStart.data(), std::size_t(ownerStart.size()) * sizeof(QChar));
    out += ownerStart.size();
    for (const QByteArrayView field : fields) {
        // Most text is ASCII: widened as it is checked; the decoder only for the rest of a field.
        const auto* in = reinterpret_cast<const unsigned char*>(field.data());
        qsizetype i = 0;
        for (; i < field.size() && in[i] < 0x80; ++i) {
            // A "~" inside a field would split it into two when the opened text is read again.
            if (in[i] == kFieldEnd)
                return false;
            out[i] = QChar(in[i]);
        }
        out += i;
        if (i < field.size()) {
            const QByteArrayView rest = field.sliced(i);
            // The non-ASCII rest is checked before the decoder writes it after the ASCII part.
            if (rest.contains(char(kFieldEnd)) || !rest.isValidUtf8())
                return false;
            QChar* const start = out;
            out = utf8.appendToBuffer(out, rest);
            for (const QChar* c = start; c != out; ++c) {
                // Each decoded non-ASCII character must have a Windows-1252 byte; ASCII always has
                // one.
                if (c->unicode() >= 0x80 && Win1252::byteFor(*c) < 0)
                    return false;
            }
        }
        *out++ = QChar(kFieldEnd);
    }
    // Trims the bound to the characters actually written.
    text->resize(out - text->constData());
    return true;
}

QStringDecoder fieldDecoder()
{
    // Stateless: each field on its own; a leading U+FEFF is a character of the field, kept.
    return QStringDecoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

std::optional<quint64> number(QStringView text)
{
    // Accepts only plain decimal up to 19 digits, which always fits in 64 bits, with no leading
    // zero. Each value then has one text, the one QString::number writes.
    if (text.isEmpty() || text.size() > 19 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    return value;
}

QByteArray markMessage(QStringView id)
{
    // The NUL keeps the fixed label apart from the id.
    return QByteArrayLiteral("unfinished") + '\0' + id.toUtf8();
}

QByteArray markMessage(QStringView id, const ListDigests& lists)
{
    // The form 2 mark also covers both list digests, so changing either list invalidates it.
    return markMessage(id) + lists.categories + lists.accounts;
}

SecretBytes markKey(const SecretBytes& vaultKey)
{
    return DeriveSubkey(vaultKey, 1, kMarkContext, crypto_auth_KEYBYTES);
}

std::optional<QByteArray> optionalBase64(QStringView text)
{
    // An empty field is the empty byte string (no mark or digests); any other text must be strict
    // base64.
    return text.isEmpty() ? std::optional<QByteArray>(QByteArray()) : fromBase64(text);
}

} // namespace

bool IsProtectedText(QStringView record)
{
    // True when the record has exactly one "~" and something follows it: "u~x" is protected, while
    // "u~" and "u~a~" are not.
    const qsizetype end = record.indexOf(kFieldEnd);
    return end >= 0 && end + 1 < record.size() && record.indexOf(kFieldEnd, end + 1) < 0;
}

bool IsSealedRecordText(QStringView record)
{
    return IsProtectedText(record)
        && recordForm<QStringView, QLatin1String>(record.sliced(record.indexOf(kFieldEnd) + 1))
        != RecordForm::None;
}

QByteArray RecordAssociatedData(DataFile file, QStringView owner)
{
    // The file name and owner, separated by NUL: a sealed line moved to another file or owner no
    // longer opens.
    return FileName(file).toLatin1() + '\0' + owner.toUtf8();
}

QByteArray RecordAssociatedData2(DataFile file, QStringView owner)
{
    // The fields form adds its tag, minus the last character, in front. A fields-form seal
    // therefore never opens as the first form, nor the reverse.
    return QByteArray(kRecordTag, kTagChars - 1) + '\0' + RecordAssociatedData(file, owner);
}

int SealedFieldCount(DataFile file)
{
    // The owner field stays in clear, so one field fewer is sealed.
    return (file == DataFile::Accounts ? kAccountFields : kCategoryFields) - 1;
}

QString SealRecord(const SecretBytes& vaultKey, DataFile file, QStringView record)
{
    // Expects the record to hold a "~"; the owner is everything before the first one.
    const qsizetype end = record.indexOf(kFieldEnd);
    const QStringView owner = record.first(end);
    const QStringView rest = record.sliced(end + 1);
    const QList<QStringView> fields = exactFields(rest, SealedFieldCount(file));
    QByteArray plain;
    QByteArray sealed;
    // A rest that is not exactly the expected fields is sealed whole as Windows-1252 bytes in the
    // first form; otherwise each field is sealed as length-prefixed UTF-8.
    if (fields.isEmpty()) {
        plain = Win1252::encode(rest);
        sealed = SealBytes(vaultKey, plain, RecordAssociatedData(file, owner));
    } else {
        qsizetype most = 0;
        for (const QStringView field : fields)
            most += kLengthBytes + 3 * field.size();
        plain.resize(most);
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        char* out = plain.data();
        for (const QStringView field : fields) {
            char* const length = out;
            out = utf8.appendToBuffer(out + kLengthBytes, field);
            // The four length bytes are reserved first and filled once the field's encoded size is
            // known.
            qToBigEndian<quint32>(quint32(out - length - kLengthBytes), length);
        }
        plain.resize(out - plain.constData());
        sealed = SealBytes(vaultKey, plain, RecordAssociatedData2(file, owner));
    }
    // The plain bytes are wiped as soon as the seal exists.
    WipeBytes(plain);
    QString text;
    // SealedLength gives the exact final size, so the text is built without reallocating.
    text.reserve(SealedLength(file, record));
    text += owner;
    text += kFieldEnd;
    text += QLatin1String(fields.isEmpty() ? kFirstRecordTag : kRecordTag);
    text += QLatin1String(sealed.toBase64());
    return text;
}

qsizetype SealedLength(DataFile file, QStringView record)
{
    const qsizetype end = record.indexOf(kFieldEnd);
    const QStringView rest = record.sliced(end + 1);
    const QList<QStringView> fields = exactFields(rest, SealedFieldCount(file));
    // The first form encodes one byte per character; the fields form uses four length bytes plus
    // each field's UTF-8 size, just as SealRecord builds it.
    qsizetype plain = fields.isEmpty() ? rest.size() : 0; // tvr1: one byte a character
    for (const QStringView field : fields)
        plain += kLengthBytes + utf8Length(field);
    // Owner, "~", tag, then the base64 of the plain bytes plus the seal overhead.
    return end + 1 + kTagChars + base64Length(plain + kSealBytes);
}

std::optional<QString> OpenRecord(const SecretBytes& vaultKey, DataFile file, QStringView record)
{
    if (!IsProtectedText(record))
        return std::nullopt;
    const qsizetype end = record.indexOf(kFieldEnd);
    const QStringView owner = record.first(end);
    const QStringView payload = record.sliced(end + 1);
    const RecordForm form = recordForm<QStringView, QLatin1String>(payload);
    // A payload with neither tag is not a sealed record.
    if (form == RecordForm::None)
        return std::nullopt;
    const std::optional<QByteArray> sealed = fromBase64(payload.sliced(kTagChars));
    if (!sealed)
        return std::nullopt;
    QByteArray plain;
    const bool fields = form == RecordForm::Fields;
    // The form picks the associated data, so a tag swapped on a stored line makes opening fail.
    if (!OpenBytes(vaultKey, *sealed,
            fields ? RecordAssociatedData2(file, owner) : RecordAssociatedData(file, owner), &plain))
        return std::nullopt;
    QString text;
    if (fields) {
        PlainFields parts;
        QStringDecoder utf8 = fieldDecoder();
        // The fields are joined back into "owner~f1~f2~...~"; a malformed field list or a field
        // that the text form cannot carry makes the whole record fail.
        const bool whole = plainFields(plain, SealedFieldCount(file), &parts)
            && joinFields(record.first(end + 1), parts, utf8, &text);
        WipeBytes(plain);
        if (!whole)
            return std::nullopt;
        return text;
    }
    text.reserve(owner.size() + 1 + plain.size());
    text += owner;
    text += kFieldEnd;
    // The first form restores the rest from its Windows-1252 bytes after the owner and "~".
    text += Win1252::decode(plain);
    WipeBytes(plain);
    return text;
}

RecordOpener::RecordOpener(const SecretBytes& vaultKey, DataFile file, const QString& owner)
    : m_key(vaultKey)
    , m_associated(RecordAssociatedData(file, owner))
    , m_associated2(RecordAssociatedData2(file, owner))
    , m_fields(SealedFieldCount(file))
    , m_ownerStart(owner + kFieldEnd)
    , m_utf8(fieldDecoder())
{
    // Every character of a line's text stands for one byte, so an owner with a character that no byte
    // stands for starts no line; nor does one that cannot own records.
    if (!CanOwnRecords(owner))
        return;
    // Every owner character must have a Windows-1252 byte. Otherwise the constructor returns
    // before m_prefix is set, and openBytes takes a line as this owner's only when m_prefix is not
    // negative.
    for (const QChar c : owner) {
        if (Win1252::byteFor(c) < 0)
            return;
    }
    // The buffer starts with the owner's stored bytes and "~". Opened plain bytes are written
    // right after this prefix, so a first-form line decodes to its full text in one pass.
    m_plain = Win1252::encode(owner) + char(kFieldEnd);
    m_prefix = m_plain.size();
}

RecordOpener::~RecordOpener()
{
    // The buffer keeps the space where plain bytes were opened across lines, so it is wiped before
    // release.
    WipeBytes(m_plain);
}

RecordOpener::Owned RecordOpener::openBytes(QByteArrayView record, QString* text)
{
    // Other: the line does not start with this owner's bytes and "~".
    if (m_prefix < 0 || !record.startsWith(QByteArrayView(m_plain).first(m_prefix)))
        return Owned::Other;
    const QByteArrayView payload = record.sliced(m_prefix);
    // Standard: nothing follows the owner, or a further "~" does, as in unsealed record text.
    if (payload.isEmpty() || payload.contains(char(kFieldEnd)))
        return Owned::Standard;
    const RecordForm form = recordForm<QByteArrayView, QByteArrayView>(payload);
    // Opened only when a tag, strict base64 and the seal all hold; any other line of this owner is
    // Unopened. m_sealed is reused for every line.
    return form != RecordForm::None && decodeBase64Into(payload.sliced(kTagChars), &m_sealed)
            && openSealed(form == RecordForm::Fields, text)
        ? Owned::Opened
        : Owned::Unopened;
}

bool RecordOpener::openSealed(bool fields, QString* text)
{
    // Shorter than the seal overhead cannot be a seal.
    if (m_sealed.size() < kSealBytes)
        return false;
    const qsizetype length = m_prefix + m_sealed.size() - kSealBytes;
    // The buffer only grows, so a run of lines reuses one allocation.
    if (m_plain.size() < length)
        m_plain.resize(length);
    auto* plain = reinterpret_cast<unsigned char*>(m_plain.data()) + m_prefix;
    // The seal opens directly into the buffer after the owner prefix.
    if (!OpenInto(m_key, m_sealed, fields ? m_associated2 : m_associated, plain))
        return false;
    bool opened = true;
    if (fields) {
        PlainFields parts;
        opened = plainFields(QByteArrayView(m_plain).sliced(m_prefix, length - m_prefix), m_fields, &parts)
            && joinFields(m_ownerStart, parts, m_utf8, text);
    } else {
        // The prefix plus the plain bytes decode together into "owner~rest".
        Win1252::decodeInto(QByteArrayView(m_plain).first(length), text);
    }
    // Only the plain part is zeroed; the owner prefix stays for the next line.
    sodium_memzero(plain, std::size_t(length - m_prefix));
    return opened;
}

QString ProtectedUserLine::text() const
{
    const QChar sep(u':');
    // Layout: id~tag passes:memory:salt:wrapped key:[categories digest:accounts digest:]mark,
    // where the digests appear only in form 2. An empty mark leaves the text ending in ":".
    QString text = id + kFieldEnd + QLatin1String(form == 1 ? kFirstUserTag : kUserTag)
        + QString::number(params.passes) + sep + QString::number(params.memoryBytes) + sep + base64(salt)
        + sep + base64(wrappedKey) + sep;
    if (form != 1)
        text += base64(digests.categories) + sep + base64(digests.accounts) + sep;
    return text + base64(mark);
}

std::optional<ProtectedUserLine> ProtectedUserLine::parse(QStringView record)
{
    if (!IsProtectedText(record))
        return std::nullopt;
    const qsizetype end = record.indexOf(kFieldEnd);
    const QStringView payload = record.sliced(end + 1);
    ProtectedUserLine line;
    // The form 2 tag is checked first; the form then fixes how many ":" parts must follow.
    if (payload.startsWith(QLatin1String(kUserTag)))
        line.form = 2;
    else if (payload.startsWith(QLatin1String(kFirstUserTag)))
        line.form = 1;
    else
        return std::nullopt;
    static_assert(sizeof(kUserTag) == sizeof(kFirstUserTag));
    // Both user tags have one length, so a single slice serves either form.
    const QList<QStringView> parts = payload.sliced(sizeof(kUserTag) - 1).split(u':');
    // Form 2 has seven parts and form 1 has five.
    if (parts.size() != (line.form == 2 ? 7 : 5))
        return std::nullopt;
    line.id = record.first(end).toString();
    const auto passes = number(parts[0]);
    const auto memory = number(parts[1]);
    const auto salt = fromBase64(parts[2]);
    const auto wrapped = fromBase64(parts[3]);
    const auto mark = optionalBase64(parts.last());
    if (!passes || !memory || !salt || !wrapped || !mark)
        return std::nullopt;
    line.params = {*passes, *memory};
    line.salt = *salt;
    line.wrappedKey = *wrapped;
    line.mark = *mark;
    // Salt and wrapped key must have their exact sizes; the mark is either absent or full size.
    if (line.salt.size() != qsizetype(kSaltBytes)
        || line.wrappedKey.size() != qsizetype(kNonceBytes + kVaultKeyBytes + kTagBytes)
        || !(line.mark.isEmpty() || line.mark.size() == qsizetype(kMarkBytes)))
        return std::nullopt;
    if (line.form == 2) {
        // The digests come with the mark and only with it.
        const auto categories = optionalBase64(parts[4]);
        const auto accounts = optionalBase64(parts[5]);
        // Digests must be empty exactly when the mark is, the rule that clearMark and setMark
        // keep.
        const qsizetype want = line.mark.isEmpty() ? 0 : qsizetype(kDigestBytes);
        if (!categories || !accounts || categories->size() != want || accounts->size() != want)
            return std::nullopt;
        line.digests = {*categories, *accounts};
    }
    return line;
}

std::optional<ProtectedUserLine> ProtectedUserLine::wrap(
    const QString& id, const SecretBytes& vaultKey, const QString& password, const KdfParams& params)
{
    ProtectedUserLine line;
    line.id = id;
    line.params = params;
    // A fresh salt on every wrap, so the same password gives a different wrapping key.
    line.salt = RandomBytes(kSaltBytes);
    QByteArray typed = password.toUtf8();
    const SecretBytes wrapping = DeriveWrappingKey(typed, line.salt, params);
    WipeBytes(typed);
    if (wrapping.isNull())
        return std::nullopt;
    // The id is the associated data, so the wrapped key opens only on the line of that id.
    line.wrappedKey = SealBytes(wrapping, vaultKey.view(), id.toUtf8());
    return line;
}

SecretBytes ProtectedUserLine::unwrap(const QString& password) const
{
    // Params outside the allowed range give a null key without any derivation.
    if (!KdfParamsAllowed(params))
        return {}; // refused before anything is allocated for it
    QByteArray typed = password.toUtf8();
    const SecretBytes wrapping = DeriveWrappingKey(typed, salt, params);
    WipeBytes(typed);
    if (wrapping.isNull())
        return {};
    // A wrong password or changed id or salt fails here, in OpenSecret.
    return OpenSecret(wrapping, wrappedKey, id.toUtf8());
}

const QByteArray& ListDigests::of(DataFile file) const
{
    // Any file other than Categories gives the accounts digest.
    return file == DataFile::Categories ? categories : accounts;
}

ListDigest::ListDigest(const SecretBytes& vaultKey, DataFile file)
    : m_hash(DeriveSubkey(vaultKey, 2, kListContext, kDigestBytes))
{
    // The keyed hash starts with the file name and a NUL, so the two lists never share a digest
    // even with equal lines.
    m_hash.add(FileName(file).toLatin1());
    m_hash.add(QByteArrayView("\0", 1));
}

void ListDigest::add(QByteArrayView storedLine)
{
    m_hash.add(storedLine);
    // Each line is ended with "\n": lines "ab" then "c" hash differently from "a" then "bc".
    m_hash.add("\n");
}

void ProtectedUserLine::setMark(const SecretBytes& vaultKey, ListDigests lists)
{
    // Setting a mark always moves the line to form 2, whose mark covers the id and both digests.
    form = 2;
    digests = std::move(lists);
    mark = Authenticate(markKey(vaultKey), markMessage(id, digests));
}

void ProtectedUserLine::clearMark()
{
    // Form 2 with no mark and no digests, the only empty shape parse accepts.
    form = 2;
    digests = {};
    mark.clear();
}

bool ProtectedUserLine::markValid(const SecretBytes& vaultKey) const
{
    if (mark.isEmpty())
        return false;
    // A form 1 mark covers only the id, so only form 2 checks the digests.
    return AuthenticateMatches(
        markKey(vaultKey), form == 1 ? markMessage(id) : markMessage(id, digests), mark);
}

std::optional<ListDigests> ProtectedUserLine::begun(const SecretBytes& vaultKey) const
{
    if (!markValid(vaultKey))
        return std::nullopt;
    // Form 2 returns the digests the mark covered.
    if (form != 1)
        return digests;
    // Form 1 stores no digests, so it gives the digests of two lists with no lines.
    return ListDigests {ListDigest(vaultKey, DataFile::Categories).finish(),
        ListDigest(vaultKey, DataFile::Accounts).finish()};
}

void ProtectedUserLine::carryMark(const ProtectedUserLine& from, const SecretBytes& vaultKey)
{
    // Re-marks this line under its own id with the lists the other line's valid mark covered;
    // without one, the mark is cleared.
    if (std::optional<ListDigests> lists = from.begun(vaultKey))
        setMark(vaultKey, std::move(*lists));
    else
        clearMark();
}
