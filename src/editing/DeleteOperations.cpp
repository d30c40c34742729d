#include "editing/DeleteOperations.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kDeleteCategoryTitle = QStringLiteral("Delete Category");
const QString kDeleteAccountTitle = QStringLiteral("Delete Account");

// Puts a data file back to what its companion holds (the content before the last rewrite).
void restoreFromCompanion(const DataStore& store, DataFile file)
{
    QFile companion(store.companionPath(file));
    if (!companion.open(QIODevice::ReadOnly))
        return;
    const QByteArray previous = companion.readAll();
    QSaveFile out(store.path(file));
    if (out.open(QIODevice::WriteOnly) && out.write(previous) == previous.size() && out.flush())
        out.commit();
}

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
    const DataStore& store = session.store();

    // Both files are prepared before either is replaced, so a failure leaves both as they were.
    PendingRewrite categories = store.prepareRewrite(DataFile::Categories, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
        const bool mine = !fields.isEmpty() && fields[1] == name;
        return mine ? RewriteAction::drop() : RewriteAction::keep();
    });
    if (!categories.result().ok())
        return Outcome::refused(StoreFailure(kDeleteCategoryTitle, categories.result().error));
    PendingRewrite accounts = store.prepareRewrite(DataFile::Accounts, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, owner, AccountField::Name + 1);
        const bool mine = !fields.isEmpty() && fields[AccountField::Category] == name;
        return mine ? RewriteAction::drop() : RewriteAction::keep();
    });
    if (!accounts.result().ok())
        return Outcome::refused(StoreFailure(kDeleteCategoryTitle, accounts.result().error));

    const StoreResult categoriesDone = categories.commit();
    if (!categoriesDone.ok())
        return Outcome::refused(StoreFailure(kDeleteCategoryTitle, categoriesDone.error));
    const StoreResult accountsDone = accounts.commit();
    if (!accountsDone.ok()) {
        restoreFromCompanion(store, DataFile::Categories);
        return Outcome::refused(StoreFailure(kDeleteCategoryTitle, accountsDone.error));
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
    const AccountKey key {session.SignedInUser.id, category, accountName};
    const StoreResult written
        = session.store().RewriteDataFile(DataFile::Accounts, [&](const Record& record) {
              return key.matches(record.text) ? RewriteAction::drop() : RewriteAction::keep();
          });
    if (!written.ok())
        return Outcome::refused(StoreFailure(kDeleteAccountTitle, written.error));
    return Outcome::done();
}
