/*
 * Moves a user's vault between the standard form and the protected form, in which the user line
 * holds the vault key wrapped under the master password and the user's category and account
 * records are sealed with that key. FindStoredUser sorts the user's lines and PasswordOpens
 * unwraps the key into an OpenVault; ProtectVault, through FinishProtection, and RemoveProtection
 * build on both. Both changes keep one order: the user line gets a mark first, then the record
 * files are rewritten, then the final user line is written and the companions are synced. A stop
 * at any point therefore leaves records readable and a change the next run can finish, and a
 * failure after the first write comes back with filesChanged set.
 */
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

// Refusals here carry a warning icon; the focus box is optional.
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
    // filesChanged tells the caller whether the failed store call had already written some file.
    Outcome failed = Outcome::refused(StoreFailure(title, result.error));
    failed.filesChanged = !result.changedFiles.isEmpty();
    return failed;
}

// A failure after the change had begun: the store's words, without its "nothing was changed", and
// what is left to do.
Outcome partlyDone(const QString& title, const StoreResult& result, const QString& left)
{
    // The store's "Nothing was changed." is removed in both its translated and its English
    // wording, since here something was, and the text left to do is appended instead.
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
    // Every line owned by the id is replaced, standard or protected, so no earlier line of either
    // form stays beside the new one.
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
        if (!IsOwnedBy(record.text, userId))
            return;
        if (IsProtectedText(record.text)) {
            std::optional<ProtectedUserLine> line = ProtectedUserLine::parse(record.text);
            if (!line)
                return;
            // The first protected line that parses wins and throws away any passwords gathered
            // from standard lines before it; after it, standard lines are ignored. For example, a
            // standard line, a protected line P and another standard line give form Protected, no
            // passwords and one protected line.
            if (user->protectedLines == 0) {
                user->form = StoredUser::Protected;
                user->line = std::move(*line);
                user->passwords.clear();
                user->protectedLines = 1;
            } else if (record.text != user->line.text()) {
                ++user->protectedLines; // a copy of the same line leaves no doubt
            }
            return;
        }
        if (user->form == StoredUser::Protected)
            return;
        // Standard lines too short to hold the user fields are skipped; each full line adds its
        // password, so duplicates give several.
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
    // The vault is cleared first, so it is null after every false return and for a standard user.
    if (vault)
        vault->reset();
    switch (user.form) {
    case StoredUser::Missing:
        return false;
    case StoredUser::Standard:
        // A standard user opens with any password found on their lines; an empty password never
        // opens.
        return !password.isEmpty() && user.passwords.contains(password);
    case StoredUser::Protected:
        break;
    }
    SecretBytes key = user.line.unwrap(password);
    if (key.isNull())
        return false;
    if (vault) {
        // A begun mark that the key opens means a change of form stopped half-way, so the vault is
        // unfinished and carries the mark's digests.
        std::optional<ListDigests> begun = user.line.begun(key);
        const bool finished = !begun;
        *vault = makeVault(user.line.id, std::move(key), finished, true);
        (*vault)->begun = std::move(begun);
    }
    return true;
}

