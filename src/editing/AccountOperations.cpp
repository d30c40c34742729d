/*
 * Reads, checks, adds and changes the signed-in user's account records in the accounts file, each
 * record found through AccountKey by owner, category and account name. Adding reads the whole file
 * to refuse a duplicate key and only then appends. Changing prepares a rewrite that replaces every
 * record under the old key and commits it only when some record matched and the new key is free,
 * so a refusal leaves the file as it was. LoadAccount tries the list's line hint first, falls back
 * to a full read, and takes a damaged record only when no whole one is there. Every refusal comes
 * back as an Outcome naming the form field it concerns.
 */
#include "editing/AccountOperations.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/DeleteOperations.h"
#include "store/DateText.h"

#include <QObject>

#include <algorithm>
#include <optional>

namespace {

// Titles of the messages: the three blank-name refusals carry the category title, every other
// message the account title.
const QString kTitleCategory = QStringLiteral("Category");
const QString kTitleAccount = QStringLiteral("Account");

QString notFoundText(const QString& category, const QString& accountName)
{
    return QObject::tr("The account \"%1\" in the category \"%2\" was not found, so nothing was changed. "
                       "It may have been changed or deleted since the list was filled.")
        .arg(accountName, category);
}

// The account name is the key of an account within its category: a second account of that name could
// never be opened or deleted apart from the first.
Outcome duplicateRefusal(const AccountEntry& entry)
{
    return Outcome::refused({kTitleAccount,
                                QObject::tr("An account named \"%1\" already exists in the category \"%2\". "
                                            "Please enter another Account Name.")
                                    .arg(entry.name, entry.category),
                                MessageIcon::Warning},
        QStringLiteral("AccountNameText"));
}

// A field that TextToDate cannot read, an empty one included, gives the fallback; LoadAccount
// passes today.
QDate dateOr(QStringView text, QDate fallback)
{
    const QDate date = TextToDate(text);
    return date.isValid() ? date : fallback;
}

// The blank checks, then the fields that the files cannot hold.
std::optional<Outcome> refusal(
    const Session& session, bool adding, const AccountEntry& entry, const QString& record)
{
    // The blank checks come first, so an empty name is reported before any field is measured
    // against what the file can hold.
    if (auto blank = RefuseBlankNames(adding, entry))
        return blank;
    return RefuseUnstorable(kTitleAccount,
        {
            {QObject::tr("account name"), entry.name, QStringLiteral("AccountNameText")},
            {QObject::tr("category"), entry.category, QStringLiteral("CategoryList")},
            {QObject::tr("account number"), entry.number, QStringLiteral("AccountNoText")},
            {QObject::tr("user id"), entry.userId, QStringLiteral("UserIdText")},
            {QObject::tr("password"), entry.password, QStringLiteral("PasswordText")},
            {QObject::tr("URL"), entry.url, QStringLiteral("URLText")},
            {QObject::tr("notes"), entry.notes, QStringLiteral("NotesText")},
        },
        record, session.store().storedLength(DataFile::Accounts, record));
}

} // namespace

std::optional<Outcome> RefuseBlankNames(bool adding, const AccountEntry& entry)
{
    // Both blanks are tested before either alone; in the other order, an entry with both blank
    // would get only the category message.
    if (entry.category.isEmpty() && entry.name.isEmpty())
        return Outcome::refused(
            {kTitleCategory, adding ? kAddBlankBoth : kEditBlankBoth}, QStringLiteral("AccountNameText"));
    if (entry.category.isEmpty())
        return Outcome::refused({kTitleCategory, adding ? kAddBlankCategory : kEditBlankCategory},
            QStringLiteral("CategoryList"));
    if (entry.name.isEmpty())
        return Outcome::refused({kTitleCategory, adding ? kAddBlankAccount : kEditBlankAccount},
            QStringLiteral("AccountNameText"));
    return std::nullopt;
}

bool IsAddMode(const Session& session)
{
    // An exact, case-sensitive match; any other mode, an empty one included, counts as editing.
    return session.EntryMode == QLatin1String(kAddAccountsMode);
}

bool AccountKey::matches(QStringView recordText) const
{
    // Only the fields up to the name are split, so a record cut short after its name still matches
    // and a save can replace it; an empty list matches nothing.
    const QList<QStringView> fields = OwnedFields(recordText, owner, AccountField::Name + 1);
    return !fields.isEmpty() && fields[AccountField::Category] == category
        && fields[AccountField::Name] == name;
}

CategoryChoice LoadCategoryChoice(const Session& session)
{
    CategoryChoice choice;
    const QString& owner = session.SignedInUser.id;
    choice.read = session.store().ReadRecords(DataFile::Categories, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
        if (!fields.isEmpty())
            choice.names.append(fields[1].toString());
    });
    if (!choice.names.isEmpty())
        choice.text = choice.names.front();
    // A category chosen in the tree is preselected; the root leaves the first one; nothing chosen, none.
    if (session.SelectedCategory != QLatin1String(kRootCategory))
        choice.text = session.SelectedCategory;
    return choice;
}

