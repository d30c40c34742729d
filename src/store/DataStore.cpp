/*
 * Reads, appends and rewrites the encrypted record files kept in one directory. Reads go through
 * RecordReader and a VaultView that opens sealed records, and ReadRecordAt rereads a single line
 * at a known byte offset. Appends encrypt each record and add it at the end of its file, cutting
 * the file back on failure. Rewrites take two phases: prepareRewrite streams a file through a
 * decision callback into a QSaveFile while copying the old bytes into a companion, and
 * PendingRewrite::commitTogether puts all prepared files in place. It keeps each old file under a
 * spare name so a failure part way can restore the files already replaced.
 */
#include "store/DataStore.h"

#include "cipher/RecordCipher.h"
#include "store/OwnerOnly.h"
#include "store/ProtectedRecords.h"
#include "store/RecordReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every line written, appended or rewritten, ends with CR LF.
const char* const kLineEnd = "\r\n";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString readError(const QString& path, const QString& reason)
{
    return ReadErrorText(path, reason);
}

QString writeError(const QString& path, const QString& reason)
{
    return QObject::tr("The file %1 could not be written (%2). Nothing was changed.")
        .arg(shown(path), reason);
}

QString partialWriteError(
    const QString& path, const QString& reason, const QStringList& changed, const QStringList& kept)
{
    QStringList changedShown, keptShown;
    for (const QString& p : changed)
        changedShown << shown(p);
    for (const QString& p : kept)
        keptShown << shown(p);
    QString text = QObject::tr("The file %1 could not be written (%2), and the files already replaced could "
                               "not all be put back as they were. These files were changed: %3.")
                       .arg(shown(path), reason, changedShown.join(QStringLiteral(", ")));
    if (!keptShown.isEmpty())
        text += QLatin1Char(' ')
            + QObject::tr("Their previous contents are kept in: %1.")
                  .arg(keptShown.join(QStringLiteral(", ")));
    return text;
}

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    // Windows paths go as wide strings; elsewhere the bytes come from QFile::encodeName, as Qt
    // itself would use them.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Whether a second name for the file could be removed again: in a directory with the sticky bit only
