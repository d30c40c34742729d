/*
 * Checks and carries out the user screens' operations: sign-in, the list of users, registration,
 * change of master password and deletion. Each operation first refuses blank or mismatched boxes
 * in a fixed order, returning a refusal that names the box to focus. It then reads the user file
 * through findUser or FindStoredUser and refuses an id with two protected lines, and only after
 * that does it write. Protected users go through the vault functions: a sign-in finishes a change
 * of form left half-done, and registration and a password change wrap the vault key under the
 * typed password instead of writing the password.
 */
#include "users/UserOperations.h"

#include "common/FieldRules.h"
#include "store/DataStore.h"
#include "store/Records.h"
#include "users/VaultOperations.h"

#include <QObject>

namespace {

// Sign-in and list of users
const QString kLoginBlankUserId
    = QStringLiteral("User Name cannot be blank, please enter valid user name        ");
const QString kLoginBlankPassword
    = QStringLiteral("Password cannot be blank, please enter valid password          ");
const QString kLoginInvalid
    = QStringLiteral("Invalid User Id Or Password, Please enter valid User information           ");
const QString kNoUsers
    = QStringLiteral("Currently there are no Active Users, Please create user by clicking on "
                     "First Time User on Login Screen");
const QString kUserListHeading = QStringLiteral("Following is list of currently active users ");

// Registration
const QString kNewBlankUserId = QStringLiteral("User Name cannot be blank, please enter valid user name    ");
const QString kNewBlankPassword
    = QStringLiteral("Password cannot be blank, please enter valid password      ");
const QString kNewBlankReentered
    = QStringLiteral("Reentered Password cannot be blank, please enter valid password    ");
const QString kNewMismatch
    = QStringLiteral("Reentered password doesnot match password, please enter valid password     ");
const QString kNewDuplicate = QStringLiteral("User Id already exist, please enter new user         ");
const QString kNewAdded = QStringLiteral("New User added successfully                 ");

// Change of master password
const QString kChangeBlankOld = QStringLiteral("Old Password cannot be blank, please enter valid password ");
const QString kChangeBlankNew = QStringLiteral("New Password cannot be blank, please enter valid password ");
const QString kChangeMismatch
    = QStringLiteral("Reentered password doesnot match new password, please enter valid password ");
const QString kChangeInvalidOld
    = QStringLiteral("Invalid old password, Please enter valid password               ");
const QString kChangeDone = QStringLiteral("Password changed successfully                      ");

// Deletion of a user
const QString kDeleteBlankPassword
    = QStringLiteral("Password cannot be blank, please enter valid password                  ");
const QString kDeleteBlankReentered
    = QStringLiteral("Reentered Password cannot be blank, please enter valid password        ");
const QString kDeleteMismatch
    = QStringLiteral("Reentered password doesnot match password, please enter valid password     ");
const QString kDeleteInvalid
    = QStringLiteral("Invalid UserId or Password, Please enter valid user information              ");
const QString kDeleteAsk = QStringLiteral("Are you sure you want to delete user : ");
const QString kDeleteAskEnd = QStringLiteral(" ???");
const QString kDeleteAskWarning
    = QStringLiteral("Once deleted account and categories associated with this user cannot be recovered ");
const QString kDeleteDone = QStringLiteral("UserId dropped successfully                      ");

const QString kUserIdBox = QStringLiteral("UserIdText");
const QString kPasswordBox = QStringLiteral("PasswordText");
const QString kReenterBox = QStringLiteral("ReenterPasswordText");

// focus is the object name of the box the form puts the keyboard in, such as kUserIdBox.
Outcome refuse(const QString& title, const QString& text, const QString& focus)
{
    return Outcome::refused({title, text}, focus);
}

// Only the store's error is carried; unlike the storeFailed of VaultOperations.cpp, filesChanged
// is left as Outcome::refused sets it.
Outcome storeFailed(const QString& title, const StoreResult& result)
{
    return Outcome::refused(StoreFailure(title, result.error));
}

// Whether the password is the user's master password now: a user record holding exactly this id and
// password, or the user's protected line that the password opens. Lines too damaged to hold both
// fields are passed over.
StoreResult findUser(const DataStore& store, const QString& userId, const QString& password, bool* found,
    std::shared_ptr<OpenVault>* vault = nullptr, StoredUser* stored = nullptr)
{
    StoredUser user;
    // found needs four things: the read worked, the id may own records, the id has fewer than two
    // protected lines, and the password opens it. The read result is returned on its own, so that
    // a store failure is never taken for a wrong password.
    const StoreResult read = FindStoredUser(store, userId, &user);
    *found = read.ok() && CanOwnRecords(userId) && user.protectedLines < 2
        && PasswordOpens(user, password, vault);
    // The record is handed out even when found is false, so that callers can still refuse two
    // protected lines before saying the password is wrong.
    if (stored)
        *stored = std::move(user);
    return read;
}

// What a sign-in that finished a stopped change of form tells: which way it went, what it took in and
// passed over, and any kept copy the stop left, which can hold the records in the standard form.
Message finishedNotice(const StoreResult& finished, const QStringList& kept)
{
    // For example, 3 records taken in, 0 passed over and no kept copies give the plural sentence,
    // then the 0 form of the second sentence without the explanation, and an information icon.
    QString text = QObject::tr("A change of your vault's form was stopped half-way earlier. Signing in has "
                               "finished it the way Protect Vault goes: your vault is protected.");
    text += QLatin1Char(' ')
        + (finished.affected == 1 ? QObject::tr("1 record in the standard form was taken in and sealed.")
                                  : QObject::tr("%1 records in the standard form were taken in and sealed.")
                                        .arg(finished.affected));
    text += QLatin1Char(' ')
        + (finished.unopened == 1
                ? QObject::tr("1 line under your user id was passed over.")
                : QObject::tr("%1 lines under your user id were passed over.").arg(finished.unopened));
    if (finished.unopened > 0)
        text += QLatin1Char(' ')
            + QObject::tr(
                "They were not among the lines the change began with, or do not open; they stay "
                "in the files as they are, and Remove Protection shows those in the standard form.");
    if (kept.size() == 1)
        text += QLatin1String("\n\n")
            + QObject::tr("The data folder still holds %1, a copy of a data file from before a change that "
                          "was stopped. It may hold your records in the standard form: please keep what you "
                          "need from it and remove it.")
                  .arg(kept.first());
    else if (kept.size() > 1)
        text += QLatin1String("\n\n")
            + QObject::tr("The data folder still holds %1, copies of data files from before a change that "
                          "was stopped. They may hold your records in the standard form: please keep what "
                          "you need from them and remove them.")
                  .arg(kept.join(QStringLiteral(", ")));
    // Any passed-over line or any kept copy turns the notice into a warning.
    const bool warn = finished.unopened > 0 || !kept.isEmpty();
    return {UserTitles::Login, text, warn ? MessageIcon::Warning : MessageIcon::Information};
}

} // namespace

