#pragma once

#include "common/Outcome.h"
#include "editing/DeleteOperations.h"

#include <QString>

#include <vector>

class Session;

// What one Delete Account or Delete Category of this session removed.
struct DeletedItem
{
    enum Kind { Account, Category } kind = Account;
    QString owner;
    QString category;
    QString account; // the account's name; empty for a category
    RemovedLines lines;
};

// The deletes of this session, newest last, so that Undo Delete can put them back one by one. Held in
// memory only; every line is overwritten when it is let go.
class DeleteHistory
{
public:
    DeleteHistory() = default;
    ~DeleteHistory() { clear(); }
    DeleteHistory(const DeleteHistory&) = delete;
    DeleteHistory& operator=(const DeleteHistory&) = delete;

    // A delete that removed no line leaves nothing to put back and is not remembered.
    void pushAccount(
        const QString& owner, const QString& category, const QString& account, RemovedLines lines);
    void pushCategory(const QString& owner, const QString& category, RemovedLines lines);

    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    const DeletedItem& newest() const { return m_items.back(); }
    void dropNewest();
    void clear();

private:
    void push(DeletedItem item);
    std::vector<DeletedItem> m_items;
};

// What Undo Delete did: its outcome and, when it put something back, the status bar's sentence and
// what came back.
struct UndoOutcome : Outcome
{
    QString status;
    DeletedItem::Kind kind = DeletedItem::Account;
    QString category;
    QString account;
};

QString NothingToUndoText();

// Puts back the newest delete of the history: appends the lines it removed, unchanged, to both files as
// one change, and drops it from the history. Refused, with nothing written and the history kept, when
// the user has since added a category or account of the same name, or when the files cannot be written.
UndoOutcome UndoDelete(const Session& session, DeleteHistory& history);
