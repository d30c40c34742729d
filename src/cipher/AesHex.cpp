/*
 * Converts between hex text and bytes, and runs AES-128 over hex-coded data. AES_Hex decodes a
 * 32-digit key and an input of whole 16-byte blocks, applies AesEcb128 in place, and encodes the
 * result as upper-case hex of the input's length.
 */
#include "cipher/AesHex.h"

#include "cipher/RecordCipher.h"

namespace {

// Digit values, and a negative value for every byte that is not a hex digit.
struct HexTable
{
    short value[256];
    // Filled at compile time from hexDigitValue, one entry for each byte value.
    constexpr HexTable()
        : value {}
    {
        for (int c = 0; c < 256; ++c)
            value[c] = static_cast<short>(hexDigitValue(static_cast<char>(c)));
    }
};
constexpr HexTable kHex;

} // namespace

// Writes hex.size()/2 bytes to out, which must have room for them; an odd trailing digit is
// ignored, and on false out holds partial output.
bool decodeHexInto(QByteArrayView hex, char* out)
{
    const auto* src = reinterpret_cast<const unsigned char*>(hex.data());
    const qsizetype n = hex.size() / 2;
    // No branch per digit: a bad digit makes its pair negative, and the OR of all pairs shows it.
    int seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // For "A1", 10*16 | 1 gives 161; a negative digit makes its pair negative, and that sign
        // bit stays in seen.
        const int pair = kHex.value[src[2 * i]] * 16 | kHex.value[src[2 * i + 1]];
        seen |= pair;
        out[i] = static_cast<char>(pair);
    }
    return seen >= 0;
}

bool decodeHex(QByteArrayView hex, QByteArray* out)
{
    if (hex.size() % 2 != 0)
        return false;
    // *out is replaced only on success.
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    if (!decodeHexInto(hex, bytes.data()))
        return false;
    *out = std::move(bytes);
    return true;
}

void appendHex(QByteArrayView bytes, QByteArray* out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype start = out->size();
    out->resize(start + 2 * bytes.size());
    char* dst = out->data() + start;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = kDigits[b >> 4];
        *dst++ = kDigits[b & 0xF];
    }
}

QByteArray AES_Hex(QByteArrayView input, QByteArrayView keyHex, bool encrypt)
{
    QByteArray key;
    QByteArray block;
    if (!decodeHex(keyHex, &key) || key.size() != 16 || !decodeHex(input, &block) || block.size() % 16 != 0)
        return QByteArray(input.size(), ' ');
    AesEcb128 aes(key, encrypt);
    aes.apply(block.data(), block.size());
    QByteArray out;
    out.reserve(input.size());
    appendHex(block, &out);
    return out;
}
