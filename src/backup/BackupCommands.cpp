#include "backup/BackupCommands.h"

#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/Session.h"
#include "store/DateText.h"

#include <QObject>
#include <QSettings>

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// A line belongs to the user by its first field alone, whatever number of fields follows: an export
// takes every such line and an import replaces every such line, so that importing the same file twice
// gives what importing it once does.
bool ownedBy(const Record& record, const QString& userId)
{
    return !OwnedFields(record.text, userId, 1).isEmpty();
}

// The lines of one data file that belong to the user, as stored.
StoreResult ownedLines(const DataStore& store, DataFile file, const QString& userId, QList<QByteArray>* lines)
{
    return store.ReadRecords(file, [&](const Record& record) {
        if (ownedBy(record, userId))
            lines->append(record.line.toByteArray());
    });
}

Message importFailure(const QString& error)
{
    return StoreFailure(text(kImportTitle), error);
}

} // namespace

void RunExport(const Session& session, MessageService& messages, FileDialogService& files)
{
    const QString title = text(kExportTitle);
    if (auto refused = RefuseOwner(title, session.SignedInUser.id)) {
        messages.inform(refused->message);
        return;
    }
    if (messages.ask({title, text(kExportQuestion), Buttons::YesNo, Answer::Yes}) != Answer::Yes)
        return;
    const QString path = files.saveFileName(title, text(kExportFilter), LastFolder(*session.settings()));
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
    RememberFolder(*session.settings(), path);
    messages.inform({title, text(kExportDone), MessageIcon::Information});
}

bool RunImport(const Session& session, MessageService& messages, FileDialogService& files,
    BackupPasswordService& passwords)
{
    const QString title = text(kImportTitle);
    if (auto refused = RefuseOwner(title, session.SignedInUser.id)) {
        messages.inform(refused->message);
        return false;
    }
    const QString path
        = files.openFileName(text(kOpenTitle), text(kOpenFilter), LastFolder(*session.settings()));
    if (path.isEmpty())
        return false;

    const Message badFormat {title, text(kImportBadFormat), MessageIcon::Information};
    const ExportReadResult read = ReadExportFile(path);
    if (read.status == ExportReadResult::Unreadable) {
        messages.inform(importFailure(read.error));
        return false;
    }
    // The user found a file there; a refusal below does not make the folder a worse place to look.
    RememberFolder(*session.settings(), path);
    if (read.status != ExportReadResult::Ok) {
        messages.inform(badFormat);
        return false;
    }
    const QString& userId = session.SignedInUser.id;
    const Message wrongCredentials {title, text(kImportWrongCredentials), MessageIcon::Information};
    if (read.credentials.userId != userId) {
        messages.inform(wrongCredentials);
        return false;
    }
    // A backup made before a change of master password: the user proves it is theirs with the password
    // it was made with. Cancelling ends the restore quietly.
    if (read.credentials.password != session.SignedInUser.password) {
        const std::optional<QString> typed = passwords.askBackupPassword();
        if (!typed)
            return false;
        if (*typed != read.credentials.password) {
            messages.inform(wrongCredentials);
            return false;
        }
    }
    // Checked after the credentials, so that another user's export gets the credentials message.
    if (!AllLinesOwnedBy(read.file, userId)) {
        messages.inform(badFormat);
        return false;
    }
    if (messages.ask({title, text(kImportQuestion), Buttons::YesNo, Answer::Yes}) != Answer::Yes)
        return false;

    // Both files change, or neither.
    const RewriteDecision dropOwn = [&userId](const Record& record) {
        return ownedBy(record, userId) ? RewriteAction::drop() : RewriteAction::keep();
    };
    const StoreResult written = session.store().RewriteDataFiles({
        {DataFile::Categories, dropOwn, read.file.categoryLines},
        {DataFile::Accounts, dropOwn, read.file.accountLines},
    });
    if (!written.ok()) {
        messages.inform(importFailure(written.error));
        return !written.changedFiles.isEmpty(); // the view must show what the files now hold
    }
    messages.inform({title, text(kImportDone), MessageIcon::Information});
    return true;
}
