#pragma once

#include "common/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class Session;

// The lines a delete took out of the files, each exactly as it stood there (cipher text), in file order.
struct RemovedLines
{
    QList<QByteArray> categoryLines;
    QList<QByteArray> accountLines;
    QStringList accountNames; // the account name each account line held, in the same order
    bool isEmpty() const { return categoryLines.isEmpty() && accountLines.isEmpty(); }
};

// A delete's outcome and, when it was carried out, what it removed.
struct DeleteOutcome : Outcome
{
    RemovedLines removed;
};

// Delete Category and Delete Account run in the main window; these are their texts and file work.
inline constexpr char kRootCategory[] = "Password Categories";

Message SelectCategoryMessage(); // the root node was chosen, or none
Question DeleteCategoryQuestion(const QString& name); // "Are you sure ... Category - name   ?..."
// Drops the user's category records of that name and the user's accounts filed under it.
DeleteOutcome DeleteCategory(const Session& session, const QString& name);

Message SelectAccountMessage(); // no row (or no selected row)
Question DeleteAccountQuestion(const QString& accountName); // "Are you sure ... Account - name   ?..."
// Drops every record of the user with that category name and account name.
DeleteOutcome DeleteAccount(const Session& session, const QString& category, const QString& accountName);

// Overwrites the lines before letting them go: they hold a user's records, if enciphered.
void WipeLines(QList<QByteArray>& lines);