QStringList DefaultCategories()
{
    // RegisterUser writes one category line per entry, in this order, and uses them to find the
    // longest line it will write.
    return {QStringLiteral("Office"), QStringLiteral("Email Accounts"), QStringLiteral("Bank Accounts"),
        QStringLiteral("Shopping Accounts"), QStringLiteral("Investment Accounts"),
        QStringLiteral("Insurance Policies"), QStringLiteral("Retirement Accounts")};
}

Outcome SignIn(
    const DataStore& store, const QString& userId, const QString& password, std::shared_ptr<OpenVault>* vault)
{
    // The id is checked before the password, so when both are blank the id box gets the focus.
    if (userId.isEmpty())
        return refuse(UserTitles::Login, kLoginBlankUserId, kUserIdBox);
    if (password.isEmpty())
        return refuse(UserTitles::Login, kLoginBlankPassword, kPasswordBox);
    bool found = false;
    std::shared_ptr<OpenVault> opened;
    StoredUser user;
    if (const StoreResult read = findUser(store, userId, password, &found, &opened, &user); !read.ok())
        return storeFailed(UserTitles::Login, read);
    // This refusal comes before the invalid-credentials one: findUser never reports found for an
    // id with two protected lines, so in the other order such a user would only ever be told the
    // password is wrong.
    if (auto refused = RefuseTwoProtectedLines(UserTitles::Login, user))
        return *refused;
    if (!found)
        return refuse(UserTitles::Login, kLoginInvalid, kUserIdBox);
    // A change of form that a stop left half-done is finished with the key the vault already has, the
    // way Protect Vault goes. Should that fail, the records stay readable as the mark allows and the
    // next sign-in tries again.
    Message notice;
    // opened is non-null only for a protected user, and finished is false only when the user line
    // carries a begun mark that the key opens.
    if (opened && !opened->finished) {
        const StoreResult finished = FinishProtection(store, user, opened->key);
        if (finished.ok()) {
            opened->finished = true;
            // Once finished, the begun digests no longer apply to this vault.
            opened->begun.reset();
            notice = finishedNotice(finished, KeptCopiesInDataFolder(store));
        }
    }
    // After a failed finish the caller still gets the vault, unfinished, and an empty notice.
    if (vault)
        *vault = std::move(opened);
    return Outcome::done(notice);
}

