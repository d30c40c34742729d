/*
 * Keeps a stack of this session's deletes and puts the newest one back on request. DeleteHistory
 * holds DeletedItem records carrying the removed stored lines. dropNewest overwrites an item's
 * lines before popping it, and clear and the destructor both go through it. UndoDelete first
 * clears a history whose newest item belongs to another user. It then uses conflict to look for a
 * same-named category or account added since. Only after that does it append the saved lines to
 * the files in one RewriteDataFiles call. The item leaves the history only after that write
 * succeeds, so a refused undo keeps it.
 */
#include "editing/UndoDelete.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"
#include "store/Records.h"

#include <QObject>
#include <QSet>

namespace {

const QString kTitle = QStringLiteral("Undo Delete");

// The byte lines are zeroed; the account names are QStrings and are only cleared.
void wipe(DeletedItem& item)
{
    WipeLines(item.lines.categoryLines);
    WipeLines(item.lines.accountLines);
    item.lines.accountNames.clear();
}

QString putBackText(const DeletedItem& item)
{
    if (item.kind == DeletedItem::Account)
        return QObject::tr("Put back the account \"%1\".").arg(item.account);
    // The sentence depends on the account count: 0 gives "Put back the category "X".", 1 gives
    // "... and 1 account.", 3 gives "... and 3 accounts.".
    const qsizetype accounts = item.lines.accountLines.size();
    if (accounts == 0)
        return QObject::tr("Put back the category \"%1\".").arg(item.category);
    if (accounts == 1)
        return QObject::tr("Put back the category \"%1\" and 1 account.").arg(item.category);
    return QObject::tr("Put back the category \"%1\" and %2 accounts.").arg(item.category, QString::number(accounts));
}

// Only the Outcome part is set; status stays empty and kind keeps its default.
UndoOutcome refused(Message message)
{
    UndoOutcome result;
    static_cast<Outcome&>(result) = Outcome::refused(std::move(message));
    return result;
}

// Why the item cannot come back without making a second of something the user has added since; an
// empty message when it can. Categories are told apart ignoring letter case, as Add Category does;
// accounts by category and account name.
Message conflict(const Session& session, const DeletedItem& item, QString* readError)
{
    const DataStore& store = session.store();
    // Only a category delete saved category lines, so an account undo skips this file.
    if (!item.lines.categoryLines.isEmpty()) {
        const QString wanted = CategoryFold(item.category);
        QString newcomer;
        const StoreResult read = store.ReadRecords(DataFile::Categories, [&](const Record& record) {
            const QList<QStringView> fields = OwnedFields(record.text, item.owner, kCategoryFields);
            // The first folded match is kept, and its own spelling is shown in the message.
            if (newcomer.isNull() && !fields.isEmpty() && CategoryFold(fields[1]) == wanted)
                newcomer = fields[1].toString();
        });
        if (!read.ok()) {
            *readError = read.error;
            return {};
        }
        if (!newcomer.isNull())
            return {kTitle,
                QObject::tr("The category \"%1\" cannot be put back: the category \"%2\" has been added "
                            "since. Rename or delete it, then undo again.")
                    .arg(item.category, newcomer)};
    }

    // Names the item removed; for a category delete, every account that was under it.
    const QSet<QString> names(item.lines.accountNames.cbegin(), item.lines.accountNames.cend());
    QString newcomer;
    const StoreResult read = store.ReadRecords(DataFile::Accounts, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, item.owner, AccountField::Name + 1);
        // Accounts clash on exact category and exact account name.
        if (newcomer.isNull() && !fields.isEmpty() && fields[AccountField::Category] == item.category
            && names.contains(fields[AccountField::Name].toString()))
            newcomer = fields[AccountField::Name].toString();
    });
    if (!read.ok()) {
        *readError = read.error;
        return {};
    }
    if (newcomer.isNull())
        return {};
    if (item.kind == DeletedItem::Account)
        return {kTitle,
            QObject::tr("The account \"%1\" in the category \"%2\" cannot be put back: an account of that "
                        "name has been added since. Rename or delete it, then undo again.")
                .arg(item.account, item.category)};
    return {kTitle,
        QObject::tr("The category \"%1\" cannot be put back: its account \"%2\" has been added again since. "
                    "Rename or delete that account, then undo again.")
            .arg(item.category, newcomer)};
}

} // namespace

void DeleteHistory::pushAccount(
    const QString& owner, const QString& category, const QString& account, RemovedLines lines)
{
    push({DeletedItem::Account, owner, category, account, std::move(lines)});
}

void DeleteHistory::pushCategory(const QString& owner, const QString& category, RemovedLines lines)
{
    push({DeletedItem::Category, owner, category, QString(), std::move(lines)});
}

void DeleteHistory::push(DeletedItem item)
{
    // A delete that matched no line is not kept, so every item in the history has something to put
    // back.
    if (item.lines.isEmpty())
        return;
    m_items.push_back(std::move(item));
}

void DeleteHistory::dropNewest()
{
    if (m_items.empty())
        return;
    // Overwritten before removal, so no cipher text is freed unwiped.
    wipe(m_items.back());
    m_items.pop_back();
}

void DeleteHistory::clear()
{
    // Empties the history newest first, each item wiped on the way out.
    while (!m_items.empty())
        dropNewest();
}

QString NothingToUndoText()
{
    return QObject::tr("There is nothing to undo.");
}

UndoOutcome UndoDelete(const Session& session, DeleteHistory& history)
{
    // Another user's deletes are never theirs to undo.
    if (!history.isEmpty() && history.newest().owner != session.SignedInUser.id)
        history.clear();
    // This also covers a history just cleared above for another user.
    if (history.isEmpty()) {
        UndoOutcome nothing;
        nothing.status = NothingToUndoText();
        return nothing;
    }
    const DeletedItem& item = history.newest();

    QString readError;
    const Message clash = conflict(session, item, &readError);
    // conflict returns an empty message on a read error, so the error must be checked before the
    // clash.
    if (!readError.isEmpty())
        return refused(StoreFailure(kTitle, readError));
    if (!clash.isEmpty())
        return refused(clash);

    // The lines go back as they were read, never enciphered again; both files change, or neither.
    StoreResult written;
    {
        // Scoped, so that the history holds the only copy of the lines again when it wipes them.
        QList<FileRewrite> rewrites;
        // No existing record is touched; the saved lines are only added.
        const auto keepAll = [](const Record&) { return RewriteAction::keep(); };
        // Only a file that has lines to put back is part of the rewrite.
        if (!item.lines.categoryLines.isEmpty())
            rewrites.append({DataFile::Categories, keepAll, item.lines.categoryLines});
        if (!item.lines.accountLines.isEmpty())
            rewrites.append({DataFile::Accounts, keepAll, item.lines.accountLines});
        written = session.store().RewriteDataFiles(rewrites);
    }
    // On failure the item stays in the history, so the undo can be tried again.
    if (!written.ok()) {
        UndoOutcome failed = refused(StoreFailure(kTitle, written.error));
        failed.filesChanged = !written.changedFiles.isEmpty();
        return failed;
    }

    UndoOutcome result;
    static_cast<Outcome&>(result) = Outcome::done();
    // item refers into the history, so its fields are copied out before dropNewest destroys it.
    result.status = putBackText(item);
    result.kind = item.kind;
    result.category = item.category;
    result.account = item.account;
    history.dropNewest();
    return result;
}
