/*
 * Adds and renames the signed-in user's categories in the data files, checking a new name before
 * anything is written. Each operation refuses a blank name and a record that cannot be stored. It
 * then reads the categories file once, comparing names after CategoryFold, so a name differing
 * only in letter case counts as taken. A rename also finds the longest account record filed under
 * the old name and checks that it still fits. It then rewrites both files in one RewriteDataFiles
 * call, using withCategory to swap only the second field of each matching record.
 */
#include "editing/CategoryOperations.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/DeleteOperations.h"
#include "store/Records.h"

#include <QObject>

namespace {

const QString kTitle = QStringLiteral("Category");
const QString kNameBox = QStringLiteral("CategoryNameText");

// The record text with its second field (a category or account's category name) changed to name,
// every other character as it was. The record holds at least two fields.
QString withCategory(QStringView text, qsizetype ownerSize, const QString& name)
{
    // The owner is the first field, followed by one separator character, so the second field
    // starts just past it: owner "u7" (size 2) gives start 3.
    const qsizetype start = ownerSize + 1;
    // The separator closing the second field; everything from it on, separator included, is copied
    // unchanged.
    const qsizetype end = text.indexOf(kFieldEnd, start);
    QString record;
    // The new length is the old one less the old name plus the new name: a 20-character record
    // renaming a 4-character name to 6 characters reserves 22.
    record.reserve(text.size() - (end - start) + name.size());
    record.append(text.left(start)).append(name).append(text.mid(end));
    return record;
}

} // namespace

QString CategoryFold(QStringView name)
{
    // One character for one, as a single-byte code page upper-cases: "ß" stays, it does not become "SS".
    QString folded(name.size(), Qt::Uninitialized);
    // Each UTF-16 unit is upper-cased on its own, so the result always has the length of name and
    // can be compared with ==.
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = name[i].toUpper();
    return folded;
}

Outcome AddCategory(const Session& session, const QString& name)
{
    if (name.isEmpty())
        return Outcome::refused({kTitle, kBlankCategoryName}, kNameBox);
    const QString& owner = session.SignedInUser.id;
    if (auto refused = RefuseOwner(kTitle, owner))
        return *refused;
    // The same text is measured and later appended, so what passes the length check is exactly
    // what is written.
    const QString record = JoinFields({owner, name});
    if (const auto refused = RefuseUnstorable(kTitle, {{QObject::tr("category name"), name, kNameBox}},
            record, session.store().storedLength(DataFile::Categories, record)))
        return *refused;

    const QString wanted = CategoryFold(name);
    bool duplicate = false;
    // One pass over the whole file; once a clash is seen, the remaining records are skipped
    // cheaply.
    const StoreResult read = session.store().ReadRecords(DataFile::Categories, [&](const Record& stored) {
        if (duplicate)
            return;
        // Records for which OwnedFields yields no fields take no part in the duplicate test.
        const QList<QStringView> fields = OwnedFields(stored.text, owner, kCategoryFields);
        duplicate = !fields.isEmpty() && CategoryFold(fields[1]) == wanted;
    });
    // A failed read refuses before any write, so nothing is appended on an unknown file state.
    if (!read.ok())
        return Outcome::refused(StoreFailure(kTitle, read.error), kNameBox);
    if (duplicate)
        return Outcome::refused({kTitle, kCategoryExists}, kNameBox);

    const StoreResult written = session.store().AppendRecord(DataFile::Categories, record);
    if (!written.ok())
        return Outcome::refused(StoreFailure(kTitle, written.error), kNameBox);
    return Outcome::done({kTitle, kCategoryAdded});
}

