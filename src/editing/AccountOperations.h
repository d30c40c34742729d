#pragma once

#include "common/Outcome.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class Session;

// The entry mode of the add command; every other mode opens a stored account for editing.
inline constexpr char kAddAccountsMode[] = "Add_Accounts";
bool IsAddMode(const Session& session);

// Refusals of the account entry form. Adding and changing word them differently, trailing spaces included.
inline constexpr char kAddBlankBoth[]
    = "Account Name and Category cannot be blank, please enter valid Account and Category    ";
inline constexpr char kEditBlankBoth[]
    = "Account Name and Category cannot be blank, please enter valid Account and Category ";
inline constexpr char kAddBlankCategory[] = "Category cannot be blank, please enter valid Category         ";
inline constexpr char kEditBlankCategory[] = "Category cannot be blank, please enter valid Category ";
inline constexpr char kAddBlankAccount[] = "Account Name cannot be blank, please enter valid Account     ";
inline constexpr char kEditBlankAccount[] = "Account Name cannot be blank, please enter valid Account  ";
inline constexpr char kAccountAdded[] = "Account added successfully                   ";
inline constexpr char kAccountChanged[] = "Account Changes Updated Successfully             ";

// An account is found by its owner, category name and account name, each compared as whole text with
// letter case significant. Every change and deletion of accounts goes through this one rule.
struct AccountKey
{
    QString owner;
    QString category;
    QString name;
    // False for a record too damaged to hold the three fields.
    bool matches(QStringView recordText) const;
};

// What the account entry form holds.
struct AccountEntry
{
    QString category;
    QString name;
    QString number;
    QString userId;
    QString password;
    QDate effective;
    QDate expiry;
    QDate lastUpdated; // shown only; a save always records the day of the save
    QString url;
    QString notes;

    AccountRow row() const { return {category, name, number, userId}; }
};

// The blank checks, in their order: category and account name both, category, account name. They come
// before any other check of the entry, the form's own check of typed dates included.
std::optional<Outcome> RefuseBlankNames(bool adding, const AccountEntry& entry);

// The categories offered when adding: the user's own in file order, and the one preselected.
struct CategoryChoice
{
    QStringList names;
    QString text;
    StoreResult read;
};
CategoryChoice LoadCategoryChoice(const Session& session);

// The stored account opened for editing: the last record with the key wins. Dates that are missing or
// do not read as dates come back as today.
struct StoredAccount
{
    AccountEntry entry;
    bool found = false;
    StoreResult read;
};
// lineHint is where the account's line was at the list's read: a whole record found there under the same
// category and name is taken without reading the whole file.
StoredAccount LoadAccount(
    const Session& session, const QString& category, const QString& accountName, qint64 lineHint = -1);

// The record text that a save writes, with today as the day of the last update.
QString AccountRecord(const Session& session, const AccountEntry& entry);

// Appends the entry as a new account.
Outcome AddAccount(const Session& session, const AccountEntry& entry);

// Replaces every record of the user with that category and account name by the entry. Refused, with the
// file left alone, when there is no such record.
Outcome ChangeAccount(
    const Session& session, const QString& category, const QString& accountName, const AccountEntry& entry);