// the file's owner can, so a link to another's file would be left behind.
bool linkRemovable(const QString& path)
{
#ifdef Q_OS_UNIX
    // If either stat fails, the answer is false, and keep falls back to copying the file.
    struct stat file = {}, folder = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0
        || ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return false;
    // Example: a file owned by another user, in a directory with the sticky bit, gives false
    // unless the process runs as root; a directory without the sticky bit always gives true.
    return !(folder.st_mode & S_ISVTX) || file.st_uid == ::geteuid() || ::geteuid() == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// A file's content from before a change, kept under a second name until the change is done, so that
// a failure later in the same change can put it back with one rename. A hard link keeps it without
// copying; where the file system allows none (or the file refuses links), a copy does.
class KeptFile
{
public:
    explicit KeptFile(const QString& path)
        : m_path(replacedPath(path))
    { }

    const QString& path() const { return m_path; }
    const QString& keptPath() const { return m_keptPath; }

    // False, with *reason set, when the content could not be kept. A missing file needs no copy:
    // putting it back removes what was made in its place.
    bool keep(QString* reason)
    {
        std::error_code error;
        const std::filesystem::path target = fsPath(m_path);
        m_existed = std::filesystem::exists(target, error);
        // m_existed is remembered so putBack knows whether to rename the old content back or to
        // remove the new file.
        if (!m_existed)
            return true;
        // A copy left by an earlier failure was named to the user; it stays.
        for (int n = 0; m_keptPath.isEmpty() || QFileInfo::exists(m_keptPath); ++n)
            m_keptPath = m_path + QStringLiteral(".undo") + (n ? QString::number(n) : QString());
        const std::filesystem::path kept = fsPath(m_keptPath);
        bool linked = false;
        // A hard link is tried only where it could be removed again. A failed link falls back to a
        // full copy with copy_file.
        if (linkRemovable(m_path)) {
            std::filesystem::create_hard_link(target, kept, error);
            linked = !error;
        }
        if (!linked) {
            error.clear();
            std::filesystem::copy_file(target, kept, error);
        }
        // On failure, any partial copy is removed and the name cleared, so neither discard nor
        // putBack later touches a file this step did not make.
        if (error) {
            std::error_code ignored;
            std::filesystem::remove(kept, ignored);
            m_keptPath.clear();
            *reason = QString::fromStdString(error.message());
            return false;
        }
        return true;
    }

    void markReplaced() { m_replaced = true; }

    // Gives a replaced file its previous content back; false when that failed, the kept copy then
    // staying where keptPath() names it. The kept copy of a file that was not replaced is removed.
    bool putBack(const ReplaceCheck& check)
    {
        if (!m_replaced) {
            discard();
            return true;
        }
        // If the check refuses the path, false is returned and the kept copy stays, so
        // commitTogether can name it.
        if (check && !check(m_path))
            return false;
        std::error_code error;
        // Renaming the kept copy over the new file restores the old content in one step and uses
        // up the copy. A file that did not exist before is restored by removing the new one.
        if (m_existed)
            std::filesystem::rename(fsPath(m_keptPath), fsPath(m_path), error);
        else
            std::filesystem::remove(fsPath(m_path), error);
        if (error)
            return false;
        m_replaced = false;
        m_keptPath.clear();
        return true;
    }

    void discard()
    {
        if (!m_keptPath.isEmpty())
            QFile::remove(m_keptPath);
        m_keptPath.clear();
    }

private:
    // QSaveFile replaces the target of a link, so that is the file to keep and to put back.
    static QString replacedPath(const QString& path)
    {
        const QFileInfo info(path);
        // canonicalFilePath is empty for a link whose target is missing, and then the given path
        // itself is used.
        const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
        return target.isEmpty() ? path : target;
    }

    QString m_path;
    QString m_keptPath;
    bool m_existed = false;
    bool m_replaced = false;
};

bool writeAll(QIODevice& device, QByteArrayView bytes)
{
    // Empty input counts as written without a call. Otherwise the write counts only when every
    // byte went out.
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
    // Any value outside the three cases gives an empty name.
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
    // A single rewrite goes through the same keep, replace and put-back steps as several.
    return commitTogether({this});
}

StoreResult PendingRewrite::commitTogether(const std::vector<PendingRewrite*>& rewrites)
{
    // Every file about to be replaced, companion before data file, in the order of the rewrites.
    struct Step
    {
        PendingRewrite* owner;
        std::unique_ptr<QSaveFile>* file;
        KeptFile kept;
    };
    std::vector<Step> steps;
    for (PendingRewrite* rewrite : rewrites) {
        // A rewrite whose preparation failed ends the commit before any file is kept or replaced.
        // Its error is returned as it stands.
        if (!rewrite->m_result.ok())
            return rewrite->m_result;
        // Each rewrite adds its companion before its data file. Rollback walks the steps in
        // reverse, so a data file is restored before its companion.
        for (std::unique_ptr<QSaveFile>* file : {&rewrite->m_companion, &rewrite->m_file}) {
            if (*file)
                steps.push_back({rewrite, file, KeptFile((*file)->fileName())});
        }
    }
    // An uncommitted QSaveFile that is destroyed drops its temporary file, so the target stays
    // untouched.
    const auto discardAll = [&] {
        for (PendingRewrite* rewrite : rewrites) {
            rewrite->m_companion.reset(); // uncommitted: discarded, the file stays as it was
            rewrite->m_file.reset();
        }
    };

    StoreResult result;
    // Every old file is kept before any is replaced. If one cannot be kept, the copies already
    // made are removed and nothing is replaced.
    for (Step& step : steps) {
        QString reason;
        if (!step.kept.keep(&reason)) {
            result.error = writeError(step.kept.path(), reason);
            for (Step& s : steps)
                s.kept.discard();
            discardAll();
            return result;
        }
    }

    // Files are replaced in step order. The replace check is asked before each commit, and
    // markReplaced follows only a successful commit, so putBack restores only files that really
    // changed.
    for (Step& step : steps) {
        QSaveFile& file = **step.file;
        const ReplaceCheck& check = step.owner->m_replaceCheck;
        QString reason;
        if (check && !check(file.fileName()))
            reason = QObject::tr("it could not be replaced");
        else if (!file.commit())
            reason = file.errorString();
        else
            step.kept.markReplaced();
        step.file->reset();
        if (reason.isEmpty())
            continue;

        QStringList changed, kept;
        // Steps not yet reached, or that failed, are not marked replaced, so putBack only removes
        // their kept copies. Each file that could not be restored is prepended, keeping the list
        // in step order.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (!it->kept.putBack(it->owner->m_replaceCheck)) {
                changed.prepend(it->kept.path());
                if (!it->kept.keptPath().isEmpty())
                    kept.prepend(it->kept.keptPath());
            }
        }
        discardAll();
        result.changedFiles = changed;
        // If every replaced file was restored, the error says nothing changed. Otherwise it lists
        // the files left changed and where their old contents are kept.
        result.error = changed.isEmpty() ? writeError(step.kept.path(), reason)
                                         : partialWriteError(step.kept.path(), reason, changed, kept);
        return result;
    }

    // On success the kept copies go, and the counts add up: rewrites that affected 3 and 2 records
    // report 5.
    for (Step& step : steps)
        step.kept.discard();
    for (const PendingRewrite* rewrite : rewrites) {
        result.affected += rewrite->m_result.affected;
        result.unopened += rewrite->m_result.unopened;
    }
    return result;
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
    VaultView vault(m_vault.get(), file);
    // A failed check of the standard lines ends the read with its error, and visit is never
    // called.
    vault.checkStandardLines(path(file), &result.error);
    if (result.ok() && reader.open(path(file), &result.error)) {
        reader.read(
            &result.error, vault, [](QByteArrayView) {}, visit);
    }
    // unopened is reported even when the read failed part way.
    result.unopened = vault.unopened();
    return result;
}