bool StoredVault(const DataStore& store, const QString& userId, const QStringList& passwords,
    std::shared_ptr<OpenVault>* vault, QString* password)
{
    StoredUser user;
    // A failed read reports no vault, the same as passwords that do not open.
    if (!FindStoredUser(store, userId, &user).ok())
        return false;
    // The typed passwords are tried in order and the first that opens wins; empty ones are
    // skipped. A standard user also succeeds here, with the vault left null.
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

std::optional<Outcome> RefuseTwoProtectedLines(const QString& title, const StoredUser& user)
{
    // Fewer than two protected lines leaves nothing to refuse.
    if (user.protectedLines < 2)
        return std::nullopt;
    return Outcome::refused(
        {title,
            QObject::tr("The users file holds two protected lines for the user id \"%1\", "
                        "and nothing tells which of them is the right one, so this id "
                        "cannot be used. Nothing was changed. To get back, put back "
                        "the users file from usr_new.enc (its content before its last "
                        "change) or from a backup of the data folder.")
                .arg(user.line.id),
            MessageIcon::Warning},
        QStringLiteral("UserIdText"));
}

QStringList KeptCopiesInDataFolder(const DataStore& store)
{
    QStringList names;
    // Each of the three data files and its companion gives a pattern for any ".undo" name, six in
    // all; hidden files count, and the full native paths come back sorted by name.
    for (const DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
        names << FileName(file) + QStringLiteral(".undo*") << CompanionName(file) + QStringLiteral(".undo*");
    }
    const QDir folder(store.directory());
    QStringList found;
    for (const QString& name : folder.entryList(names, QDir::Files | QDir::Hidden, QDir::Name))
        found << QDir::toNativeSeparators(folder.filePath(name));
    return found;
}

StoreResult FinishProtection(
    const DataStore& store, const StoredUser& user, const SecretBytes& key, QString* tooLong)
{
    // The owner is the id on the stored line, which is what the records are matched against.
    const QString& owner = user.line.id;
    // A change already begun takes in only the lines its mark was made over; a new one takes every
    // standard line of the owner, and its mark records which they were.
    std::optional<ListDigests> begun = user.line.begun(key);
    // The vault handed to the sealing store is unfinished and carries any begun digests.
    std::shared_ptr<OpenVault> vault = makeVault(owner, key.copy(), false, true);
    vault->begun = begun;
    const DataStore sealing = StoreWithVault(store, vault);
    // These digests collect, per record file, the lines of the owner's standard records that this
    // run takes in; a new change makes its mark from them.
    ListDigest categoryList(key, DataFile::Categories), accountList(key, DataFile::Accounts);
    QString refusal;
    // Every standard line of the owner is written sealed; lines already sealed, and lines that do not
    // open or are passed over, stay as they are.
    const auto sealOwn = [&](DataFile file) {
        ListDigest& list = file == DataFile::Categories ? categoryList : accountList;
        return [&, file](const Record& record) {
            if (record.sealed || record.passedOver || !IsOwnedBy(record.text, owner)
                || IsProtectedText(record.text))
                return RewriteAction::keep();
            list.add(record.line);
            // Only the first record found too long is reported; later ones are still taken in, and
            // the callback below returns the refusal, whose own text says nothing was changed.
            if (refusal.isEmpty() && SealedLength(file, record.text) > kMaxRecordChars) {
                const QList<QStringView> fields = SplitFields(record.text, kAccountFields);
                refusal = file == DataFile::Accounts && !fields.isEmpty()
                    ? QObject::tr("The account \"%1\" in the category \"%2\" is too long to be stored "
                                  "protected. Please shorten its notes or another long field, then protect "
                                  "the vault again. Nothing was changed.")
                          .arg(fields[AccountField::Name], fields[AccountField::Category])
                    : QObject::tr("A record of your vault is too long to be stored protected. Nothing was "
                                  "changed.");
            }
            // The text stays as it is; the owner's standard lines are written through the sealing
            // store, and the ones kept above are left untouched.
            return RewriteAction::replace(record.text);
        };
    };
    ProtectedUserLine marked = user.line;
    bool markWritten = false;
    StoreResult result = sealing.RewriteDataFiles({{DataFile::Accounts, sealOwn(DataFile::Accounts)},
                                                      {DataFile::Categories, sealOwn(DataFile::Categories)}},
        [&]() -> QString {
            if (!refusal.isEmpty())
                return refusal;
            // The line with the unfinished mark goes first: until the records are all sealed, the
            // owner's records are read in either form.
            marked.setMark(key, begun ? *begun : ListDigests {categoryList.finish(), accountList.finish()});
            // markWritten records whether the user file changed, which decides below whether a
            // later failure counts as a change.
            const StoreResult written = replaceUserLine(store, owner, marked.text());
            markWritten = written.ok();
            return written.error;
        });
    // Once a file has changed, a failure says which: the caller must not report that nothing changed.
    const auto changed = [&](StoreResult failed) {
        // When a failed step lists no file, the user file is named, since by then the mark has
        // been written.
        if (failed.changedFiles.isEmpty())
            failed.changedFiles << store.path(DataFile::Users);
        return failed;
    };
    if (!result.ok()) {
        if (tooLong && !refusal.isEmpty())
            *tooLong = refusal;
        // A failure before the mark was written is returned as the store gave it, so ProtectVault
        // can report that nothing changed.
        return markWritten ? changed(result) : result;
    }
    // The records' companions still hold the standard form. They are synced while the mark is there,
    // so that a stop before the finished line leaves a change that the next sign-in or Protect
    // finishes, companions included; once the line is finished nothing would sync them again.
    if (StoreResult synced = store.SyncCompanions({DataFile::Accounts, DataFile::Categories}); !synced.ok())
        return changed(synced);
    ProtectedUserLine finished = marked;
    finished.clearMark();
    if (StoreResult written = replaceUserLine(store, owner, finished.text()); !written.ok())
        return changed(written);
    // The user file's companion is synced last, after the mark is gone from the line.
    StoreResult synced = store.SyncCompanions({DataFile::Users});
    if (!synced.ok())
        return changed(synced);
    // The counts of the record rewrite are passed on, for the notice that SignIn shows.
    synced.affected = result.affected;
    synced.unopened = result.unopened;
    return synced;
}

Outcome ProtectVault(const DataStore& store, const ProtectRequest& request, std::shared_ptr<OpenVault>* vault)
{
    const QString& title = VaultTitles::Protect;
    if (request.password.isEmpty())
        return refuse(title, QObject::tr("Please type your master password."), kPasswordBox);
    // Typing in either new-password box means a change of master password along with the
    // protection; both empty keep the present one.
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
    if (const QStringList kept = KeptCopiesInDataFolder(store); !kept.isEmpty()) {
        return refuse(title,
            kept.size() == 1
                ? QObject::tr("The data folder still holds %1, a copy of a data file that an earlier change "
                              "could not put back. It may hold your records in the standard form, so the "
                              "vault is not protected while it is there. Please keep what you need from it "
                              "and remove it, then protect the vault again. Nothing was changed.")
                      .arg(kept.first())
                : QObject::tr("The data folder still holds %1, copies of data files that an earlier change "
                              "could not put back. They may hold your records in the standard form, so the "
                              "vault is not protected while they are there. Please keep what you need from "
                              "them and remove them, then protect the vault again. Nothing was changed.")
                      .arg(kept.join(QStringLiteral(", "))));
    }

    StoredUser user;
    if (const StoreResult read = FindStoredUser(store, request.userId, &user); !read.ok())
        return storeFailed(title, read);
    if (auto refused = RefuseTwoProtectedLines(title, user))
        return *refused;
    std::shared_ptr<OpenVault> opened;
    // A Missing or unknown user fails here too and is told the password is wrong.
    if (!PasswordOpens(user, request.password, &opened))
        return wrongPassword(title);
    // A protected vault without a begun mark is done; one with a mark is resumed below.
    if (opened && opened->finished)
        return refuse(title, QObject::tr("Your vault is already protected."));

    // A repeated or resumed change keeps the key the sealed records already use.
    SecretBytes key = opened ? opened->key.copy() : SecretBytes::random(kVaultKeyBytes);
    if (key.isNull())
        return refuse(
            title, QObject::tr("No locked memory could be had for the vault key. Nothing was changed."));
    // A standard user, or a new password, needs a newly wrapped line; a resumed change with the
    // same password keeps the stored line and its mark.
    if (!opened || changing) {
        const QString& password = changing ? request.newPassword : request.password;
        std::optional<ProtectedUserLine> line
            = ProtectedUserLine::wrap(request.userId, key, password, store.kdfParams());
        if (!line)
            return refuse(title,
                QObject::tr("The memory the key derivation needs could not be had. Nothing "
                            "was changed."));
        // carryMark moves the old line's begun mark to the new line, so a resumed change still
        // takes in only the lines it began with.
        if (opened)
            line->carryMark(user.line, key);
        user.form = StoredUser::Protected;
        // Only this local copy changes here; the new line reaches the file when FinishProtection
        // writes it with the mark.
        user.line = std::move(*line);
    }
    QString tooLong;
    if (const StoreResult done = FinishProtection(store, user, key, &tooLong); !done.ok()) {
        // A too-long record is refused with its own text, which already says nothing was changed.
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
    if (auto refused = RefuseTwoProtectedLines(title, user))
        return *refused;
    // Only the Standard form is refused here; a Missing user falls through and is refused as a
    // wrong password.
    if (user.form == StoredUser::Standard)
        return refuse(title, QObject::tr("Your vault is not protected."));
    std::shared_ptr<OpenVault> opened;
    // !opened refuses any case that opens without a vault, which only a standard user does.
    if (!PasswordOpens(user, password, &opened) || !opened)
        return wrongPassword(title);
    // The password goes back into the file, so its standard line must be storable before anything
    // is written.
    const QString standardLine = JoinFields({userId, password});
    if (auto refused
        = RefuseUnstorable(title, {{QObject::tr("master password"), password, kPasswordBox}}, standardLine))
        return *refused;

    // The mark first, so that a stop half-way leaves records of both forms readable; then the records,
    // then the standard line. The mark is made over the standard lines about to be written, so that it
    // lets in no other.
    const std::optional<ListDigests> begun = user.line.begun(opened->key);
    // The records are rewritten through a store holding the same key, in a vault marked unfinished
    // and with sealWrites false.
    const DataStore opening = StoreWithVault(store, makeVault(userId, opened->key.copy(), false, false));
    // Per record file: the user's standard lines as they will be, and as they are now.
    struct Lists
    {
        ListDigest after;
        ListDigest before;
        int records = 0; // standard records of the user now
    };
    Lists categoryLists {{opened->key, DataFile::Categories}, {opened->key, DataFile::Categories}};
    Lists accountLists {{opened->key, DataFile::Accounts}, {opened->key, DataFile::Accounts}};
    // Lines of the user that show as no record in either form are kept as they are, and counted.
    int kept = 0;
    const auto openOwn = [&](DataFile file, qsizetype fields) -> RewriteDecision {
        Lists& lists = file == DataFile::Categories ? categoryLists : accountLists;
        return [&, file, fields](const Record& record) {
            if (record.sealed) {
                // A sealed record is written back as the text it opens to; its line as it will be
                // goes into the after digest only.
                lists.after.add(opening.cipherLine(file, record.text));
                return RewriteAction::replace(record.text);
            }
            if (IsOwnedBy(record.text, userId)) {
                const bool standard = !IsProtectedText(record.text);
                if (standard) {
                    lists.after.add(record.line);
                    lists.before.add(record.line);
                }
                // Protected-text lines and standard lines too short for the file's fields count as
                // kept; a full standard line counts as one of the user's records.
                if (!standard || OwnedFields(record.text, userId, fields).isEmpty())
                    ++kept;
                else
                    ++lists.records;
            }
            return RewriteAction::keep();
        };
    };
    bool markWritten = false;
    StoreResult written = opening.RewriteDataFiles(
        {{DataFile::Accounts, openOwn(DataFile::Accounts, kAccountFields)},
            {DataFile::Categories, openOwn(DataFile::Categories, kCategoryFields)}},
        [&]() -> QString {
            ProtectedUserLine marked = user.line;
            // The mark is built from the after digests only once both record files have been
            // visited.
            marked.setMark(opened->key, {categoryLists.after.finish(), accountLists.after.finish()});
            const StoreResult line = replaceUserLine(store, userId, marked.text());
            markWritten = line.ok();
            return line.error;
        });
    if (!written.ok()) {
        // Once the mark or any file is written, the failure is reported as partly done, with
        // filesChanged set; before that, as a plain store failure.
        return markWritten || !written.changedFiles.isEmpty() ? partlyDone(title, written,
                   QObject::tr("Your vault is still protected. Please choose Remove Protection again."))
                                                              : storeFailed(title, written);
    }
    // Every owned line, protected or standard, becomes the one standard line with the password.
    written = replaceUserLine(store, userId, standardLine);
    if (!written.ok())
        return partlyDone(title, written,
            QObject::tr("Your records are back in the standard form, but your user line is not yet. Please "
                        "choose Remove Protection again to finish."));
    // The companions of all three files are synced only once the standard line is in place.
    written = syncAll(store);
    if (!written.ok())
        return partlyDone(title, written,
            QObject::tr("Your vault is back in the standard form, but a companion file still holds its "
                        "earlier content."));
    // A standard record of the user that the protected vault passed over until now, as not sealed by
    // them (or not among the lines an unfinished change began with), becomes theirs in the standard
    // form, so the user is told to look at it.
    int passedOver = 0;
    for (const auto& [file, lists] :
        {std::pair {DataFile::Categories, &categoryLists}, std::pair {DataFile::Accounts, &accountLists}}) {
        // A file's standard records count as passed over unless there is a begun mark and its
        // digest for that file equals the digest of the lines found now. For example, with no
        // mark, 2 category records and 1 account record give 3; with a mark that matches the
        // categories only, just the 1 account record.
        if (!begun || !BytesMatch(lists->before.finish(), begun->of(file)))
            passedOver += lists->records;
    }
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
    // kept counts lines of the user that were left as they were, in either record file.
    if (kept == 1)
        done += QObject::tr("\n\n1 record that could not be opened was kept in the file as it is.");
    else if (kept > 1)
        done += QObject::tr("\n\n%1 records that could not be opened were kept in the file as they are.")
                    .arg(kept);
    return Outcome::done({title, done, MessageIcon::Information});
}