StoredAccount LoadAccount(
    const Session& session, const QString& category, const QString& accountName, qint64 lineHint)
{
    StoredAccount stored;
    const AccountKey key {session.SignedInUser.id, category, accountName};
    QString last;
    QString lastShort; // a damaged record under the key, shown only when no whole one is there
    // A read at the hint counts only when it finds a whole record under the key; otherwise the
    // full read below replaces the hint's result in stored.read.
    if (lineHint >= 0) {
        stored.read = session.store().ReadRecordAt(DataFile::Accounts, lineHint, [&](const Record& record) {
            if (key.matches(record.text) && !SplitFields(record.text, kAccountFields).isEmpty())
                last = record.text;
        });
    }
    if (last.isEmpty())
        stored.read = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
            if (!key.matches(record.text))
                return;
            // Whole and damaged records are kept apart, and within each the later one in file
            // order overwrites the earlier, so the last whole record wins.
            if (SplitFields(record.text, kAccountFields).isEmpty())
                lastShort = record.text;
            else
                last = record.text;
        });
    const QDate today = session.today();
    AccountEntry& entry = stored.entry;
    // Set before the key is found, so an account that is not found still comes back with all three
    // dates as today.
    entry.effective = entry.expiry = entry.lastUpdated = today;
    if (last.isEmpty())
        last = lastShort;
    // A save replaces every record under the key, so a damaged one shows what it still holds: a form
    // opened empty would have overwritten its password without a word.
    const qsizetype held = std::min<qsizetype>(last.count(kFieldEnd), kAccountFields);
    const QList<QStringView> fields = SplitFields(last, held);
    // A record that does not reach the name counts as not found, even when a damaged one matched
    // the key.
    if (fields.size() <= AccountField::Name)
        return stored;
    stored.found = true;
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QStringView(); };
    entry.category = field(AccountField::Category).toString();
    entry.name = field(AccountField::Name).toString();
    entry.number = field(AccountField::Number).toString();
    entry.userId = field(AccountField::UserId).toString();
    entry.password = field(AccountField::Password).toString();
    entry.effective = dateOr(field(AccountField::Effective), today);
    entry.expiry = dateOr(field(AccountField::Expiry), today);
    entry.lastUpdated = dateOr(field(AccountField::LastUpdated), today);
    entry.url = field(AccountField::Url).toString();
    entry.notes = field(AccountField::Notes).toString();
    return stored;
}

QString AccountRecord(const Session& session, const AccountEntry& entry)
{
    // The entry's own lastUpdated is never written; the record always takes today's date in that
    // place.
    return JoinFields({session.SignedInUser.id, entry.category, entry.name, entry.number, entry.userId,
        entry.password, DateToText(entry.effective), DateToText(entry.expiry), DateToText(session.today()),
        entry.url, entry.notes});
}

Outcome AddAccount(const Session& session, const AccountEntry& entry)
{
    // The owner is checked before the record is even built.
    if (auto refused = RefuseOwner(kTitleAccount, session.SignedInUser.id))
        return *refused;
    const QString record = AccountRecord(session, entry);
    if (const auto refused = refusal(session, true, entry, record))
        return *refused;
    const AccountKey key {session.SignedInUser.id, entry.category, entry.name};
    bool duplicate = false;
    // duplicate stays true once any record matches; a failed read refuses rather than append
    // without the duplicate check.
    const StoreResult read = session.store().ReadRecords(
        DataFile::Accounts, [&](const Record& stored) { duplicate = duplicate || key.matches(stored.text); });
    if (!read.ok())
        return Outcome::refused(StoreFailure(kTitleAccount, read.error));
    if (duplicate)
        return duplicateRefusal(entry);
    const StoreResult written = session.store().AppendRecord(DataFile::Accounts, record);
    if (!written.ok())
        return Outcome::refused(StoreFailure(kTitleAccount, written.error));
    return Outcome::done({kTitleAccount, kAccountAdded});
}

Outcome ChangeAccount(
    const Session& session, const QString& category, const QString& accountName, const AccountEntry& entry)
{
    if (auto refused = RefuseOwner(kTitleAccount, session.SignedInUser.id))
        return *refused;
    const QString record = AccountRecord(session, entry);
    if (const auto refused = refusal(session, false, entry, record))
        return *refused;

    // The rewrite is prepared first and put in place only when it found the account and the new name
    // is free, so that a refusal leaves the file and its companion alone; the file is read once. Records
    // that already share the key keep being changed together.
    const AccountKey key {session.SignedInUser.id, category, accountName};
    const AccountKey renamed {session.SignedInUser.id, entry.category, entry.name};
    // Only a changed key can clash: records under the old key are all replaced, so they never
    // count as duplicates of it.
    const bool renaming = renamed.category != key.category || renamed.name != key.name;
    bool duplicate = false;
    PendingRewrite rewrite = session.store().prepareRewrite(DataFile::Accounts, [&](const Record& stored) {
        if (key.matches(stored.text))
            return RewriteAction::replace(record);
        duplicate = duplicate || (renaming && renamed.matches(stored.text));
        return RewriteAction::keep();
    });
    if (!rewrite.result().ok())
        return Outcome::refused(StoreFailure(kTitleAccount, rewrite.result().error));
    // No record matched the old key, so the prepared rewrite would change nothing and is not
    // committed.
    if (rewrite.result().affected == 0)
        return Outcome::refused({kTitleAccount, notFoundText(category, accountName), MessageIcon::Warning});
    // Checked after the not-found case, so a missing account is reported as missing even when its
    // new name is taken too.
    if (duplicate)
        return duplicateRefusal(entry);
    // Nothing in the file has changed before this call; a write failure here is the only refusal
    // that comes after the file has been touched.
    const StoreResult written = rewrite.commit();
    if (!written.ok())
        return Outcome::refused(StoreFailure(kTitleAccount, written.error));
    return Outcome::done({kTitleAccount, kAccountChanged});
}
