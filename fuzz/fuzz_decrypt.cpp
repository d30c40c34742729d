// Any line read from a file must decipher without a crash, and a record must survive a round trip.
#include "cipher/RecordCipher.h"
#include "cipher/Win1252.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)DecryptText(bytes);
    (void)UnpadHex(QString::fromLatin1(bytes), kBlockBytes);
    (void)HexToText(QString::fromLatin1(bytes));

    const QString text = Win1252::decode(bytes);
    if (DecryptText(EncryptText(text)) != text)
        std::abort();
    return 0;
}
