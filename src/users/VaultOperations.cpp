#include "users/VaultOperations.h"

#include "cipher/RecordCipher.h"
#include "common/FieldRules.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QDir>
#include <QObject>

namespace {

const QString kPasswordBox = QStringLiteral("PasswordText");
const QString kNewPasswordBox = QStringLiteral("NewPasswordText");
const QString kReenterBox = QStringLiteral("ReenterPasswordText");

Outcome refuse(const QString& title, const QString& text, const QString& focus = {})
{
    return Outcome::refused({title, text, MessageIcon::Warning}, focus);
}

Outcome wrongPassword(const QString& title)
{
    return refuse(
        title, QObject::tr("The master password is not correct. Nothing was changed."), kPasswordBox);
}

Outcome storeFailed(const QString& title, const StoreResult& result)
{
    Outcome failed = Outcome::refused(StoreFailure(title, result.error));
    failed.filesChanged = !result.changedFiles.isEmpty();
    return failed;
}

// A failure after the change had begun: the store's words, without its "nothing was changed", and
// what is left to do.
Outcome partlyDone(const QString& title, const StoreResult& result, const QString& left)
{
    QString error = result.error;
    error.remove(QObject::tr("Nothing was changed.")).remove(QLatin1String("Nothing was changed."));
    Outcome failed = Outcome::refused(StoreFailure(title, error.trimmed() + QLatin1Char(' ') + left));
    failed.filesChanged = true;
    return failed;
}

std::shared_ptr<OpenVault> makeVault(const QString& owner, SecretBytes key, bool finished, bool sealWrites)
{
    auto vault = std::make_shared<OpenVault>();
    vault->owner = owner;
    vault->key = std::move(key);
    vault->finished = finished;
    vault->sealWrites = sealWrites;
    return vault;
}

// Rewrites the user's line in the user file; the other lines stay as they are.
StoreResult replaceUserLine(const DataStore& store, const QString& userId, const QString& text)
{
    return store.RewriteDataFile(DataFile::Users, [&](const Record& record) {
        return IsOwnedBy(record.text, userId) ? RewriteAction::replace(text) : RewriteAction::keep();
    });
}

// Drops the earlier content from every companion, so that no copy of the standard form stays behind.
StoreResult syncAll(const DataStore& store)
{
    return store.SyncCompanions({DataFile::Accounts, DataFile::Categories, DataFile::Users});
}

} // namespace

StoreResult FindStoredUser(const DataStore& store, const QString& userId, StoredUser* user)
{
    *user = {};
    return store.ReadRecords(DataFile::Users, [&](const Record& record) {
        if (user->form == StoredUser::Protected || !IsOwnedBy(record.text, userId))
            return;
        if (IsProtectedText(record.text)) {
            if (std::optional<ProtectedUserLine> line = ProtectedUserLine::parse(record.text)) {
                user->form = StoredUser::Protected;
                user->line = std::move(*line);
                user->passwords.clear();
            }
            return;
        }
        const QList<QStringView> fields = OwnedFields(record.text, userId, kUserFields);
        if (fields.isEmpty())
            return;
        if (user->form == StoredUser::Missing)
            user->form = StoredUser::Standard;
        user->passwords << fields[1].toString();
    });
}

bool PasswordOpens(const StoredUser& user, const QString& password, std::shared_ptr<OpenVault>* vault)
{
    if (vault)
        vault->reset();
    switch (user.form) {
    case StoredUser::Missing:
        return false;
    case StoredUser::Standard:
        return !password.isEmpty() && user.passwords.contains(password);
    case StoredUser::Protected:
        break;
    }
    SecretBytes key = user.line.unwrap(password);
    if (key.isNull())
        return false;
    if (vault) {
        const bool finished = !user.line.markValid(key);
        *vault = makeVault(user.line.id, std::move(key), finished, true);
    }
    return true;
}

bool StoredVault(const DataStore& store, const QString& userId, const QStringList& passwords,
    std::shared_ptr<OpenVault>* vault, QString* password)
{
    StoredUser user;
    if (!FindStoredUser(store, userId, &user).ok())
        return false;
    for (const QString& typed : passwords) {
        if (!typed.isEmpty() && PasswordOpens(user, typed, vault)) {
            *password = typed;
            return true;
        }
    }
    return false;
}

DataStore StoreWithVault(const DataStore& store, std::shared_ptr<const OpenVault> vault)
{
    DataStore copy = store;
    copy.setVault(std::move(vault));
    return copy;
}

QString KeptCopyInDataFolder(const DataStore& store)
{
    QStringList names;
    for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
        names << FileName(file) + QStringLiteral(".undo*") << CompanionName(file) + QStringLiteral(".undo*");
    }
    const QStringList found
        = QDir(store.directory()).entryList(names, QDir::Files | QDir::Hidden, QDir::Name);
    return found.isEmpty() ? QString()
                           : QDir::toNativeSeparators(QDir(store.directory()).filePath(found.first()));
}

