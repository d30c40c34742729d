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

Outcome DeleteCategory(const Session& session, const QString& name)
{
    if (name == QLatin1String(kRootCategory))
        return Outcome::refused(SelectCategoryMessage());
    const QString& owner = session.SignedInUser.id;
    if (auto refused = RefuseOwner(kDeleteCategoryTitle, owner))
        return *refused;

    // Both files change, or neither.
    const StoreResult written = session.store().RewriteDataFiles({
        {DataFile::Categories,
            [&](const Record& record) {
                const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
                const bool mine = !fields.isEmpty() && fields[1] == name;
                return mine ? RewriteAction::drop() : RewriteAction::keep();
            }},
        {DataFile::Accounts,
            [&](const Record& record) {
                const QList<QStringView> fields = OwnedFields(record.text, owner, AccountField::Name + 1);
                const bool mine = !fields.isEmpty() && fields[AccountField::Category] == name;
                return mine ? RewriteAction::drop() : RewriteAction::keep();
            }},
    });
    if (!written.ok()) {
        Outcome failed = Outcome::refused(StoreFailure(kDeleteCategoryTitle, written.error));
        failed.filesChanged = !written.changedFiles.isEmpty();
        return failed;
    }
    return Outcome::done();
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

Outcome DeleteAccount(const Session& session, const QString& category, const QString& accountName)
{
    if (auto refused = RefuseOwner(kDeleteAccountTitle, session.SignedInUser.id))
        return *refused;
    const AccountKey key {session.SignedInUser.id, category, accountName};
    const StoreResult written
        = session.store().RewriteDataFile(DataFile::Accounts, [&](const Record& record) {
              return key.matches(record.text) ? RewriteAction::drop() : RewriteAction::keep();
          });
    if (!written.ok())
        return Outcome::refused(StoreFailure(kDeleteAccountTitle, written.error));
    return Outcome::done();
}
