// Reading an export file of any bytes never crashes; a file that reads as valid holds only cipher
// lines, and writing it back gives a file that reads the same, in the same form (standard or protected).
#include "backup/ExportFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir; // one directory for the whole run; each input overwrites the file
    const QString path = dir.filePath("in.exp");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const ExportReadResult read = ReadExportFile(path);
    if (read.status != ExportReadResult::Ok)
        return 0;
    for (const QList<QByteArray>* lines : {&read.file.categoryLines, &read.file.accountLines}) {
        for (const QByteArray& line : *lines) {
            if (!IsCipherLine(line))
                std::abort();
        }
    }
    // A protected export names its own user, carries no mark and no password, and its line is canonical.
    if (const auto& line = read.credentials.vaultLine) {
        if (line->id != read.credentials.userId || !line->mark.isEmpty()
            || !read.credentials.password.isEmpty())
            std::abort();
        const std::optional<ProtectedUserLine> again = ProtectedUserLine::parse(line->text());
        if (!again || again->text() != line->text())
            std::abort();
    }
    (void)AllLinesOwnedBy(read.file, read.credentials.userId);
    const QString copy = dir.filePath("copy.exp");
    if (!WriteExportFile(copy, read.file).isEmpty())
        std::abort();
    const ExportReadResult again = ReadExportFile(copy);
    if (again.status != ExportReadResult::Ok || again.file.credentialsLine != read.file.credentialsLine
        || again.credentials.isProtected() != read.credentials.isProtected()
        || again.file.categoryLines != read.file.categoryLines
        || again.file.accountLines != read.file.accountLines)
        std::abort();
    return 0;
}