Outcome RenameCategory(const Session& session, const QString& oldName, const QString& newName)
{
    // The tree's root node carries this name and is refused, just as Delete Category refuses it.
    if (oldName == QLatin1String(kRootCategory))
        return Outcome::refused(SelectCategoryMessage());
    if (newName.isEmpty())
        return Outcome::refused({kTitle, kBlankCategoryName}, kNameBox);
    const QString& owner = session.SignedInUser.id;
    const QString categoryName = QObject::tr("category name");
    if (const auto refused
        = RefuseUnstorable(kTitle, {{categoryName, newName, kNameBox}}, JoinFields({owner, newName})))
        return *refused;
    // Reached only after the new name passed its checks. A case-only change such as "work" to
    // "Work" is not equal here and goes on to be written.
    if (newName == oldName)
        return Outcome::done();

    const QString wanted = CategoryFold(newName);
    bool duplicate = false;
    bool found = false;
    const StoreResult categories
        = session.store().ReadRecords(DataFile::Categories, [&](const Record& stored) {
              const QList<QStringView> fields = OwnedFields(stored.text, owner, kCategoryFields);
              if (fields.isEmpty())
                  return;
              // The exact old name marks the category as found and is kept out of the folded
              // duplicate test. Renaming "work" to "Work" therefore does not clash with "work"
              // itself, while another category "WORK" would.
              if (fields[1] == oldName)
                  found = true;
              else if (CategoryFold(fields[1]) == wanted)
                  duplicate = true;
          });
    if (!categories.ok())
        return Outcome::refused(StoreFailure(kTitle, categories.error), kNameBox);
    if (duplicate)
        return Outcome::refused({kTitle, kCategoryExists}, kNameBox);
    if (!found)
        return Outcome::refused(
            {kTitle,
                QObject::tr("The category \"%1\" was not found, so nothing was changed. It "
                            "may have been deleted since the tree was filled.")
                    .arg(oldName),
                MessageIcon::Warning},
            kNameBox);

    // An account record grows with its category's name: the longest one must still fit.
    QString longest;
    // Keeps only the longest matching account record: if that one fits after the rename, the
    // shorter ones do too.
    const StoreResult accounts = session.store().ReadRecords(DataFile::Accounts, [&](const Record& stored) {
        const QList<QStringView> fields = OwnedFields(stored.text, owner, AccountField::Name + 1);
        if (!fields.isEmpty() && fields[AccountField::Category] == oldName
            && stored.text.size() > longest.size())
            longest = stored.text;
    });
    if (!accounts.ok())
        return Outcome::refused(StoreFailure(kTitle, accounts.error), kNameBox);
    // With no accounts under the old name, there is no account record to measure.
    if (!longest.isEmpty()) {
        const QString renamed = withCategory(longest, owner.size(), newName);
        if (const auto refused = RefuseUnstorable(kTitle, {{categoryName, newName, kNameBox}}, renamed,
                session.store().storedLength(DataFile::Accounts, renamed)))
            return *refused;
    }

    // Accounts are read to their third field and categories to their second, as Delete Category reads
    // them, so that a rename moves exactly the lines a delete would remove.
    const StoreResult written = session.store().RewriteDataFiles({
        {DataFile::Categories,
            [&](const Record& record) {
                const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
                if (fields.isEmpty() || fields[1] != oldName)
                    return RewriteAction::keep();
                // Only the name field changes; the owner and every later field keep their exact
                // characters.
                return RewriteAction::replace(withCategory(record.text, owner.size(), newName));
            }},
        {DataFile::Accounts,
            [&](const Record& record) {
                // Accounts are parsed up to their name field, and the category field must equal
                // the old name exactly, case included.
                const QList<QStringView> fields = OwnedFields(record.text, owner, AccountField::Name + 1);
                if (fields.isEmpty() || fields[AccountField::Category] != oldName)
                    return RewriteAction::keep();
                return RewriteAction::replace(withCategory(record.text, owner.size(), newName));
            }},
    });
    if (!written.ok()) {
        Outcome failed = Outcome::refused(StoreFailure(kTitle, written.error), kNameBox);
        // Even a failed rewrite may have changed some files, and filesChanged carries whether the
        // store reported any.
        failed.filesChanged = !written.changedFiles.isEmpty();
        return failed;
    }
    return Outcome::done();
}

QString CategoryRenamedText(const QString& oldName, const QString& newName)
{
    return QObject::tr("Renamed the category \"%1\" to \"%2\".").arg(oldName, newName);
}
