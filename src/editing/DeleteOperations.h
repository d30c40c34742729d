#pragma once

#include "common/Outcome.h"

class Session;

// Delete Category and Delete Account run in the main window; these are their texts and file work.
inline constexpr char kRootCategory[] = "Password Categories";

Message SelectCategoryMessage(); // the root node was chosen, or none
Question DeleteCategoryQuestion(const QString& name); // "Are you sure ... Category - name   ?..."
// Drops the user's category records of that name and the user's accounts filed under it.
Outcome DeleteCategory(const Session& session, const QString& name);

Message SelectAccountMessage(); // no row (or no selected row)
Question DeleteAccountQuestion(const QString& accountName); // "Are you sure ... Account - name   ?..."
// Drops every record of the user with that category name and account name.
Outcome DeleteAccount(const Session& session, const QString& category, const QString& accountName);
