// Any text taken as a protected record or a protected user line is refused or read without a crash, and
// whatever reads back as a user line writes back as the same text.
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!CryptoReady())
        std::abort();
    static const SecretBytes key = [] {
        SecretBytes k(kVaultKeyBytes);
        for (std::size_t i = 0; i < k.size(); ++i)
            k.data()[i] = static_cast<unsigned char>(i);
        return k;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        if (const std::optional<QString> opened = OpenRecord(key, file, text)) {
            // Only a sealed record opens, and it opens to its owner's record text.
            if (!opened->startsWith(text.first(text.indexOf(u'~') + 1)))
                std::abort();
        }
    }
    if (const std::optional<ProtectedUserLine> line = ProtectedUserLine::parse(text)) {
        if (line->text() != text)
            std::abort();
        (void)line->markValid(key);
        // No derivation for a cost out of bounds; within them, the cheapest only, to keep runs quick.
        if (!KdfParamsAllowed(line->params) || line->params == MinimumKdfParams())
            (void)line->unwrap(QStringLiteral("password"));
    }
    (void)IsProtectedText(text);
    return 0;
}
