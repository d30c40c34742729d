#include "store/DataStore.h"

#include "cipher/RecordCipher.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    return QObject::tr("The file %1 could not be written (%2). Nothing was changed.").arg(shown(path), reason);
}

// A file's bytes, mapped where possible so that large files are not copied.
class FileContent
{
public:
    bool open(const QString& path, QString* error)
    {
        m_file.setFileName(path);
        if (!m_file.exists())
            return true; // a missing file holds no records
        if (!m_file.open(QIODevice::ReadOnly)) {
            *error = readError(path, m_file.errorString());
            return false;
        }
        const qint64 size = m_file.size();
        if (size == 0)
            return true;
        if (uchar* mapped = m_file.map(0, size)) {
            m_bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
            return true;
        }
        m_copy = m_file.readAll();
        if (m_file.error() != QFileDevice::NoError) {
            *error = readError(path, m_file.errorString());
            return false;
        }
        m_bytes = m_copy;
        return true;
    }
    QByteArrayView bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_bytes;
};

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
{
}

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
    FileContent content;
    if (!content.open(path(file), &result.error))
        return result;
    RecordCipher cipher;
    QString text;
    forEachLine(content.bytes(), [&](QByteArrayView line) {
        text = cipher.decrypt(line);
        visit(Record{line, text});
    });
    return result;
}

StoreResult DataStore::AppendRecord(DataFile file, const QString& record) const
{
    return AppendRecords({{file, QStringList{record}}});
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
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || !writeAll(out, lines) || !out.flush()) {
            result.error = writeError(out.fileName(), out.errorString());
            out.close();
            rollBack();
            return result;
        }
    }
    return result;
}

PendingRewrite DataStore::prepareRewrite(DataFile file, const RewriteDecision& decide,
                                         const QList<QByteArray>& appendedLines) const
{
    PendingRewrite pending;
    StoreResult& result = pending.m_result;
    FileContent content;
    if (!content.open(path(file), &result.error))
        return pending;

    // The companion keeps the previous content. It is written aside here and put in place by commit(),
    // so that a rewrite that fails leaves the companion as it was too. QSaveFile::commit() does not
    // notice a failed final flush (a full disk), so every flush is checked before a commit.
    auto companion = std::make_unique<QSaveFile>(companionPath(file));
    if (!companion->open(QIODevice::WriteOnly) || !writeAll(*companion, content.bytes()) || !companion->flush()) {
        result.error = writeError(companion->fileName(), companion->errorString());
        companion->cancelWriting();
        return pending;
    }

    auto out = std::make_unique<QSaveFile>(path(file));
    if (!out->open(QIODevice::WriteOnly)) {
        result.error = writeError(out->fileName(), out->errorString());
        return pending;
    }
    RecordCipher cipher;
    QString text;
    QByteArray buffer;
    buffer.reserve(1 << 16);
    bool written = true;
    const auto put = [&](QByteArrayView line) {
        buffer += line;
        buffer += kLineEnd;
        if (buffer.size() >= (1 << 16)) {
            written = written && writeAll(*out, buffer);
            buffer.clear();
        }
    };
    forEachLine(content.bytes(), [&](QByteArrayView line) {
        text = cipher.decrypt(line);
        const RewriteAction action = decide(Record{line, text});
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
    for (const QByteArray& line : appendedLines)
        put(line);
    written = written && writeAll(*out, buffer) && out->flush();
    if (!written) {
        result.error = writeError(out->fileName(), out->errorString());
        out->cancelWriting();
        return pending;
    }
    pending.m_companion = std::move(companion);
    pending.m_file = std::move(out);
    return pending;
}

StoreResult DataStore::RewriteDataFile(DataFile file, const RewriteDecision& decide,
                                       const QList<QByteArray>& appendedLines) const
{
    return prepareRewrite(file, decide, appendedLines).commit();
}