StoreResult DataStore::ReadRecordAt(
    DataFile file, qint64 offset, const std::function<void(const Record&)>& visit) const
{
    StoreResult result;
    QFile in(path(file));
    // A negative offset or a missing file gives an ok result without calling visit.
    if (offset < 0 || !in.exists())
        return result;
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = readError(in.fileName(), in.errorString());
        return result;
    }
    // Only the start of a line: the byte before it ends the line before.
    const qint64 from = offset > 0 ? offset - 1 : 0;
    // The longest record a reader takes, as padded hex, with its line end.
    const QByteArray bytes = in.seek(from) ? in.read(kMaxLineChars + 3) : QByteArray();
    if (offset > 0 && !bytes.startsWith('\n'))
        return result;
    // Skips the one byte read before the line, or nothing when offset is 0.
    QByteArrayView line = QByteArrayView(bytes).sliced(offset - from);
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return result;
    VaultView vault(m_vault.get(), file);
    vault.checkStandardLines(path(file), &result.error);
    if (!result.ok())
        return result;
    // The record carries the offset it was asked for, as a full read would give it.
    const auto place = [offset](Record record) {
        record.offset = offset;
        return record;
    };
    if (vault.opens()) {
        vault.openRun({line});
        visit(place(vault.viewAt(0, line)));
    } else {
        // Cut at the longest a record gives: what is left of a longer line is no record either.
        const QString text = line.size() > kMaxLineChars ? QString() : DecryptText(line);
        visit(place(vault.view(line, text)));
    }
    result.unopened = vault.unopened();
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
    // Each touched file is cut back to the size it had before this call, or removed if it did not
    // exist. This includes the file whose write just failed.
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
    // A batch is encrypted in memory in full before its file is opened. Its size and existence are
    // recorded just before the open.
    for (const auto& [file, records] : batches) {
        QByteArray lines;
        for (const QString& record : records) {
            lines += cipher.encrypt(storedText(file, record));
            lines += kLineEnd;
        }
        QFile out(path(file));
        touched.append({out.fileName(), out.size(), out.exists()});
        // A failure in any batch undoes the batches already written too, so the call adds all
        // records or none.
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
    // Every early return leaves pending without files, and its commit then returns this error.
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
    // The data file is written through a QSaveFile at its own path, so the file on disk stays as
    // it was until commit.
    auto out = std::make_unique<QSaveFile>(path(file));
    if (!OpenOwnerOnly(*out)) {
        result.error = writeError(out->fileName(), out->errorString());
        companion->cancelWriting();
        return pending;
    }
    RecordCipher cipher;
    VaultView vault(m_vault.get(), file);
    vault.checkStandardLines(path(file), &result.error);
    if (!result.ok()) {
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    QByteArray buffer;
    // Output collects in a 64 KiB buffer; put writes it out once it reaches that size. written
    // stays false after the first failed write.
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
    // A kept line too long for any record is copied from the file a piece at a time, never held whole.
    QFile source(path(file));
    QByteArray piece;
    QString copyError;
    // The buffer is written first so output keeps record order. The source is opened once,
    // unbuffered, and copied in 512 KiB pieces from record.offset for record.length bytes. The
    // first piece must start with the bytes the reader held, so a 2 MB line takes four pieces and
    // is never held whole.
    const auto copyLong = [&](const Record& record) {
        written = written && writeAll(*out, buffer);
        buffer.clear();
        if (!source.isOpen() && !source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            copyError = readError(source.fileName(), source.errorString());
            return;
        }
        piece.resize(1 << 19);
        bool ok = source.seek(record.offset);
        for (qint64 left = record.length; ok && left > 0;) {
            const qint64 got = source.read(piece.data(), std::min<qint64>(left, piece.size()));
            // The start must be the one the reader saw: the file may not change under a rewrite.
            ok = got > 0
                && (left < record.length || QByteArrayView(piece.constData(), got).startsWith(record.line));
            written = written && ok && writeAll(*out, QByteArrayView(piece.constData(), got));
            left -= got;
        }
        if (!ok) {
            copyError = readError(source.fileName(),
                source.error() != QFileDevice::NoError ? source.errorString()
                                                       : QObject::tr("it changed while it was read"));
            return;
        }
        // The line end goes through the buffer, so it follows the copied bytes.
        buffer += kLineEnd;
    };
    // Each chunk the reader hands over goes to the companion unchanged, so the companion becomes a
    // copy of the file's bytes from before this rewrite.
    const bool read = reader.read(
        &result.error, vault, [&](QByteArrayView chunk) { copied = copied && writeAll(*companion, chunk); },
        [&](const Record& record) {
            // Keep writes the existing cipher line as read, without decrypting it. Replace
            // encrypts the new text, sealed when seals() says so. Drop writes nothing. Replace and
            // Drop both count in affected.
            const RewriteAction action = decide(record);
            switch (action.kind) {
            case RewriteAction::Keep:
                if (record.length > record.line.size())
                    copyLong(record);
                else
                    put(record.line);
                break;
            case RewriteAction::Replace:
                put(cipher.encrypt(storedText(file, action.replacement)));
                ++result.affected;
                break;
            case RewriteAction::Drop:
                ++result.affected;
                break;
            }
        });
    if (!read || !copyError.isEmpty()) {
        // A reader error takes precedence; the copy error is reported only when the reader had
        // none.
        if (result.error.isEmpty())
            result.error = copyError;
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    // The companion is complete once the read ends, so it is checked before the appended lines are
    // added to the new file.
    if (!copied || !companion->flush()) {
        result.error = writeError(companion->fileName(), companion->errorString());
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    // The appended lines are written as given, with no encryption here, after every kept and
    // replaced record.
    for (const QByteArray& line : appendedLines)
        put(line);
    written = written && writeAll(*out, buffer) && out->flush();
    if (!written) {
        result.error = writeError(out->fileName(), out->errorString());
        companion->cancelWriting();
        out->cancelWriting();
        return pending;
    }
    // On success both files move into pending still uncommitted, along with the replace check;
    // nothing on disk has changed yet.
    result.unopened = vault.unopened();
    pending.m_companion = std::move(companion);
    pending.m_file = std::move(out);
    pending.m_replaceCheck = m_replaceCheck;
    return pending;
}

StoreResult DataStore::RewriteDataFile(
    DataFile file, const RewriteDecision& decide, const QList<QByteArray>& appendedLines) const
{
    return prepareRewrite(file, decide, appendedLines).commit();
}

StoreResult DataStore::RewriteDataFiles(const QList<FileRewrite>& rewrites) const
{
    return RewriteDataFiles(rewrites, {});
}

StoreResult DataStore::RewriteDataFiles(
    const QList<FileRewrite>& rewrites, const std::function<QString()>& beforeCommit) const
{
    // Dependents first: an account names its owner and category, a category its owner.
    const auto rank = [](DataFile file) {
        // Example: {Users, Accounts} is prepared and committed as Accounts, then Users.
        // stable_sort keeps the caller's order between rewrites of the same file.
        return file == DataFile::Accounts ? 0 : file == DataFile::Categories ? 1 : 2;
    };
    std::vector<const FileRewrite*> ordered;
    for (const FileRewrite& rewrite : rewrites)
        ordered.push_back(&rewrite);
    std::stable_sort(ordered.begin(), ordered.end(),
        [&](const FileRewrite* a, const FileRewrite* b) { return rank(a->file) < rank(b->file); });

    std::vector<PendingRewrite> pending;
    pending.reserve(ordered.size());
    for (const FileRewrite* rewrite : ordered) {
        // Preparing stops at the first failure. The files prepared before it are dropped
        // uncommitted when pending is destroyed.
        pending.push_back(prepareRewrite(rewrite->file, rewrite->decide, rewrite->appendedLines));
        if (!pending.back().result().ok())
            return pending.back().result();
    }
    if (beforeCommit) {
        // beforeCommit runs after every file is prepared and before any is replaced; any non-empty
        // text it returns refuses the whole change.
        if (QString error = beforeCommit(); !error.isEmpty()) {
            StoreResult refused;
            refused.error = std::move(error);
            return refused; // the prepared files are discarded uncommitted
        }
    }
    std::vector<PendingRewrite*> all;
    for (PendingRewrite& rewrite : pending)
        all.push_back(&rewrite);
    return PendingRewrite::commitTogether(all);
}

StoreResult DataStore::SyncCompanions(const QList<DataFile>& files) const
{
    StoreResult result;
    for (const DataFile file : files) {
        // A missing data file means its companion is removed too, so the two agree.
        QFile source(path(file));
        if (!source.exists()) {
            QFile companion(companionPath(file));
            if (companion.exists() && !companion.remove()) {
                result.error = writeError(companion.fileName(), companion.errorString());
                return result;
            }
            continue;
        }
        if (!source.open(QIODevice::ReadOnly)) {
            result.error = readError(source.fileName(), source.errorString());
            return result;
        }
        // The copy goes through a QSaveFile, so a copy that fails leaves the previous companion in
        // place.
        QSaveFile companion(companionPath(file));
        if (!OpenOwnerOnly(companion)) {
            result.error = writeError(companion.fileName(), companion.errorString());
            return result;
        }
        QByteArray chunk;
        bool ok = true;
        // The loop ends on an empty read, which is either the end of the file or an error;
        // source.error() below tells the two apart.
        while (ok && !(chunk = source.read(1 << 19)).isEmpty())
            ok = writeAll(companion, chunk);
        if (!ok || source.error() != QFileDevice::NoError || !companion.flush() || !companion.commit()) {
            result.error = writeError(companion.fileName(), companion.errorString());
            companion.cancelWriting();
            return result;
        }
    }
    return result;
}

bool DataStore::seals(DataFile file, QStringView record) const
{
    // Sealing needs a vault with sealWrites set and never applies to the Users file. It then
    // applies only to records owned by the vault's owner that are not already protected text.
    if (!m_vault || !m_vault->sealWrites || file == DataFile::Users)
        return false;
    return IsOwnedBy(record, m_vault->owner) && !IsProtectedText(record);
}

QString DataStore::storedText(DataFile file, const QString& record) const
{
    return seals(file, record) ? SealRecord(m_vault->key, file, record) : record;
}

qsizetype DataStore::storedLength(DataFile file, QStringView record) const
{
    // Gives the length of the text as it would be stored, from SealedLength when sealing applies
    // and from the record's own size otherwise.
    return seals(file, record) ? SealedLength(file, record) : record.size();
}

QByteArray DataStore::cipherLine(DataFile file, const QString& record) const
{
    // The cipher line for a record: sealed when seals() says so, then encrypted by EncryptText.
    return EncryptText(storedText(file, record));
}
