#pragma once

#include "cipher/VaultCrypto.h"

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <optional>

enum class DataFile;

// The text of a protected record: the owner id, one "~", then a payload with no further "~", so that
// every reader of the standard form sees a record of one field and passes it over.
//   record:    <owner>~tvr2:<base64 of nonce, cipher text and tag>, its fields in UTF-8
//   earlier record, still read: <owner>~tvr1:<base64 of nonce, cipher text and tag>, Windows-1252 text
//   user line: <id>~tvu2:<passes>:<memory bytes>:<base64 salt>:<base64 wrapped key>:<base64 digest of the
//              categories>:<base64 digest of the accounts>:<base64 mark>, the last three empty without a mark
//   earlier user line, still read: <id>~tvu1:<passes>:<memory>:<salt>:<wrapped>:<mark or empty>
inline constexpr char kRecordTag[] = "tvr2:";
inline constexpr char kFirstRecordTag[] = "tvr1:";
inline constexpr char kUserTag[] = "tvu2:";
inline constexpr char kFirstUserTag[] = "tvu1:";

// Whether record text is in the protected form: exactly one "~", and something after it.
bool IsProtectedText(QStringView record);
// Whether record text is a protected record (its payload carries a record tag of either form), whoever
// it may open for.
bool IsSealedRecordText(QStringView record);

// The associated data of a tvr1 record: the file's name, a zero byte, the owner's UTF-8 bytes.
QByteArray RecordAssociatedData(DataFile file, QStringView owner);
// The associated data of a tvr2 record: "tvr2", a zero byte, then as for tvr1.
QByteArray RecordAssociatedData2(DataFile file, QStringView owner);

// The fields after the owner that a tvr2 record of file holds.
int SealedFieldCount(DataFile file);

// Seals a standard record ("owner~field~...~") of file under the vault key as tvr2: each field after the
// owner as its UTF-8 length (4 bytes, big-endian) and bytes. Text that is not exactly the file's fields
// (a damaged line) has no tvr2 form, and is sealed as tvr1 so that it reads back as it was. The text
// fits a reader's limit only when SealedLength is within it.
QString SealRecord(const SecretBytes& vaultKey, DataFile file, QStringView record);
// The length SealRecord gives for a record, without sealing it.
qsizetype SealedLength(DataFile file, QStringView record);

// The standard record text of a protected record of owner, or nullopt when it does not open (another
// owner, another file, a changed byte, a line cut short, another key; for tvr2 also another field count,
// a byte left over, a field that is not UTF-8, or one holding "~" or a character outside Windows-1252,
// which the standard text cannot show).
std::optional<QString> OpenRecord(const SecretBytes& vaultKey, DataFile file, QStringView record);

// Tells the lines of one owner and one file apart and opens the protected ones with the same key, as
// OpenRecord does, reusing its buffers: what a reader uses for a run of lines. One per thread; the key
// must outlive it.
class RecordOpener
{
public:
    RecordOpener(const SecretBytes& vaultKey, DataFile file, const QString& owner);
    ~RecordOpener();
    RecordOpener(const RecordOpener&) = delete;
    RecordOpener& operator=(const RecordOpener&) = delete;

    // What a record, still in its Windows-1252 bytes, is to the owner (IsOwnedBy and IsProtectedText of
    // its text), with OpenRecord's result in *text (which keeps its storage) when it is Opened. Working
    // on the bytes spares decoding a protected line that opens.
    enum class Owned { Other, Standard, Opened, Unopened };
    Owned openBytes(QByteArrayView record, QString* text);
    // The bytes every record of the owner starts with ("owner~"); empty for an owner of no line.
    QByteArrayView ownerStart() const { return QByteArrayView(m_plain).first(qMax<qsizetype>(m_prefix, 0)); }

private:
    bool openSealed(bool fields, QString* text); // m_sealed, opened behind the owner's bytes in m_plain

    const SecretBytes& m_key;
    QByteArray m_associated;
    QByteArray m_associated2;
    int m_fields;
    QString m_ownerStart; // "owner~"
    qsizetype m_prefix = -1; // bytes of "owner~" at the start of m_plain; -1 for an owner of no line
    QByteArray m_sealed;
    QByteArray m_plain;
    QStringDecoder m_utf8;
};

// What the owner's standard lines of the two record files were when a change of form began, as their
// list digests.
struct ListDigests
{
    QByteArray categories;
    QByteArray accounts;
    const QByteArray& of(DataFile file) const;
};

// The digest of the owner's standard lines of one record file, given in file order as stored (their
// cipher lines without line end): keyed BLAKE2b-256 under a subkey of the vault key, over the file's
// name, a zero byte, then each line followed by LF. Only the vault key can make one that matches.
class ListDigest
{
public:
    ListDigest(const SecretBytes& vaultKey, DataFile file);
    void add(QByteArrayView storedLine);
    QByteArray finish() { return m_hash.finish(); }

private:
    KeyedHash m_hash;
};

// A protected user line.
struct ProtectedUserLine
{
    QString id;
    KdfParams params;
    QByteArray salt;
    QByteArray wrappedKey; // nonce, the vault key under the wrapping key, tag
    // While protection is being turned on or off: the owner's standard lines when it began, and the
    // proof of both, made with the vault key.
    ListDigests digests;
    QByteArray mark;
    // 1: the line from before the list digests, read only; every line written is of form 2.
    int form = 2;

    QString text() const;
    static std::optional<ProtectedUserLine> parse(QStringView record);

    // Makes the line for a vault key under a password (UTF-8), with a fresh salt and nonce. The wrap
    // fails (nullopt) only when the key derivation cannot have its memory.
    static std::optional<ProtectedUserLine> wrap(
        const QString& id, const SecretBytes& vaultKey, const QString& password, const KdfParams& params);
    // The vault key, or a null key when the password does not open it or the parameters are refused.
    SecretBytes unwrap(const QString& password) const;

    // The unfinished mark: set with the vault key over the digests, and only a mark that this key made
    // counts, so that nobody can make a finished vault take standard records by writing a mark in, nor
    // a marked line put back later take lines that were not there when the change began.
    void setMark(const SecretBytes& vaultKey, ListDigests lists);
    void clearMark();
    bool markValid(const SecretBytes& vaultKey) const;
    // With a valid mark: the lists a reader may take the owner's standard lines from. A mark of form 1
    // proves no list, so it lets none in (the digests of no line: a file holding none of them matches).
    std::optional<ListDigests> begun(const SecretBytes& vaultKey) const;
    // Gives this line the valid mark of another line of the same vault, or none.
    void carryMark(const ProtectedUserLine& from, const SecretBytes& vaultKey);
};

// The opened vault of the signed-in user, as the store uses it to read and write their records.
struct OpenVault
{
    QString owner;
    SecretBytes key;
    // Protection finished: a standard record of the owner is not taken as theirs.
    bool finished = true;
    // While unfinished: a file's standard records of the owner are theirs only when they are the lines
    // these digests were made of. Unset only for the change itself while it writes them.
    std::optional<ListDigests> begun;
    // Records of the owner are written protected.
    bool sealWrites = true;
};