Outcome ListUsers(const DataStore& store)
{
    QString list;
    // Only the first field of each user line is listed, one id per line; a line split into no
    // fields adds nothing.
    const StoreResult read = store.ReadRecords(DataFile::Users, [&](const Record& record) {
        const QList<QStringView> fields = SplitFields(record.text, 1);
        if (!fields.isEmpty()) {
            list += fields[0];
            list += QLatin1Char('\n');
        }
    });
    if (!read.ok())
        return storeFailed(UserTitles::ActiveUsers, read);
    // When no line added an id, the no-users message is shown instead of an empty heading.
    if (list.isEmpty())
        return Outcome::done({UserTitles::ActiveUsers, kNoUsers});
    return Outcome::done({UserTitles::ActiveUsers, kUserListHeading + QLatin1Char('\n') + list});
}

Outcome RegisterUser(const DataStore& store, const QString& userId, const QString& password,
    const QString& reentered, bool protect)
{
    const QString& title = UserTitles::NewUser;
    if (userId.isEmpty())
        return refuse(title, kNewBlankUserId, kUserIdBox);
    if (password.isEmpty())
        return refuse(title, kNewBlankPassword, kPasswordBox);
    if (reentered.isEmpty())
        return refuse(title, kNewBlankReentered, kReenterBox);
    if (password != reentered)
        return refuse(title, kNewMismatch, kReenterBox);

    // The user line of a standard user; for a protected user it serves only for the length check
    // below.
    const QString userRecord = JoinFields({userId, password});
    QStringList categoryRecords;
    // The longest line to be written is the one checked for length. For example, with id "ann" and
    // password "pw", the lines for "Investment Accounts" and "Retirement Accounts" both carry 19
    // characters after the id and beat the user line; only a strictly longer line replaces
    // longest, so the earlier, Investment, is kept.
    QString longest = userRecord;
    for (const QString& category : DefaultCategories()) {
        categoryRecords.append(JoinFields({userId, category}));
        if (categoryRecords.last().size() > longest.size())
            longest = categoryRecords.last();
    }
    // A "~" would split the record at the wrong place and the user could never sign in.
    if (auto refusal = RefuseUnstorable(title,
            {{QObject::tr("user id"), userId, kUserIdBox}, {QObject::tr("password"), password, kPasswordBox}},
            longest))
        return *refusal;

    // The id is the text before the first "~", whatever follows it.
    bool exists = false;
    // Any line whose first field is the id counts, even one too short to be a full user record.
    const StoreResult read = store.ReadRecords(DataFile::Users, [&](const Record& record) {
        if (!OwnedFields(record.text, userId, 1).isEmpty())
            exists = true;
    });
    if (!read.ok())
        return storeFailed(title, read);
    if (exists)
        return refuse(title, kNewDuplicate, kUserIdBox);

    // A protected user's line holds the wrapped key in place of the password, and the store seals the
    // categories, so that the password never reaches the file.
    DataStore writer = store;
    QString userLine = userRecord;
    if (protect) {
        // The new vault gets a random key; a null key is refused in the same way as a failed wrap,
        // before anything is written.
        auto vault = std::make_shared<OpenVault>();
        vault->owner = userId;
        vault->key = SecretBytes::random(kVaultKeyBytes);
        std::optional<ProtectedUserLine> line = vault->key.isNull()
            ? std::nullopt
            : ProtectedUserLine::wrap(userId, vault->key, password, store.kdfParams());
        if (!line)
            return refuse(title,
                QObject::tr(
                    "The memory that protecting the vault needs could not be had. No user was added."),
                kPasswordBox);
        userLine = line->text();
        // The lines appended through writer go through a store holding the new vault, so the
        // category lines are sealed with its key.
        writer = StoreWithVault(store, vault);
    }
    // Both files change, or neither: a user without categories, or categories without a user, helps nobody.
    const StoreResult written
        = writer.AppendRecords({{DataFile::Users, {userLine}}, {DataFile::Categories, categoryRecords}});
    if (!written.ok())
        return storeFailed(title, written);
    return Outcome::done({title, kNewAdded});
}

