#include "store/DataStore.h"

#include "cipher/RecordCipher.h"
#include "store/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

const char* const kLineEnd = "\r\n";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString readError(const QString& path, const QString& reason)
{
    return QObject::tr("The file %1 could not be read (%2).").arg(shown(path), reason);
}

QString writeError(const QString& path, const QString& reason)
{
    return QObject::tr("The file %1 could not be written (%2). Nothing was changed.")
        .arg(shown(path), reason);
}

// Calls fn for each line without its line end; accepts CR LF and a bare LF.
template<typename Fn>
void forEachLine(QByteArrayView bytes, Fn&& fn)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        fn(bytes.sliced(start, stop - start));
        start = next;
    }
}

// Reads a data file a run of whole lines at a time and deciphers each run's lines with one
// cipher call, so that the file is never held whole in memory and the cipher runs at full speed.
class RecordReader
{
public:
    // False (with *error set) when the file exists but cannot be opened; a missing file holds no lines.
    bool open(const QString& path, QString* error)
    {
        m_file.setFileName(path);
        if (!m_file.exists())
            return true;
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            *error = readError(path, m_file.errorString());
            return false;
        }
        return true;
    }

    // Calls onChunk(bytes) with the file's bytes, a run of whole lines at a time, then
    // onLine(line, text) for each line of that run, without its line end.
    template<typename ChunkFn, typename LineFn>
    bool read(QString* error, ChunkFn&& onChunk, LineFn&& onLine)
    {
        if (!m_file.isOpen())
            return true;
        constexpr qsizetype kChunk = 1 << 19;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        qsizetype filled = 0;
        LineBatchDecipher batch;
        std::vector<QByteArrayView> lines;
        QString text;
        for (;;) {
            if (buffer.size() - filled < kChunk / 2)
                buffer.resize(filled + kChunk); // a line longer than a chunk
            const qint64 got = m_file.read(buffer.data() + filled, buffer.size() - filled);
            if (got < 0) {
                *error = readError(m_file.fileName(), m_file.errorString());
                return false;
            }
            filled += got;
            const bool end = got == 0;
            qsizetype usable = filled;
            if (!end) {
                const size_t lastEnd = std::string_view(buffer.constData(), filled).rfind('\n');
                if (lastEnd == std::string_view::npos)
                    continue; // the line goes on past this read
                usable = qsizetype(lastEnd) + 1;
            }
            const QByteArrayView chunk(buffer.constData(), usable);
            onChunk(chunk);
            lines.clear();
            batch.clear(usable);
            forEachLine(chunk, [&](QByteArrayView line) {
                lines.push_back(line);
                batch.add(line);
            });
            batch.run();
            for (size_t i = 0; i < lines.size(); ++i) {
                batch.textOf(qsizetype(i), &text);
                onLine(lines[i], text);
            }
            if (end)
                return true;
            std::memmove(buffer.data(), buffer.constData() + usable, filled - usable);
            filled -= usable;
        }
    }

private:
    QFile m_file;
};

