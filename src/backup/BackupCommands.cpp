#include "backup/BackupCommands.h"

#include "backup/ExportFile.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/Session.h"
#include "store/DateText.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSaveFile>

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

int fieldCount(DataFile file)
{
    return file == DataFile::Categories ? kCategoryFields : kAccountFields;
}

// A line too damaged to hold a whole record of its file belongs to nobody: an export leaves it out and
// an import keeps it, as every rewrite keeps damaged lines.
bool ownedBy(const Record& record, DataFile file, const QString& userId)
{
    return !OwnedFields(record.text, userId, fieldCount(file)).isEmpty();
}

// The lines of one data file that belong to the user, as stored.
StoreResult ownedLines(const DataStore& store, DataFile file, const QString& userId, QList<QByteArray>* lines)
{
    return store.ReadRecords(file, [&](const Record& record) {
        if (ownedBy(record, file, userId))
            lines->append(record.line.toByteArray());
    });
}

// Puts a data file back from its companion, after the other file of the same change failed to commit.
bool restoreFromCompanion(const DataStore& store, DataFile file)
{
    QFile companion(store.companionPath(file));
    if (!companion.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = companion.readAll();
    if (companion.error() != QFileDevice::NoError)
        return false;
    QSaveFile out(store.path(file));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit();
}

Message importFailure(const QString& error)
{
    return StoreFailure(text(kImportTitle), error);
}

} // namespace

void RunExport(const Session& session, MessageService& messages, FileDialogService& files)
{
    const QString title = text(kExportTitle);
    if (messages.ask({title, text(kExportQuestion), Buttons::YesNo, Answer::Yes}) != Answer::Yes)
        return;
    const QString path = files.saveFileName(title, text(kExportFilter));
    if (path.isEmpty())
        return;

    const DataStore& store = session.store();
    const QString& userId = session.SignedInUser.id;
    ExportCredentials credentials {userId, QString(), DateToText(session.today())};
    // The password stored now, which may differ from the one typed at sign-in after a change.
    StoreResult read = store.ReadRecords(DataFile::Users, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, userId, kUserFields);
        if (!fields.isEmpty())
            credentials.password = fields[1].toString();
    });
    ExportFile file;
    if (read.ok())
        read = ownedLines(store, DataFile::Categories, userId, &file.categoryLines);
    if (read.ok())
        read = ownedLines(store, DataFile::Accounts, userId, &file.accountLines);
    if (!read.ok()) {
        messages.inform(
            StoreFailure(title, read.error + QLatin1Char(' ') + QObject::tr("No export file was made.")));
        return;
    }
    file.credentialsLine = CredentialsLine(credentials);

    if (const QString error = WriteExportFile(path, file); !error.isEmpty()) {
        messages.inform(StoreFailure(title, error));
        return;
    }
    messages.inform({title, text(kExportDone), MessageIcon::Information});
}

bool RunImport(const Session& session, MessageService& messages, FileDialogService& files)
{
    const QString title = text(kImportTitle);
    const QString path = files.openFileName(text(kOpenTitle), text(kOpenFilter));
    if (path.isEmpty())
        return false;

    const Message badFormat {title, text(kImportBadFormat), MessageIcon::Information};
    const ExportReadResult read = ReadExportFile(path);
    if (read.status == ExportReadResult::Unreadable) {
        messages.inform(importFailure(read.error));
        return false;
    }
    if (read.status != ExportReadResult::Ok) {
        messages.inform(badFormat);
        return false;
    }
    const QString& userId = session.SignedInUser.id;
    if (read.credentials.userId != userId || read.credentials.password != session.SignedInUser.password) {
        messages.inform({title, text(kImportWrongCredentials), MessageIcon::Information});
        return false;
    }
    // Checked after the credentials, so that another user's export gets the credentials message.
    if (!AllLinesOwnedBy(read.file, userId)) {
        messages.inform(badFormat);
        return false;
    }
    if (messages.ask({title, text(kImportQuestion), Buttons::YesNo, Answer::Yes}) != Answer::Yes)
        return false;

    // Both files are prepared before either is replaced, so a failure leaves the user's data whole.
    const DataStore& store = session.store();
    const auto dropOwn = [&userId](DataFile file) {
        return [&userId, file](const Record& record) {
            return ownedBy(record, file, userId) ? RewriteAction::drop() : RewriteAction::keep();
        };
    };
    PendingRewrite categories
        = store.prepareRewrite(DataFile::Categories, dropOwn(DataFile::Categories), read.file.categoryLines);
    if (!categories.result().ok()) {
        messages.inform(importFailure(categories.result().error));
        return false;
    }
    PendingRewrite accounts
        = store.prepareRewrite(DataFile::Accounts, dropOwn(DataFile::Accounts), read.file.accountLines);
    if (!accounts.result().ok()) {
        messages.inform(importFailure(accounts.result().error));
        return false;
    }
    if (const StoreResult done = categories.commit(); !done.ok()) {
        messages.inform(importFailure(done.error));
        return false;
    }
    if (const StoreResult done = accounts.commit(); !done.ok()) {
        if (restoreFromCompanion(store, DataFile::Categories)) {
            messages.inform(importFailure(done.error));
            return false;
        }
        messages.inform(importFailure(
            QObject::tr("The file %1 could not be written, so only the categories were restored from the "
                        "export file. The categories from before are kept in %2.")
                .arg(QDir::toNativeSeparators(store.path(DataFile::Accounts)),
                    QDir::toNativeSeparators(store.companionPath(DataFile::Categories)))));
        return true;
    }
    messages.inform({title, text(kImportDone), MessageIcon::Information});
    return true;
}
