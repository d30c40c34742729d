// Reading a data file of any bytes passes every line to the caller without a crash, and a rewrite
// that keeps everything leaves the lines as they were.
#include "store/DataStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir; // one directory for the whole run; each input overwrites the file
    const DataStore store(dir.path());
    {
        QFile f(store.path(DataFile::Accounts));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QList<QByteArray> before;
    store.ReadRecords(DataFile::Accounts, [&](const Record& r) {
        (void)SplitFields(r.text, 11);
        before.append(r.line.toByteArray());
    });
    if (!store.RewriteDataFile(DataFile::Accounts, [](const Record&) { return RewriteAction::keep(); }).ok())
        std::abort();
    QList<QByteArray> after;
    store.ReadRecords(DataFile::Accounts, [&](const Record& r) { after.append(r.line.toByteArray()); });
    if (before != after)
        std::abort();
    return 0;
}
