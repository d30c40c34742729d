// Reading a data file of any bytes passes every line to the caller without a crash, and a rewrite
// that keeps everything leaves the lines as they were. The same bytes with their last line stretched
// past the longest a record gives are read again with a protected vault open: that line is passed over
// as no record, and a rewrite copies it byte for byte.
#include "cipher/RecordCipher.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Lines as readers take them, worked out the plain way: split at LF, one CR before it (or before the
// end of the file) dropped.
QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        out.append(bytes.mid(start, end - start));
        start = next;
    }
    return out;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void check(const DataStore& store, const QByteArray& bytes)
{
    {
        QFile f(store.path(DataFile::Accounts));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    const QList<QByteArray> lines = splitLines(bytes);
    qsizetype index = 0;
    const StoreResult read = store.ReadRecords(DataFile::Accounts, [&](const Record& r) {
        (void)SplitFields(r.text, 11);
        if (index >= lines.size())
            std::abort();
        const QByteArray& line = lines[index++];
        // A line seen by its start alone is one longer than any record, and no record.
        const bool whole = r.line == line;
        if (!whole && !(r.length == line.size() && line.startsWith(r.line)))
            std::abort();
        if (line.size() > kMaxLineChars && !r.text.isEmpty())
            std::abort();
    });
    if (!read.ok() || index != lines.size() || read.unopened > lines.size())
        std::abort();
    if (!store.RewriteDataFile(DataFile::Accounts, [](const Record&) { return RewriteAction::keep(); }).ok())
        std::abort();
    const QByteArray kept = lines.isEmpty() ? QByteArray() : lines.join("\r\n") + "\r\n";
    if (readBytes(store.path(DataFile::Accounts)) != kept
        || readBytes(store.companionPath(DataFile::Accounts)) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir; // one directory for the whole run; each input overwrites the file
    static const std::shared_ptr<OpenVault> vault = [] {
        auto open = std::make_shared<OpenVault>();
        open->owner = QStringLiteral("alice");
        open->key = SecretBytes(kVaultKeyBytes);
        if (open->key.isNull())
            std::abort();
        for (std::size_t i = 0; i < open->key.size(); ++i)
            open->key.data()[i] = static_cast<unsigned char>(i);
        return open;
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DataStore store(dir.path());
    check(store, bytes);

    // The last line made longer than any record, by repeating its last byte (a digit when there is none).
    const char last = bytes.isEmpty() || bytes.back() == '\n' ? 'A' : bytes.back();
    store.setVault(vault);
    check(store, bytes + QByteArray(kMaxLineChars + 1 + qsizetype(size % 64), last));
    return 0;
}
