#pragma once

#include "common/Outcome.h"

#include <QString>

class Session;

inline constexpr char kBlankCategoryName[]
    = "Category cannot be blank, please enter valid category name        ";
inline constexpr char kCategoryExists[] = "Category already exist, please enter new category         ";
inline constexpr char kCategoryAdded[] = "Category added successfully             ";

// Category names of one user are kept distinct ignoring letter case.
QString CategoryFold(QStringView name);

// Adds a category of the signed-in user unless the user already has one of that name in any letter case.
Outcome AddCategory(const Session& session, const QString& name);

// Renames the signed-in user's category: its record(s) and every account of the user filed under the
// old name, as one change of both files; every other field and line stays as it was. The new name
// passes Add Category's checks, the category's own records left out of the duplicate test, so that a
// change of letter case alone is allowed. The root is refused as Delete Category refuses it.
Outcome RenameCategory(const Session& session, const QString& oldName, const QString& newName);

// The status bar's sentence after a rename.
QString CategoryRenamedText(const QString& oldName, const QString& newName);
