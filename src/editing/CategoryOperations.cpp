#include "editing/CategoryOperations.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "store/Records.h"

#include <QObject>

namespace {

const QString kTitle = QStringLiteral("Category");
const QString kNameBox = QStringLiteral("CategoryNameText");

} // namespace

QString CategoryFold(QStringView name)
{
    // One character for one, as a single-byte code page upper-cases: "ß" stays, it does not become "SS".
    QString folded(name.size(), Qt::Uninitialized);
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
    const QString record = JoinFields({owner, name});
    if (const auto refused
        = RefuseUnstorable(kTitle, {{QObject::tr("category name"), name, kNameBox}}, record))
        return *refused;

    const QString wanted = CategoryFold(name);
    bool duplicate = false;
    const StoreResult read = session.store().ReadRecords(DataFile::Categories, [&](const Record& stored) {
        if (duplicate)
            return;
        const QList<QStringView> fields = OwnedFields(stored.text, owner, kCategoryFields);
        duplicate = !fields.isEmpty() && CategoryFold(fields[1]) == wanted;
    });
    if (!read.ok())
        return Outcome::refused(StoreFailure(kTitle, read.error), kNameBox);
    if (duplicate)
        return Outcome::refused({kTitle, kCategoryExists}, kNameBox);

    const StoreResult written = session.store().AppendRecord(DataFile::Categories, record);
    if (!written.ok())
        return Outcome::refused(StoreFailure(kTitle, written.error), kNameBox);
    return Outcome::done({kTitle, kCategoryAdded});
}
