#pragma once

#include "cipher/VaultCrypto.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

enum class DataFile;

// The text of a protected record: the owner id, one "~", then a payload with no further "~", so that
// every reader of the standard form sees a record of one field and passes it over.
//   record:    <owner>~tvr1:<base64 of nonce, cipher text and tag>
//   user line: <id>~tvu1:<passes>:<memory bytes>:<base64 salt>:<base64 wrapped key>:<base64 mark or empty>
inline constexpr char kRecordTag[] = "tvr1:";
inline constexpr char kUserTag[] = "tvu1:";

// Whether record text is in the protected form: exactly one "~", and something after it.
bool IsProtectedText(QStringView record);
// Whether record text is a protected record (its payload carries the record tag), whoever it may open for.
bool IsSealedRecordText(QStringView record);

// The associated data of a protected record: the file's name, a zero byte, the owner's UTF-8 bytes.
QByteArray RecordAssociatedData(DataFile file, QStringView owner);

// Seals a standard record ("owner~field~...~") of file: the fields after the owner, as Windows-1252
// bytes, under the vault key. The text fits a reader's limit only when SealedLength is within it.
QString SealRecord(const SecretBytes& vaultKey, DataFile file, QStringView record);
// The length SealRecord gives for a record, without sealing it.
qsizetype SealedLength(QStringView record);

// The standard record text of a protected record of owner, or nullopt when it does not open (another
// owner, another file, a changed byte, a line cut short, another key).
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
    bool openSealed(QString* text); // m_sealed, opened behind the owner's bytes in m_plain

    const SecretBytes& m_key;
    QByteArray m_associated;
    qsizetype m_prefix = -1; // bytes of "owner~" at the start of m_plain; -1 for an owner of no line
    QByteArray m_sealed;
    QByteArray m_plain;
};

// A protected user line.
struct ProtectedUserLine
{
    QString id;
    KdfParams params;
    QByteArray salt;
    QByteArray wrappedKey; // nonce, the vault key under the wrapping key, tag
    QByteArray mark; // while protection is being turned on or off: proof of that, made with the vault key

    QString text() const;
    static std::optional<ProtectedUserLine> parse(QStringView record);

    // Makes the line for a vault key under a password (UTF-8), with a fresh salt and nonce. The wrap
    // fails (nullopt) only when the key derivation cannot have its memory.
    static std::optional<ProtectedUserLine> wrap(
        const QString& id, const SecretBytes& vaultKey, const QString& password, const KdfParams& params);
    // The vault key, or a null key when the password does not open it or the parameters are refused.
    SecretBytes unwrap(const QString& password) const;

    // The unfinished mark: set with the vault key, and only a mark that this key made counts, so that
    // nobody can make a finished vault take standard records by writing a mark in.
    void setMark(const SecretBytes& vaultKey);
    bool markValid(const SecretBytes& vaultKey) const;
};

// The opened vault of the signed-in user, as the store uses it to read and write their records.
struct OpenVault
{
    QString owner;
    SecretBytes key;
    // Protection finished: a standard record of the owner is not taken as theirs.
    bool finished = true;
    // Records of the owner are written protected.
    bool sealWrites = true;
};