bool writeAll(QIODevice& device, QByteArrayView bytes)
{
    return bytes.isEmpty() || device.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

QString FileName(DataFile file)
{
    switch (file) {
    case DataFile::Users:
        return QStringLiteral("usr.enc");
    case DataFile::Categories:
        return QStringLiteral("categories.enc");
    case DataFile::Accounts:
        return QStringLiteral("secured_db.enc");
    }
    return {};
}

QString CompanionName(DataFile file)
{
    switch (file) {
    case DataFile::Users:
        return QStringLiteral("usr_new.enc");
    case DataFile::Categories:
        return QStringLiteral("categories_new.enc");
    case DataFile::Accounts:
        return QStringLiteral("secured_db_new.enc");
    }
    return {};
}

PendingRewrite::PendingRewrite() = default;
PendingRewrite::PendingRewrite(PendingRewrite&&) noexcept = default;
PendingRewrite& PendingRewrite::operator=(PendingRewrite&&) noexcept = default;
PendingRewrite::~PendingRewrite() = default;

StoreResult PendingRewrite::commit()
{
    if (!m_result.ok() || !m_file)
        return m_result;
    if (m_companion && !m_companion->commit()) {
        m_result.error = writeError(m_companion->fileName(), m_companion->errorString());
        m_companion.reset();
        m_file.reset(); // discarded uncommitted: the data file stays as it was
        return m_result;
    }
    m_companion.reset();
    if (!m_file->commit())
        m_result.error = writeError(m_file->fileName(), m_file->errorString());
    m_file.reset();
    return m_result;
}

DataStore::DataStore(QString directory)
    : m_directory(std::move(directory))
{ }

QString DataStore::path(DataFile file) const
{
    return m_directory + QLatin1Char('/') + FileName(file);
}

QString DataStore::companionPath(DataFile file) const
{
    return m_directory + QLatin1Char('/') + CompanionName(file);
}

StoreResult DataStore::ReadRecords(DataFile file, const std::function<void(const Record&)>& visit) const
{
    StoreResult result;
    RecordReader reader;
    if (reader.open(path(file), &result.error)) {
        reader.read(
            &result.error, [](QByteArrayView) {},
            [&](QByteArrayView line, const QString& text) {
                visit(Record {line, text});
            });
    }
    return result;
}

StoreResult DataStore::AppendRecord(DataFile file, const QString& record) const
{
    return AppendRecords({{file, QStringList {record}}});
}

StoreResult DataStore::AppendRecords(const QList<std::pair<DataFile, QStringList>>& batches) const
{
    struct Touched
    {
        QString path;
        qint64 size;
        bool existed;
    };
    QList<Touched> touched;
    const auto rollBack = [&touched] {
        for (const Touched& t : touched) {
            if (t.existed)
                QFile::resize(t.path, t.size);
            else
                QFile::remove(t.path);
        }
    };

    RecordCipher cipher;
    StoreResult result;
    for (const auto& [file, records] : batches) {
        QByteArray lines;
        for (const QString& record : records) {
            lines += cipher.encrypt(record);
            lines += kLineEnd;
        }
        QFile out(path(file));
        touched.append({out.fileName(), out.size(), out.exists()});
        if (!OpenOwnerOnlyForAppend(out) || !writeAll(out, lines) || !out.flush()) {
            result.error = writeError(out.fileName(), out.errorString());
            out.close();
            rollBack();
            return result;
        }
    }
    return result;
}

PendingRewrite DataStore::prepareRewrite(
    DataFile file, const RewriteDecision& decide, const QList<QByteArray>& appendedLines) const
{
    PendingRewrite pending;
    StoreResult& result = pending.m_result;
    RecordReader reader;
    if (!reader.open(path(file), &result.error))
        return pending;

    // The companion keeps the previous content. It is written aside here, in the same pass that
    // writes the new content, and put in place by commit(), so that a rewrite that fails leaves
    // the companion as it was too. QSaveFile::commit() does not notice a failed final flush (a
    // full disk), so every flush is checked before a commit.
    auto companion = std::make_unique<QSaveFile>(companionPath(file));
    if (!OpenOwnerOnly(*companion)) {
        result.error = writeError(companion->fileName(), companion->errorString());
        return pending;
    }
    auto out = std::make_unique<QSaveFile>(path(file));
    if (!OpenOwnerOnly(*out)) {
        result.error = writeError(out->fileName(), out->errorString());
        companion->cancelWriting();
        return pending;
    }
    RecordCipher cipher;
    QByteArray buffer;
    buffer.reserve(1 << 16);
    bool copied = true;
    bool written = true;
    const auto put = [&](QByteArrayView line) {
        buffer += line;
        buffer += kLineEnd;
        if (buffer.size() >= (1 << 16)) {
            written = written && writeAll(*out, buffer);
            buffer.clear();
        }
    };
    const bool read = reader.read(
        &result.error, [&](QByteArrayView chunk) { copied = copied && writeAll(*companion, chunk); },
        [&](QByteArrayView line, const QString& text) {
            const RewriteAction action = decide(Record {line, text});
            switch (action.kind) {
            case RewriteAction::Keep:
                put(line);
                break;
            case RewriteAction::Replace:
                put(cipher.encrypt(action.replacement));
                ++result.affected;
                break;
            case RewriteAction::Drop:
                ++result.affected;
                break;
            }
        });
    if (!read) {
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    if (!copied || !companion->flush()) {
        result.error = writeError(companion->fileName(), companion->errorString());
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    for (const QByteArray& line : appendedLines)
        put(line);
    written = written && writeAll(*out, buffer) && out->flush();
    if (!written) {
        result.error = writeError(out->fileName(), out->errorString());
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    pending.m_companion = std::move(companion);
    pending.m_file = std::move(out);
    return pending;
}

StoreResult DataStore::RewriteDataFile(
    DataFile file, const RewriteDecision& decide, const QList<QByteArray>& appendedLines) const
{
    return prepareRewrite(file, decide, appendedLines).commit();
}