Outcome ChangePassword(const DataStore& store, const QString& userId, const QString& oldPassword,
    const QString& newPassword, const QString& reentered)
{
    const QString& title = UserTitles::Password;
    const QString oldBox = QStringLiteral("OldPasswordText");
    const QString newBox = QStringLiteral("NewPasswordText");
    if (oldPassword.isEmpty())
        return refuse(title, kChangeBlankOld, oldBox);
    if (newPassword.isEmpty())
        return refuse(title, kChangeBlankNew, newBox);
    // An empty reentered box is caught by this comparison, as the new password is already known
    // not to be empty.
    if (newPassword != reentered)
        return refuse(title, kChangeMismatch, QStringLiteral("ReenterNewPasswordText"));

    // The standard record with the new password is length-checked before any read, whichever form
    // the user has.
    const QString newRecord = JoinFields({userId, newPassword});
    if (auto refusal
        = RefuseUnstorable(title, {{QObject::tr("new master password"), newPassword, newBox}}, newRecord))
        return *refusal;

    bool found = false;
    std::shared_ptr<OpenVault> opened;
    StoredUser user;
    if (const StoreResult read = findUser(store, userId, oldPassword, &found, &opened, &user); !read.ok())
        return storeFailed(title, read);
    if (auto refused = RefuseTwoProtectedLines(title, user))
        return *refused;
    // As in SignIn, two protected lines are refused before a wrong old password is reported.
    if (!found)
        return refuse(title, kChangeInvalidOld, oldBox);

    if (opened) {
        // The same vault key under the new password: only the user's line changes, and its companion
        // must not keep the wrap that the old password opens.
        std::optional<ProtectedUserLine> line
            = ProtectedUserLine::wrap(userId, opened->key, newPassword, store.kdfParams());
        if (!line)
            return refuse(title,
                QObject::tr("The memory that the key derivation needs could not be had. The password was "
                            "not changed."),
                newBox);
        // carryMark keeps the old line's begun mark, if any, on the new line, so a change of form
        // stopped half-way can still be finished under the new password.
        line->carryMark(user.line, opened->key);
        // Every protected line owned by the id is replaced; there is at most one distinct such
        // line here, and identical copies all change.
        StoreResult written = store.RewriteDataFile(DataFile::Users, [&](const Record& record) {
            return IsProtectedText(record.text) && IsOwnedBy(record.text, userId)
                ? RewriteAction::replace(line->text())
                : RewriteAction::keep();
        });
        // The companion is synced only after the rewrite worked; a failure of either is reported
        // the same way.
        if (written.ok())
            written = store.SyncCompanions({DataFile::Users});
        if (!written.ok())
            return storeFailed(title, written);
        return Outcome::done({title, kChangeDone});
    }

    // Only standard lines of the id that hold all user fields and whose password field equals the
    // old password change, each to newRecord; a line of the id with another password stays as it
    // is.
    const StoreResult written = store.RewriteDataFile(DataFile::Users, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, userId, kUserFields);
        if (!fields.isEmpty() && fields[1] == oldPassword)
            return RewriteAction::replace(newRecord);
        return RewriteAction::keep();
    });
    if (!written.ok())
        return storeFailed(title, written);
    return Outcome::done({title, kChangeDone});
}

