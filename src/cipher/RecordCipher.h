#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The fixed key of every data and export file.
inline constexpr char kRecordKey[] = "5f5f3569567496232518365764518656";
inline constexpr int kBlockBytes = 16;
// A record must fit what a reader can give back.
inline constexpr qsizetype kMaxRecordChars = 16384;
// The longest cipher line a record gives: its text padded to whole blocks, as hex. A longer line holds
// no record, so readers pass it over without deciphering it.
inline constexpr qsizetype kMaxLineChars = 2 * (kMaxRecordChars / kBlockBytes + 1) * kBlockBytes;

// One AES-128-ECB direction with its key schedule, reusable for any number of whole blocks.
class AesEcb128
{
public:
    AesEcb128(QByteArrayView key16, bool encrypt);
    ~AesEcb128();
    AesEcb128(const AesEcb128&) = delete;
    AesEcb128& operator=(const AesEcb128&) = delete;

    // Enciphers or deciphers len bytes in place; len is a multiple of 16.
    void apply(char* data, qsizetype len);

private:
    struct Context;
    std::unique_ptr<Context> m_ctx;
};

// The hex codec and padding rule that turn record text into what the cipher takes.
QString TextToHex(QStringView text);
QString HexToText(QStringView hex);
bool IsHexText(QStringView text);
QString PadHex(QStringView hex, int blockBytes);
QString UnpadHex(QStringView hex, int blockBytes);

// Record text to cipher line (upper-case hex) and back. A line that does not decipher to a
// record gives the empty text or arbitrary characters; it never fails.
QByteArray EncryptText(QStringView plain);
QString DecryptText(QByteArrayView line);

// Both directions with their key schedules made once, for reading or writing a whole file.
class RecordCipher
{
public:
    RecordCipher();
    QByteArray encrypt(QStringView plain);
    QString decrypt(QByteArrayView line);

private:
    AesEcb128 m_encrypt;
    AesEcb128 m_decrypt;
    QByteArray m_buffer;
};

// Deciphers many cipher lines with one cipher call over all their blocks (ECB keeps no state
// between blocks, so this equals deciphering line by line). textOf() gives for each line exactly
// what RecordCipher::decrypt gives.
class LineBatchDecipher
{
public:
    LineBatchDecipher();
    // Forgets the lines added so far; bytes is a hint of the hex about to be added.
    void clear(qsizetype bytes = 0);
    void add(QByteArrayView line);
    void run();
    qsizetype size() const { return qsizetype(m_spans.size()); }
    void textOf(qsizetype index, QString* text) const;
    // The line's record text as its Windows-1252 bytes, valid until the next clear(); empty for a line
    // that is not whole blocks of hex or is longer than any record.
    QByteArrayView plainOf(qsizetype index) const;
    // Whether the line was whole blocks of hex no longer than any record.
    bool whole(qsizetype index) const { return m_spans[index].size >= 0; }
    // Whether the deciphered bytes of a line, however long or cut short, begin with start: only the
    // leading blocks that start covers are deciphered. False when the line has fewer whole blocks of hex.
    bool startsWith(QByteArrayView line, QByteArrayView start);

private:
    struct Span
    {
        qsizetype offset;
        qsizetype size; // -1 for a line that is not whole blocks of hex, or too long
    };
    AesEcb128 m_decrypt;
    QByteArray m_blocks;
    qsizetype m_used = 0;
    std::vector<Span> m_spans;
    QByteArray m_lead;
};