StoreResult FinishProtection(
    const DataStore& store, const StoredUser& user, const SecretBytes& key, QString* tooLong)
{
    const QString& owner = user.line.id;
    const DataStore sealing = StoreWithVault(store, makeVault(owner, key.copy(), false, true));
    QString refusal;
    // Every standard line of the owner is written sealed; lines already sealed, and lines that do not
    // open, stay as they are.
    const auto sealOwn = [&](DataFile file) {
        return [&, file](const Record& record) {
            if (record.sealed || !IsOwnedBy(record.text, owner) || IsProtectedText(record.text))
                return RewriteAction::keep();
            if (refusal.isEmpty() && SealedLength(record.text) > kMaxRecordChars) {
                const QList<QStringView> fields = SplitFields(record.text, kAccountFields);
                refusal = file == DataFile::Accounts && !fields.isEmpty()
                    ? QObject::tr("The account \"%1\" in the category \"%2\" is too long to be stored "
                                  "protected. Please shorten its notes or another long field, then protect "
                                  "the vault again. Nothing was changed.")
                          .arg(fields[AccountField::Name], fields[AccountField::Category])
                    : QObject::tr("A record of your vault is too long to be stored protected. Nothing was "
                                  "changed.");
            }
            return RewriteAction::replace(record.text);
        };
    };
    ProtectedUserLine marked = user.line;
    if (!marked.markValid(key))
        marked.setMark(key);
    bool markWritten = false;
    StoreResult result = sealing.RewriteDataFiles({{DataFile::Accounts, sealOwn(DataFile::Accounts)},
                                                      {DataFile::Categories, sealOwn(DataFile::Categories)}},
        [&]() -> QString {
            if (!refusal.isEmpty())
                return refusal;
            // The line with the unfinished mark goes first: until the records are all sealed, the
            // owner's records are read in either form.
            const StoreResult written = replaceUserLine(store, owner, marked.text());
            markWritten = written.ok();
            return written.error;
        });
    // Once a file has changed, a failure says which: the caller must not report that nothing changed.
    const auto begun = [&](StoreResult failed) {
        if (failed.changedFiles.isEmpty())
            failed.changedFiles << store.path(DataFile::Users);
        return failed;
    };
    if (!result.ok()) {
        if (tooLong && !refusal.isEmpty())
            *tooLong = refusal;
        return markWritten ? begun(result) : result;
    }
    // The records' companions still hold the standard form. They are synced while the mark is there,
    // so that a stop before the finished line leaves a change that the next sign-in or Protect
    // finishes, companions included; once the line is finished nothing would sync them again.
    if (StoreResult synced = store.SyncCompanions({DataFile::Accounts, DataFile::Categories}); !synced.ok())
        return begun(synced);
    ProtectedUserLine finished = marked;
    finished.mark.clear();
    if (StoreResult written = replaceUserLine(store, owner, finished.text()); !written.ok())
        return begun(written);
    StoreResult synced = store.SyncCompanions({DataFile::Users});
    return synced.ok() ? synced : begun(synced);
}

Outcome ProtectVault(const DataStore& store, const ProtectRequest& request, std::shared_ptr<OpenVault>* vault)
{
    const QString& title = VaultTitles::Protect;
    if (request.password.isEmpty())
        return refuse(title, QObject::tr("Please type your master password."), kPasswordBox);
    const bool changing = !request.newPassword.isEmpty() || !request.reentered.isEmpty();
    if (changing) {
        if (request.newPassword.isEmpty())
            return refuse(title,
                QObject::tr("Please type the new master password, or leave both new password "
                            "boxes empty to keep the present one."),
                kNewPasswordBox);
        if (request.newPassword != request.reentered)
            return refuse(title, QObject::tr("The new master password and its second typing do not match."),
                kReenterBox);
        // The standard form must stay possible: Remove Protection writes the password back into the file.
        if (auto refused = RefuseUnstorable(title,
                {{QObject::tr("new master password"), request.newPassword, kNewPasswordBox}},
                JoinFields({request.userId, request.newPassword})))
            return *refused;
    }
    if (auto refused = RefuseOwner(title, request.userId))
        return *refused;
    if (const QString kept = KeptCopyInDataFolder(store); !kept.isEmpty()) {
        return refuse(title,
            QObject::tr("The data folder still holds %1, a copy of a data file that an earlier change "
                        "could not put back. It may hold your records in the standard form, so the vault "
                        "is not protected while it is there. Please keep what you need from it and remove "
                        "it, then protect the vault again. Nothing was changed.")
                .arg(kept));
    }

    StoredUser user;
    if (const StoreResult read = FindStoredUser(store, request.userId, &user); !read.ok())
        return storeFailed(title, read);
    std::shared_ptr<OpenVault> opened;
    if (!PasswordOpens(user, request.password, &opened))
        return wrongPassword(title);
    if (opened && opened->finished)
        return refuse(title, QObject::tr("Your vault is already protected."));

    // A repeated or resumed change keeps the key the sealed records already use.
    SecretBytes key = opened ? opened->key.copy() : SecretBytes::random(kVaultKeyBytes);
    if (key.isNull())
        return refuse(
            title, QObject::tr("No locked memory could be had for the vault key. Nothing was changed."));
    if (!opened || changing) {
        const QString& password = changing ? request.newPassword : request.password;
        std::optional<ProtectedUserLine> line
            = ProtectedUserLine::wrap(request.userId, key, password, store.kdfParams());
        if (!line)
            return refuse(title,
                QObject::tr("The memory the key derivation needs could not be had. Nothing "
                            "was changed."));
        if (opened)
            line->mark = user.line.mark;
        user.form = StoredUser::Protected;
        user.line = std::move(*line);
    }
    QString tooLong;
    if (const StoreResult done = FinishProtection(store, user, key, &tooLong); !done.ok()) {
        if (!tooLong.isEmpty())
            return refuse(title, tooLong);
        if (!done.changedFiles.isEmpty())
            return partlyDone(title, done,
                QObject::tr("Your vault is only partly protected; its records can still be read with your "
                            "master password. Please choose Protect Vault again to finish."));
        return storeFailed(title, done);
    }
    if (vault)
        *vault = makeVault(request.userId, std::move(key), true, true);
    return Outcome::done({title,
        QObject::tr("Your vault is protected. Its categories and accounts can be read only with your master "
                    "password."),
        MessageIcon::Information});
}

