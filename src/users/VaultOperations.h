#pragma once

#include "common/Outcome.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace VaultTitles {
inline const QString Protect = QStringLiteral("Protect Vault");
inline const QString Remove = QStringLiteral("Remove Protection");
} // namespace VaultTitles

// The user's line as the user file holds it now.
struct StoredUser
{
    enum Form { Missing, Standard, Protected } form = Missing;
    QStringList passwords; // of every standard line of the id, in file order: any of them signs in
    ProtectedUserLine line; // of a protected line
    int protectedLines = 0; // different protected lines of the id; more than one: none is known to be theirs
};

// Reads the user's line. A protected line of the id outranks any standard one: once a vault is
// protected, a standard line written in beside it opens nothing. Of several protected lines the first
// is given, and protectedLines counts the different ones.
StoreResult FindStoredUser(const DataStore& store, const QString& userId, StoredUser* user);

// Whether the typed password is the user's master password now. For a protected user the vault it
// opens is given back in *vault (finished as the line says); a standard user gets a null vault.
bool PasswordOpens(const StoredUser& user, const QString& password, std::shared_ptr<OpenVault>* vault);

// After a change of the vault's form that stopped half-way: the vault as the user's line now holds it
// (null for a standard line), opened by the first of the typed passwords that opens it, which is given
// back in *password. False when none opens it.
bool StoredVault(const DataStore& store, const QString& userId, const QStringList& passwords,
    std::shared_ptr<OpenVault>* vault, QString* password);

// The store as it reads and writes for the opened vault.
DataStore StoreWithVault(const DataStore& store, std::shared_ptr<const OpenVault> vault);

// What the Protect Vault form hands over: the master password, and an optional new one typed twice.
struct ProtectRequest
{
    QString userId;
    QString password;
    QString newPassword;
    QString reentered;
};

// Turns protection on, or finishes a change that stopped half-way, with the vault key it already has.
// On success *vault is the finished vault, for the session.
Outcome ProtectVault(
    const DataStore& store, const ProtectRequest& request, std::shared_ptr<OpenVault>* vault);

// Writes the user's records and line back in the standard form.
Outcome RemoveProtection(const DataStore& store, const QString& userId, const QString& password);

// The refusal for an id that the user file holds two protected lines for, if it does.
std::optional<Outcome> RefuseTwoProtectedLines(const QString& title, const StoredUser& user);

// The steps of Protect Vault after the key: the records, with the unfinished mark on the user's line
// before any of them is put in place, then the line without the mark, then the companions. Sign-in
// calls it too, for a line that carries the mark: only standard records of the user that are the lines
// the mark was made over are taken in. On success affected counts the records sealed and unopened the
// lines of the user passed over; a failure once a file has changed lists it in changedFiles.
StoreResult FinishProtection(
    const DataStore& store, const StoredUser& user, const SecretBytes& key, QString* tooLong = nullptr);

// Names every kept copy of a data file (left by a change that could not put it back).
QStringList KeptCopiesInDataFolder(const DataStore& store);
