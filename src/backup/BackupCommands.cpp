#include "backup/BackupCommands.h"

#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "cipher/RecordCipher.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/Session.h"
#include "store/DateText.h"
#include "store/ProtectedRecords.h"
#include "users/VaultOperations.h"

#include <QDir>
#include <QObject>
#include <QSettings>

#include <algorithm>

namespace {

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// The lines of one data file that belong to the user, as stored. A line belongs to the user by its first
// field alone, whatever number of fields follows: an export takes every such line and an import replaces
// every such line, so that importing the same file twice gives what importing it once does. A protected
// vault whose protection is still unfinished may hold standard records of the user: those are sealed on
// the way out, so that an export of a protected vault holds no field of it.
StoreResult ownedLines(const DataStore& store, DataFile file, const QString& userId, QList<QByteArray>* lines)
{
    const OpenVault* vault = store.vault();
    return store.ReadRecords(file, [&](const Record& record) {
        if (!IsOwnedBy(record.text, userId))
            return;
        if (vault && !vault->finished && !record.sealed && !record.passedOver
            && !IsProtectedText(record.text))
            lines->append(store.cipherLine(file, record.text));
        else
            lines->append(record.line.toByteArray());
    });
}

// The export's category and account lines as they are to be written for the vault in its present form:
// protected records opened (with the key the credentials gave, or the vault's own), then written through
// the store, which seals them for a protected vault. Lines that do not open are carried as they are.
struct RestoredLines
{
    QList<QByteArray> categoryLines;
    QList<QByteArray> accountLines;
    int unopened = 0;
    QString refusal; // a record that cannot be stored in the vault's form; nothing is to be written
};

RestoredLines restoredLines(
    const DataStore& store, const ExportFile& file, bool protectedExport, const SecretBytes& exportKey)
{
    const OpenVault* vault = store.vault();
    RecordCipher cipher;
    RestoredLines out;
    const auto restore = [&](DataFile dataFile, const QList<QByteArray>& lines, QList<QByteArray>* into) {
        for (const QByteArray& line : lines) {
            const QString text = cipher.decrypt(line);
            QString record;
            if (IsSealedRecordText(text)) {
                std::optional<QString> opened;
                if (!exportKey.isNull())
                    opened = OpenRecord(exportKey, dataFile, text);
                if (!opened && vault)
                    opened = OpenRecord(vault->key, dataFile, text);
                if (!opened) {
                    into->append(line);
                    ++out.unopened;
                    continue;
                }
                record = std::move(*opened);
            } else if (protectedExport) {
                // The vault did not write it: as in a finished protected vault, it is not taken as a record.
                into->append(line);
                ++out.unopened;
                continue;
            } else if (!vault) {
                into->append(line); // a standard export into a standard vault: byte for byte
                continue;
            } else if (IsProtectedText(text)) {
                // A short line that the vault cannot seal, and will not take as its own: kept, counted.
                into->append(line);
                ++out.unopened;
                continue;
            } else {
                record = text;
            }
            if (out.refusal.isEmpty() && store.storedLength(dataFile, record) > kMaxRecordChars) {
                const QList<QStringView> fields = SplitFields(record, kAccountFields);
                out.refusal = dataFile == DataFile::Accounts && !fields.isEmpty()
                    ? QObject::tr("The account \"%1\" in the category \"%2\" of the backup is too long to "
                                  "be stored in your protected vault. Nothing was changed.")
                          .arg(fields[AccountField::Name], fields[AccountField::Category])
                    : QObject::tr("A record of the backup is too long to be stored in your protected vault. "
                                  "Nothing was changed.");
            }
            into->append(store.cipherLine(dataFile, record));
        }
    };
    restore(DataFile::Categories, file.categoryLines, &out.categoryLines);
    restore(DataFile::Accounts, file.accountLines, &out.accountLines);
    return out;
}

// Whether a protected record of the export opens with the vault's key: the export was made from this
// vault (or one with the same key), whatever the master password was then.
bool opensWithVaultKey(const OpenVault& vault, const ExportFile& file)
{
    RecordCipher cipher;
    const auto opensIn = [&](DataFile dataFile, const QList<QByteArray>& lines) {
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) {
            const QString text = cipher.decrypt(line);
            return IsSealedRecordText(text) && OpenRecord(vault.key, dataFile, text).has_value();
        });
    };
    return opensIn(DataFile::Categories, file.categoryLines)
        || opensIn(DataFile::Accounts, file.accountLines);
}