Outcome RemoveProtection(const DataStore& store, const QString& userId, const QString& password)
{
    const QString& title = VaultTitles::Remove;
    if (password.isEmpty())
        return refuse(title, QObject::tr("Please type your master password."), kPasswordBox);
    if (auto refused = RefuseOwner(title, userId))
        return *refused;
    StoredUser user;
    if (const StoreResult read = FindStoredUser(store, userId, &user); !read.ok())
        return storeFailed(title, read);
    if (user.form == StoredUser::Standard)
        return refuse(title, QObject::tr("Your vault is not protected."));
    std::shared_ptr<OpenVault> opened;
    if (!PasswordOpens(user, password, &opened) || !opened)
        return wrongPassword(title);
    const QString standardLine = JoinFields({userId, password});
    if (auto refused
        = RefuseUnstorable(title, {{QObject::tr("master password"), password, kPasswordBox}}, standardLine))
        return *refused;

    // The mark first, so that a stop half-way leaves records of both forms readable; then the records,
    // then the standard line.
    const bool markWritten = !user.line.markValid(opened->key);
    if (markWritten) {
        ProtectedUserLine marked = user.line;
        marked.setMark(opened->key);
        if (const StoreResult written = replaceUserLine(store, userId, marked.text()); !written.ok())
            return storeFailed(title, written);
    }
    const DataStore opening = StoreWithVault(store, makeVault(userId, opened->key.copy(), false, false));
    // A standard record of the user in a finished vault was passed over until now, as not sealed by
    // them; in the standard form it becomes theirs, so the user is told to look at it. Lines of theirs
    // that show as no record in either form are kept as they are, and counted.
    int passedOver = 0;
    int kept = 0;
    const auto openOwn = [&](qsizetype fields) -> RewriteDecision {
        return [&, fields](const Record& record) {
            if (record.sealed)
                return RewriteAction::replace(record.text);
            if (IsOwnedBy(record.text, userId)) {
                if (IsProtectedText(record.text) || OwnedFields(record.text, userId, fields).isEmpty())
                    ++kept;
                else if (markWritten)
                    ++passedOver;
            }
            return RewriteAction::keep();
        };
    };
    StoreResult written = opening.RewriteDataFiles(
        {{DataFile::Accounts, openOwn(kAccountFields)}, {DataFile::Categories, openOwn(kCategoryFields)}});
    if (!written.ok()) {
        return markWritten || !written.changedFiles.isEmpty() ? partlyDone(title, written,
                   QObject::tr("Your vault is still protected. Please choose Remove Protection again."))
                                                              : storeFailed(title, written);
    }
    written = replaceUserLine(store, userId, standardLine);
    if (!written.ok())
        return partlyDone(title, written,
            QObject::tr("Your records are back in the standard form, but your user line is not yet. Please "
                        "choose Remove Protection again to finish."));
    written = syncAll(store);
    if (!written.ok())
        return partlyDone(title, written,
            QObject::tr("Your vault is back in the standard form, but a companion file still holds its "
                        "earlier content."));
    QString done = QObject::tr("Your vault is back in the standard form: its records are kept with the "
                               "program's fixed key, as other users' records are.");
    if (passedOver == 1)
        done += QObject::tr(
            "\n\n1 record in the standard form, which your protected vault passed over because "
            "it was not sealed with your key, now shows in your vault. Please check it, and "
            "delete it if you did not write it.");
    else if (passedOver > 1)
        done
            += QObject::tr("\n\n%1 records in the standard form, which your protected vault passed over "
                           "because they were not sealed with your key, now show in your vault. Please check "
                           "them, and delete any you did not write.")
                   .arg(passedOver);
    if (kept == 1)
        done += QObject::tr("\n\n1 record that could not be opened was kept in the file as it is.");
    else if (kept > 1)
        done += QObject::tr("\n\n%1 records that could not be opened were kept in the file as they are.")
                    .arg(kept);
    return Outcome::done({title, done, MessageIcon::Information});
}
