// Splitting any record text gives either no fields or exactly the fields asked for, each without "~".
#include "store/Records.h"

#include "cipher/Win1252.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype count = data[0] % 12;
    const QString record
        = Win1252::decode(QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    const QList<QStringView> fields = SplitFields(record, count);
    if (!fields.isEmpty() && fields.size() != count)
        std::abort();
    for (QStringView f : fields) {
        if (f.contains(kFieldEnd))
            std::abort();
    }
    return 0;
}
