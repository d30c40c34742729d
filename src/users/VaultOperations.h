#pragma once

#include "common/Outcome.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"

#include <QString>
#include <QStringList>

#include <memory>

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
};

// Reads the user's line. A protected line of the id outranks any standard one: once a vault is
// protected, a standard line written in beside it opens nothing.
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

// The last steps of Protect Vault, for a vault whose line carries the unfinished mark: the records,
// then the line without the mark, then the companions. Sign-in calls it too. A failure once a file has
// changed lists it in changedFiles.
StoreResult FinishProtection(
    const DataStore& store, const StoredUser& user, const SecretBytes& key, QString* tooLong = nullptr);

// Names the first kept copy of a data file (left by a change that could not put it back), if any.
QString KeptCopyInDataFolder(const DataStore& store);
