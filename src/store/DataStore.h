#pragma once

#include "cipher/VaultCrypto.h"
#include "store/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QSaveFile;

enum class DataFile { Users, Categories, Accounts };

QString FileName(DataFile file); // "usr.enc", "categories.enc", "secured_db.enc"
QString CompanionName(DataFile file); // "usr_new.enc", "categories_new.enc", "secured_db_new.enc"

// One line of a data file: the cipher line as stored and the record text it deciphers to
// (empty or meaningless for a damaged line).
// For the records of the signed-in user's protected vault, the text is the standard record text the
// line opened to (sealed is then true).
struct Record
{
    QByteArrayView line;
    const QString& text;
    bool sealed = false;
    qint64 offset = -1; // where the line starts in its file
    // A line of the open vault's owner that is not taken as theirs (counted in unopened); rewrites keep it.
    bool passedOver = false;
    // The length in the file of a line longer than any record that a read passed over a piece at a
    // time, line then holding only its start; -1 otherwise.
    qint64 length = -1;
};

struct OpenVault;

// Success, or why a file could not be read or written (a sentence for the user).
struct StoreResult
{
    QString error;
    int affected = 0; // lines a rewrite replaced or dropped
    int unopened = 0; // lines of the open vault's owner that did not open (left as they are)
    // After a failed change of several files: those left changed because they could not be put back.
    QStringList changedFiles;
    bool ok() const { return error.isEmpty(); }
};

// What a rewrite does with one existing line.
struct RewriteAction
{
    enum Kind { Keep, Drop, Replace } kind = Keep;
    QString replacement; // record text, for Replace
    static RewriteAction keep() { return {}; }
    static RewriteAction drop() { return {Drop, {}}; }
    static RewriteAction replace(QString record) { return {Replace, std::move(record)}; }
};
using RewriteDecision = std::function<RewriteAction(const Record&)>;

// One file's part of a change of several files.
struct FileRewrite
{
    DataFile file;
    RewriteDecision decide;
    QList<QByteArray> appendedLines = {};
};

// Asked with the path of every file about to be put in place or put back; false makes that step fail
// as a refused rename would. Lets tests fail one chosen file of a change.
using ReplaceCheck = std::function<bool(const QString& path)>;

// A rewrite whose new content (and companion) is written but not yet in place; commit() puts the
// companion, then the data file in place, each atomically, and puts the companion back if the data
// file cannot follow; destroying it uncommitted leaves both as they were.
class PendingRewrite
{
public:
    PendingRewrite();
    PendingRewrite(PendingRewrite&&) noexcept;
    PendingRewrite& operator=(PendingRewrite&&) noexcept;
    ~PendingRewrite();
    const StoreResult& result() const { return m_result; }
    StoreResult commit();

private:
    friend class DataStore;
    // Puts the rewrites in place in the order given as one unit: if one fails, every file already
    // replaced (data files and companions) gets its previous content back.
    static StoreResult commitTogether(const std::vector<PendingRewrite*>& rewrites);

    std::unique_ptr<QSaveFile> m_companion;
    std::unique_ptr<QSaveFile> m_file;
    StoreResult m_result;
    ReplaceCheck m_replaceCheck;
};

// The data files of one data directory. Every call opens, uses and closes its files.
class DataStore
{
public:
    explicit DataStore(QString directory);

    const QString& directory() const { return m_directory; }
    QString path(DataFile file) const;
    QString companionPath(DataFile file) const;

    // Calls visit for every line, first to last. A missing file holds no records.
    StoreResult ReadRecords(DataFile file, const std::function<void(const Record&)>& visit) const;

    // Calls visit once, for the line that starts at offset (a place an earlier read gave), unless the
    // file ends there. What it finds must be checked: the file may have changed since.
    StoreResult ReadRecordAt(
        DataFile file, qint64 offset, const std::function<void(const Record&)>& visit) const;

    // Appends one record. A missing file is created; a failed write leaves the file as it was.
    StoreResult AppendRecord(DataFile file, const QString& record) const;

    // Appends records to several files as one unit: if any write fails, every file is put back.
    StoreResult AppendRecords(const QList<std::pair<DataFile, QStringList>>& batches) const;

    // Copies the file to its companion, then writes the kept, replaced and appended lines in
    // place of it in one atomic step. appendedLines are cipher lines, written as they are.
    StoreResult RewriteDataFile(
        DataFile file, const RewriteDecision& decide, const QList<QByteArray>& appendedLines = {}) const;

    // The first half of RewriteDataFile, for changes that must prepare several files before
    // replacing any of them.
    PendingRewrite prepareRewrite(
        DataFile file, const RewriteDecision& decide, const QList<QByteArray>& appendedLines = {}) const;

    // Rewrites several files as one unit. Every new content is prepared before any file is replaced;
    // they are put in place accounts first, then categories, then users, so that a process stopped
    // between two of them leaves a state that the same command finishes when it is repeated. If one
    // cannot be put in place, the files already replaced get their previous content back, companions
    // included; a failure names the files that could not be put back (changedFiles).
    StoreResult RewriteDataFiles(const QList<FileRewrite>& rewrites) const;

    // Rewrites several files as one unit, as above; beforeCommit is asked once every new content is
    // prepared, and an error it returns leaves every file as it was.
    StoreResult RewriteDataFiles(
        const QList<FileRewrite>& rewrites, const std::function<QString()>& beforeCommit) const;

    // Makes each companion hold what its data file holds (a missing data file, no companion), so that
    // no earlier content lingers there.
    StoreResult SyncCompanions(const QList<DataFile>& files) const;

    void setReplaceCheck(ReplaceCheck check) { m_replaceCheck = std::move(check); }

    // The signed-in user's protected vault: their records are opened as they are read and sealed as
    // they are written. Null for a standard vault.
    void setVault(std::shared_ptr<const OpenVault> vault) { m_vault = std::move(vault); }
    const OpenVault* vault() const { return m_vault.get(); }
    const std::shared_ptr<const OpenVault>& sharedVault() const { return m_vault; }

    // The record text a record is stored as: sealed when it belongs to the open vault.
    QString storedText(DataFile file, const QString& record) const;
    // Its length, without sealing it.
    qsizetype storedLength(DataFile file, QStringView record) const;
    // The cipher line of a record, as appended by a rewrite.
    QByteArray cipherLine(DataFile file, const QString& record) const;

    // The cost of the key derivation for the wraps this store writes.
    const KdfParams& kdfParams() const { return m_kdfParams; }
    void setKdfParams(KdfParams params) { m_kdfParams = params; }

private:
    bool seals(DataFile file, QStringView record) const;

    QString m_directory;
    ReplaceCheck m_replaceCheck;
    std::shared_ptr<const OpenVault> m_vault;
    KdfParams m_kdfParams = DefaultKdfParams();
};
