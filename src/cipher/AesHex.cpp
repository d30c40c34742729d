#include "cipher/AesHex.h"

#include "cipher/RecordCipher.h"

bool decodeHex(QByteArrayView hex, QByteArray* out)
{
    if (hex.size() % 2 != 0)
        return false;
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    char* dst = bytes.data();
    const char* src = hex.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = hexDigitValue(src[2 * i]);
        const int lo = hexDigitValue(src[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        dst[i] = static_cast<char>(hi << 4 | lo);
    }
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
    if (!decodeHex(keyHex, &key) || key.size() != 16 || !decodeHex(input, &block)
        || block.size() % 16 != 0)
        return QByteArray(input.size(), ' ');
    AesEcb128 aes(key, encrypt);
    aes.apply(block.data(), block.size());
    QByteArray out;
    out.reserve(input.size());
    appendHex(block, &out);
    return out;
}
