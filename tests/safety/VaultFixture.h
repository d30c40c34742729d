#pragma once

#include "cipher/RecordCipher.h"
#include "cipher/VaultCrypto.h"
#include "common/Session.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"
#include "users/UserOperations.h"
#include "users/VaultOperations.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// An installation of two users, "amy" (standard) and "bob", whose records have texts found nowhere
// else, so that a search of the files shows whether any of bob's fields is left in the standard form.
namespace VaultFixture {

inline const QString kAmy = QStringLiteral("amy");
inline const QString kAmyPassword = QStringLiteral("AmyMaster1");
inline const QString kBob = QStringLiteral("bob");
inline const QString kBobPassword = QStringLiteral("BobMasterPass");
inline const QList<DataFile> kFiles = {DataFile::Users, DataFile::Categories, DataFile::Accounts};

inline QDate today()
{
    return QDate(2026, 3, 15);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The cipher lines of a file, without their line ends.
inline QList<QByteArray> cipherLines(const QByteArray& bytes)
{
    QList<QByteArray> out;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

inline QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

inline QByteArray lines(const QStringList& records)
{
    QList<QByteArray> out;
    for (const QString& r : records)
        out << EncryptText(r);
    return joinLines(out);
}

inline bool ownedBy(const QByteArray& cipherLine, const QString& owner)
{
    return DecryptText(cipherLine).startsWith(owner + u'~');
}

inline QList<QByteArray> linesOf(const QByteArray& bytes, const QString& owner, bool owned = true)
{
    QList<QByteArray> out;
    for (const QByteArray& line : cipherLines(bytes)) {
        if (ownedBy(line, owner) == owned)
            out << line;
    }
    return out;
}

struct Seed
{
    QStringList users {QStringLiteral("amy~AmyMaster1~"), QStringLiteral("bob~BobMasterPass~")};
    QStringList categories {QStringLiteral("amy~Office~"), QStringLiteral("bob~Office~"),
        QStringLiteral("bob~BobVaultCat~"), QStringLiteral("amy~Travel~"), QStringLiteral("bob~Savings~")};
    QStringList accounts {
        QStringLiteral(
            "amy~Office~AmyMail~11~amyone~AmyPwOne~1/1/2026~3/20/2026~1/1/2026~https://amy.example~~"),
        QStringLiteral("bob~BobVaultCat~BobBankCard~424242~bobuser~BobSecretPw~1/1/2026~3/20/2026~1/1/2026~"
                       "https://bank.bobsite~BobNotesText~"),
        QStringLiteral("bob~Office~BobWorkMail~778899~bobworker~BobSecretPw~1/1/2025~12/31/2026~1/1/2025~~~"),
        QStringLiteral("amy~Travel~AmyAir~12~amytwo~AmyPwTwo~1/1/2025~1/1/2027~1/1/2025~~Seat~"),
        QStringLiteral("bob~Office~BobShortLine~"),
        QStringLiteral(
            "bob~Savings~BobBroker~55555~bobtrader~BrokerPw77!~2/2/2024~2/2/2025~2/2/2024~~BobRisky~"),
    };

    // Without bob: what amy's files are when bob never existed.
    Seed withoutBob() const
    {
        Seed s = *this;
        for (QStringList* list : {&s.users, &s.categories, &s.accounts})
            list->removeIf([](const QString& r) { return r.startsWith(QStringLiteral("bob~")); });
        return s;
    }

    bool write(const QString& dir) const
    {
        const DataStore store(dir);
        return writeBytes(store.path(DataFile::Users), lines(users))
            && writeBytes(store.path(DataFile::Categories), lines(categories))
            && writeBytes(store.path(DataFile::Accounts), lines(accounts));
    }
};

// Turns bob's protection on in dir, cheaply.
inline bool protectBob(const QString& dir, const QString& password = kBobPassword)
{
    DataStore store(dir);
    store.setKdfParams(MinimumKdfParams());
    return ProtectVault(store, {kBob, password, {}, {}}, nullptr).succeeded();
}

// A session signed in as the user, as the sign-in screen leaves it.
inline std::unique_ptr<Session> signedIn(const QString& dir, const QString& id, const QString& password)
{
    auto session = std::make_unique<Session>(dir);
    session->store().setKdfParams(MinimumKdfParams());
    session->setToday(today());
    session->setSettingsFile(dir + QStringLiteral("/settings.ini"));
    std::shared_ptr<OpenVault> vault;
    if (!SignIn(session->store(), id, password, &vault).succeeded())
        return nullptr;
    session->signIn(id, password, std::move(vault));
    return session;
}

// Every record text of a file as a store (with or without an open vault) hands it to readers.
inline QStringList texts(const DataStore& store, DataFile file, StoreResult* result = nullptr)
{
    QStringList out;
    const StoreResult read = store.ReadRecords(file, [&](const Record& record) { out << record.text; });
    if (result)
        *result = read;
    return out;
}

// Every file of the directory, byte for byte.
inline QMap<QString, QByteArray> snapshot(const QString& directory)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden))
        files.insert(info.fileName(), readBytes(info.filePath()));
    return files;
}

// The texts of every file of the directory under the fixed key, line by line: what anyone with the
// program can read. Lines that do not decipher count as their bytes.
inline QStringList readableTexts(const QString& directory)
{
    QStringList out;
    for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files | QDir::Hidden)) {
        for (const QByteArray& line : cipherLines(readBytes(info.filePath()))) {
            const QString text = DecryptText(line);
            out << (text.isEmpty() ? QString::fromLatin1(line) : text);
        }
    }
    return out;
}

// Which of the secrets any readable text holds.
inline QStringList leaked(const QStringList& readable, const QStringList& secrets)
{
    QStringList found;
    for (const QString& secret : secrets) {
        for (const QString& text : readable) {
            if (text.contains(secret)) {
                found << secret + QStringLiteral(" in ") + text.left(120);
                break;
            }
        }
    }
    return found;
}

} // namespace VaultFixture
