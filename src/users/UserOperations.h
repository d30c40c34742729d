#pragma once

#include "common/Message.h"
#include "common/Outcome.h"

#include <QString>
#include <QStringList>

#include <memory>

class DataStore;
struct OpenVault;

// Message titles of the user screens.
namespace UserTitles {
inline const QString Login = QStringLiteral("Login");
inline const QString ActiveUsers = QStringLiteral("ActiveUsers");
inline const QString NewUser = QStringLiteral("New User");
inline const QString Password = QStringLiteral("Password");
inline const QString DeleteUser = QStringLiteral("Delete User");
} // namespace UserTitles

// The categories every new user starts with, in the order their lines are written.
QStringList DefaultCategories();

// Succeeds when some user record holds exactly this id and password, or when the password opens the
// user's protected vault; the caller then signs the user in, with the opened vault in *vault (null for a
// standard vault). A protection change that stopped half-way is finished first.
Outcome SignIn(const DataStore& store, const QString& userId, const QString& password,
    std::shared_ptr<OpenVault>* vault = nullptr);

// The message that lists the user ids in file order.
Outcome ListUsers(const DataStore& store);

// Adds a user with the default categories; the user line and the category lines are written as one unit.
// A protected user's line and categories are written protected from the start.
Outcome RegisterUser(const DataStore& store, const QString& userId, const QString& password,
    const QString& reentered, bool protect = false);

// Replaces the master password of the signed-in user, whose id is userId.
Outcome ChangePassword(const DataStore& store, const QString& userId, const QString& oldPassword,
    const QString& newPassword, const QString& reentered);

// The checks before a user is deleted; succeeds when the deletion may be asked for.
Outcome CheckDeleteUser(
    const DataStore& store, const QString& userId, const QString& password, const QString& reentered);

// The confirmation asked before a deletion.
Question DeleteUserQuestion(const QString& userId);

// Removes every line owned by userId from the user, category and account files: all three files
// change, or none does.
Outcome DeleteUser(const DataStore& store, const QString& userId);
