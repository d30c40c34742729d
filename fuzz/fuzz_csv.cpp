// Parsing any bytes as CSV never crashes; what parses writes back, with every field quoted, to text
// that parses to the same rows; recognising and planning an import of it never crashes.
#include "backup/CsvFormat.h"
#include "backup/CsvImport.h"
#include "common/Session.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvParse parsed = ParseCsv(bytes);
    if (parsed.status != CsvParse::Ok) {
        if (parsed.error.isEmpty())
            std::abort();
        return 0;
    }
    QByteArray written;
    for (const QStringList& row : parsed.rows)
        written += CsvLine(row);
    const CsvParse again = ParseCsv(written);
    if (again.status != CsvParse::Ok || again.rows != parsed.rows)
        std::abort();
    if (!parsed.rows.isEmpty())
        (void)RecogniseLayout(parsed.rows.front());

    static QTemporaryDir dir; // an empty vault: nothing is written by a plan
    static Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    const CsvImportLoad load = PlanCsvImport(session, bytes, QStringLiteral("in.csv"));
    if (!load.ok() && load.refusal.text.isEmpty())
        std::abort();
    return 0;
}
