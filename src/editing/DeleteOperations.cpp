/*
 * Supplies the prompts for Delete Category and Delete Account and performs their file work. Each
 * delete rewrites the data files through a per-record callback that keeps or drops each line.
 * Along the way it collects every dropped line's stored bytes, and the account names they held,
 * into a RemovedLines. On success these go back to the caller inside a DeleteOutcome. On a failed
 * write the collected lines are overwritten with WipeLines and only the refusal is returned. The
 * Outcome part of DeleteOutcome is assigned through a cast to its base, leaving the removed field
 * beside it.
 */
#include "editing/DeleteOperations.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"

namespace {

const QString kDeleteCategoryTitle = QStringLiteral("Delete Category");
const QString kDeleteAccountTitle = QStringLiteral("Delete Account");

} // namespace

Message SelectCategoryMessage()
{
    // Empty title: the message carries text only.
    return {QString(),
        QStringLiteral("Please select one of the Categories listed under Password Categories "
                       "Heading!!!!!         ")};
}

Question DeleteCategoryQuestion(const QString& name)
{
    return {kDeleteCategoryTitle,
        QStringLiteral("Are you sure you want to delete Category - ") + name + QStringLiteral("   ?\n")
            + QStringLiteral("Deleting category will delete all accounts under this category and cannot be "
                             "recovered     "),
        Buttons::YesNo, Answer::Yes, MessageIcon::None};
}

DeleteOutcome DeleteCategory(const Session& session, const QString& name)
{
    DeleteOutcome result;
    // The root is refused before any file is read.
    if (name == QLatin1String(kRootCategory)) {
        static_cast<Outcome&>(result) = Outcome::refused(SelectCategoryMessage());
        return result;
    }
    const QString& owner = session.SignedInUser.id;
    // A refusal from RefuseOwner returns with no removed lines.
    if (auto refused = RefuseOwner(kDeleteCategoryTitle, owner))
        return {*refused, {}};

    // Both files change, or neither.
    RemovedLines removed;
    // One call for both files, so the category and its accounts are dropped together.
    const StoreResult written = session.store().RewriteDataFiles({
        {DataFile::Categories,
            [&](const Record& record) {
                // The name must match exactly, case included, so a category differing only in
                // letter case stays.
                const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
                if (fields.isEmpty() || fields[1] != name)
                    return RewriteAction::keep();
                // The stored line is kept as raw bytes, unchanged, so Undo Delete can append it
                // back exactly.
                removed.categoryLines.append(record.line.toByteArray());
                return RewriteAction::drop();
            }},
        {DataFile::Accounts,
            [&](const Record& record) {
                const QList<QStringView> fields = OwnedFields(record.text, owner, AccountField::Name + 1);
                if (fields.isEmpty() || fields[AccountField::Category] != name)
                    return RewriteAction::keep();
                removed.accountLines.append(record.line.toByteArray());
                // Appended in step with accountLines, so index i of both lists describes the same
                // record.
                removed.accountNames.append(fields[AccountField::Name].toString());
                return RewriteAction::drop();
            }},
    });
    if (!written.ok()) {
        // Lines collected during a failed rewrite are overwritten and not handed back.
        WipeLines(removed.categoryLines);
        WipeLines(removed.accountLines);
        static_cast<Outcome&>(result) = Outcome::refused(StoreFailure(kDeleteCategoryTitle, written.error));
        // Some files may have changed before the failure; filesChanged reports whether the store
        // listed any.
        result.filesChanged = !written.changedFiles.isEmpty();
        return result;
    }
    static_cast<Outcome&>(result) = Outcome::done();
    result.removed = std::move(removed);
    return result;
}

Message SelectAccountMessage()
{
    return {QString(), QStringLiteral("Please select the Account to be deleted!!!      ")};
}

Question DeleteAccountQuestion(const QString& accountName)
{
    return {kDeleteAccountTitle,
        QStringLiteral("Are you sure you want to Delete Account - ") + accountName + QStringLiteral("   ?\n")
            + QStringLiteral("Once deleted this account cannot be recovered                 "),
        Buttons::YesNo, Answer::Yes, MessageIcon::None};
}

DeleteOutcome DeleteAccount(const Session& session, const QString& category, const QString& accountName)
{
    if (auto refused = RefuseOwner(kDeleteAccountTitle, session.SignedInUser.id))
        return {*refused, {}};
    const AccountKey key {session.SignedInUser.id, category, accountName};
    DeleteOutcome result;
    RemovedLines removed;
    const StoreResult written
        = session.store().RewriteDataFile(DataFile::Accounts, [&](const Record& record) {
              if (!key.matches(record.text))
                  return RewriteAction::keep();
              removed.accountLines.append(record.line.toByteArray());
              // One name per dropped line, so two matching records give the name twice.
              removed.accountNames.append(accountName);
              return RewriteAction::drop();
          });
    if (!written.ok()) {
        WipeLines(removed.accountLines);
        static_cast<Outcome&>(result) = Outcome::refused(StoreFailure(kDeleteAccountTitle, written.error));
        return result;
    }
    static_cast<Outcome&>(result) = Outcome::done();
    result.removed = std::move(removed);
    return result;
}

void WipeLines(QList<QByteArray>& lines)
{
    // Each buffer is zeroed in place before the list is cleared, so the cipher text is overwritten
    // before release.
    for (QByteArray& line : lines)
        line.fill('\0');
    lines.clear();
}