QString importDone(int unopened)
{
    QString done = text(kImportDone);
    if (unopened == 1)
        done += QObject::tr("\n\n1 line of the backup could not be opened; it was kept as it is.");
    else if (unopened > 1)
        done += QObject::tr("\n\n%1 lines of the backup could not be opened; they were kept as they are.")
                    .arg(unopened);
    return done;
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
    StoredUser stored;
    StoreResult read = FindStoredUser(store, userId, &stored);
    if (store.vault()) {
        // In place of the password, the line that opens the records: the export is as safe as the vault.
        if (read.ok() && stored.form != StoredUser::Protected)
            read.error = QObject::tr("Your user line in %1 is not in the protected form.")
                             .arg(QDir::toNativeSeparators(store.path(DataFile::Users)));
        credentials.vaultLine = std::move(stored.line);
    } else if (!stored.passwords.isEmpty()) {
        // The password stored now, which may differ from the one typed at sign-in after a change.
        credentials.password = stored.passwords.last();
    }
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
    BackupPasswordService& passwords, const SlowStepRunner& runSlow)
{
    // The step reads only copies: the session stays on this thread.
    const auto slow = [&runSlow](const std::function<void()>& step) { runSlow ? runSlow(step) : step(); };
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
    // The export is the user's when its records open with the vault's key, or when the master password
    // now in force is the one it was made with (a protected export: that password opens its wrapped key;
    // a protected vault: the export's password opens the vault's own, since the typed one is not kept).
    // The password in force is the one the user file holds now, as Backup writes it: after a change of
    // master password the one typed at sign-in is no longer it.
    const DataStore& store = session.store();
    const OpenVault* vault = store.vault();
    const ExportCredentials& credentials = read.credentials;
    StoredUser stored;
    if (const StoreResult found = FindStoredUser(store, userId, &stored); !found.ok()) {
        messages.inform(importFailure(found.error));
        return false;
    }
    const QString storedPassword = stored.form == StoredUser::Standard && !stored.passwords.isEmpty()
        ? stored.passwords.last()
        : QString();
    SecretBytes exportKey; // opens the records of a protected export
    bool accepted = false;
    if (credentials.isProtected()) {
        if (vault && opensWithVaultKey(*vault, read.file)) {
            exportKey = vault->key.copy();
            accepted = true;
        } else if (!vault && !storedPassword.isEmpty()) {
            slow([&] { exportKey = credentials.vaultLine->unwrap(storedPassword); });
            accepted = !exportKey.isNull();
        }
    } else if (vault) {
        slow([&] {
            accepted = stored.form == StoredUser::Protected
                && PasswordOpens(stored, credentials.password, nullptr);
        });
    } else {
        accepted = !storedPassword.isEmpty() && credentials.password == storedPassword;
    }
    // A backup made before a change of master password: the user proves it is theirs with the password
    // it was made with. Cancelling ends the restore quietly.
    if (!accepted) {
        const std::optional<QString> typed = passwords.askBackupPassword();
        if (!typed)
            return false;
        if (credentials.isProtected()) {
            if (!typed->isEmpty())
                slow([&] { exportKey = credentials.vaultLine->unwrap(*typed); });
            accepted = !exportKey.isNull();
        } else {
            accepted = *typed == credentials.password;
        }
        if (!accepted) {
            messages.inform(wrongCredentials);
            return false;
        }
    }
    // Checked after the credentials, so that another user's export gets the credentials message.
    if (!AllLinesOwnedBy(read.file, userId)) {
        messages.inform(badFormat);
        return false;
    }
    const RestoredLines restored = restoredLines(store, read.file, credentials.isProtected(), exportKey);
    if (!restored.refusal.isEmpty()) {
        messages.inform({title, restored.refusal, MessageIcon::Warning});
        return false;
    }
    if (messages.ask({title, text(kImportQuestion), Buttons::YesNo, Answer::Yes}) != Answer::Yes)
        return false;

    // Both files change, or neither.
    const RewriteDecision dropOwn = [&userId](const Record& record) {
        return IsOwnedBy(record.text, userId) ? RewriteAction::drop() : RewriteAction::keep();
    };
    const StoreResult written = store.RewriteDataFiles({
        {DataFile::Categories, dropOwn, restored.categoryLines},
        {DataFile::Accounts, dropOwn, restored.accountLines},
    });
    if (!written.ok()) {
        messages.inform(importFailure(written.error));
        return !written.changedFiles.isEmpty(); // the view must show what the files now hold
    }
    messages.inform({title, importDone(restored.unopened), MessageIcon::Information});
    return true;
}
