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