Outcome CheckDeleteUser(
    const DataStore& store, const QString& userId, const QString& password, const QString& reentered)
{
    const QString& title = UserTitles::DeleteUser;
    // There is no blank-id check here: findUser reports an id that cannot own records as not
    // found.
    if (password.isEmpty())
        return refuse(title, kDeleteBlankPassword, kPasswordBox);
    if (reentered.isEmpty())
        return refuse(title, kDeleteBlankReentered, kReenterBox);
    if (password != reentered)
        return refuse(title, kDeleteMismatch, kReenterBox);
    bool found = false;
    StoredUser user;
    // No vault is asked for: the password is only checked, though a protected line is still
    // unwrapped to check it.
    if (const StoreResult read = findUser(store, userId, password, &found, nullptr, &user); !read.ok())
        return storeFailed(title, read);
    if (auto refused = RefuseTwoProtectedLines(title, user))
        return *refused;
    if (!found)
        return refuse(title, kDeleteInvalid, kUserIdBox);
    // Success carries no message; the caller may then ask DeleteUserQuestion and call DeleteUser.
    return Outcome::done();
}

Question DeleteUserQuestion(const QString& userId)
{
    return {UserTitles::DeleteUser,
        kDeleteAsk + userId + kDeleteAskEnd + QLatin1Char('\n') + kDeleteAskWarning, Buttons::YesNo,
        Answer::Yes};
}

Outcome DeleteUser(const DataStore& store, const QString& userId)
{
    const QString& title = UserTitles::DeleteUser;
    // An id holding "~" owns no line: taken as an owner it would drop another user's lines.
    if (!CanOwnRecords(userId))
        return refuse(title, kDeleteInvalid, kUserIdBox);
    // Checked again here, right before the lines go: whichever of two protected lines is the user's,
    // deleting would drop the other's too.
    StoredUser user;
    // The user is read again rather than trusted from CheckDeleteUser, since the file may have
    // changed between the check and the answer.
    if (const StoreResult read = FindStoredUser(store, userId, &user); !read.ok())
        return storeFailed(title, read);
    if (auto refused = RefuseTwoProtectedLines(title, user))
        return *refused;
    // A line belongs to the user by its first field alone, so short and damaged lines of the user go too.
    const RewriteDecision dropOwned = [&userId](const Record& record) {
        // The same decision serves all three files, which change together in one RewriteDataFiles
        // call.
        return OwnedFields(record.text, userId, 1).isEmpty() ? RewriteAction::keep() : RewriteAction::drop();
    };
    const StoreResult written = store.RewriteDataFiles(
        {{DataFile::Users, dropOwned}, {DataFile::Categories, dropOwned}, {DataFile::Accounts, dropOwned}});
    if (!written.ok())
        return storeFailed(title, written);
    return Outcome::done({title, kDeleteDone});
}
