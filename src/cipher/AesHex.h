#pragma once

#include <QByteArray>

// AES-128 over hexadecimal text: hex in, upper-case hex of the same length out, ECB, no padding, no IV.
// Input that is not hex, or not a whole number of 32-digit blocks, gives as many spaces as it has
// characters (the untouched output buffer), which decodes to the empty record.
// keyHex is 32 hex digits.
QByteArray AES_Hex(QByteArrayView input, QByteArrayView keyHex, bool encrypt);

// Hex digit value, or -1.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes hex text into bytes; false (out untouched) if a character is not a hex digit or the length is odd.
bool decodeHex(QByteArrayView hex, QByteArray* out);

// Decodes hex.size() / 2 bytes into out (which has room for them); false if a character is not a
// hex digit, with out then holding meaningless bytes. The length is the caller's to check.
bool decodeHexInto(QByteArrayView hex, char* out);

// Appends the upper-case hex of bytes to out.
void appendHex(QByteArrayView bytes, QByteArray* out);
