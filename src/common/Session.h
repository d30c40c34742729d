#pragma once

#include "common/AccountDraft.h"
#include "store/DataStore.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// The user who signed in: id and master password exactly as typed, fixed for the run. The password of
// a protected vault is not kept (empty): its key is.
struct SignedInUserInfo
{
    QString id;
    QString password;
};

struct OpenVault;

// What the screens of one run share, made in main() and handed to every form.
class Session
{
public:
    explicit Session(QString dataDirectory);
    ~Session(); // drops the account draft
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& dataDirectory() const { return m_store.directory(); }
    const DataStore& store() const { return m_store; }
    DataStore& store() { return m_store; }

    // Where the help file is looked for, in order: the data directory, then the folders main() adds
    // (the program's own, the install's).
    QStringList helpFolders() const;
    void setHelpFolders(QStringList folders) { m_helpFolders = std::move(folders); }

    SignedInUserInfo SignedInUser;

    // Signs the user in. A protected vault's key goes to the store, which then opens and seals the
    // user's records, and the typed password is not kept. A draft that a lock sealed comes back.
    void signIn(const QString& id, const QString& password, std::shared_ptr<OpenVault> vault);
    // Ends the sign-in: a kept draft is sealed with the vault key, then the key is let go.
    void signOut();
    // After the vault's form changed in this run (protected, or back to the standard form).
    void setVault(std::shared_ptr<OpenVault> vault, const QString& password);
    bool vaultProtected() const { return m_store.vault() != nullptr; }
    // How the main window opens the account entry form ("Add_Accounts" or "ListView"), and which account.
    QString EntryMode;
    QString SelectedCategory;
    QString SelectedAccount;

    // Today's date; tests fix it.
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }
    void setToday(QDate day) { m_today = day; }

    // The account form's unsaved entry across a lock; in memory only, never written anywhere.
    void keepAccountDraft(AccountDraft draft);
    std::optional<AccountDraft> takeAccountDraft(); // and no longer kept here
    const AccountDraft* accountDraft() const { return m_accountDraft ? &*m_accountDraft : nullptr; }
    void dropAccountDraft(); // its texts overwritten

    // The settings store for saved window placement; tests point it at a file of their own.
    std::unique_ptr<QSettings> settings() const;
    void setSettingsFile(QString path) { m_settingsFile = std::move(path); }

private:
    DataStore m_store;
    QDate m_today;
    QString m_settingsFile;
    QStringList m_helpFolders;
    std::optional<AccountDraft> m_accountDraft;
    // A protected user's draft across a lock, sealed with their vault key.
    QString m_sealedDraftOwner;
    QByteArray m_sealedDraft;
};
