/*
 * Converts between Windows-1252 bytes and QString, one character per byte. Bytes below 0x80 and
 * from 0xA0 up keep their value as code points, while 0x80-0x9F go through kHighControls, indexed
 * by byte minus 0x80, in both directions. Decoding and then encoding therefore gives back every
 * byte, the five undefined ones included.
 */
#include "cipher/Win1252.h"

#include <array>

namespace {

// Code points of bytes 0x80-0x9F; the five bytes Windows-1252 leaves undefined map to themselves.
// clang-format off
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

bool isUndefinedByte(int b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

} // namespace

namespace Win1252 {

void decodeInto(QByteArrayView bytes, QString* text)
{
    text->resize(bytes.size());
    auto* out = reinterpret_cast<char16_t*>(text->data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Most text is Latin-1 alike: widen it all, then mend the few bytes 0x80-0x9F if there are any.
    bool high = false;
    for (qsizetype i = 0; i < n; ++i) {
        out[i] = in[i];
        // The subtraction wraps in unsigned char, so only 0x80-0x9F fall below 0x20: 0x85 gives
        // 0x05, while 0x41 gives 0xC1.
        high |= static_cast<unsigned char>(in[i] - 0x80) < 0x20;
    }
    if (!high)
        return;
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(in[i] - 0x80) < 0x20)
            out[i] = kHighControls[in[i] - 0x80];
    }
}

QString decode(QByteArrayView bytes)
{
    QString text;
    decodeInto(bytes, &text);
    return text;
}

int byteFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // A character found nowhere in the table gives -1, which encode() turns into '?'.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == u)
            return 0x80 + i;
    }
    return -1;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const int b = byteFor(c);
        *out++ = static_cast<char>(b < 0 ? '?' : b);
    }
    return bytes;
}

bool isCharacter(QChar c)
{
    const int b = byteFor(c);
    // Bytes at the five undefined positions come back from decoding and encode again, but they are
    // refused here.
    return b >= 0 && !isUndefinedByte(b);
}

qsizetype firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isCharacter(text[i]))
            return i;
    }
    return -1;
}

} // namespace Win1252
