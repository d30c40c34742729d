#pragma once

#include "cipher/RecordCipher.h"
#include "store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

// Reading and seeding the data files of a test's data directory.
namespace UserFixture {

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray lines(const QStringList& records)
{
    QByteArray out;
    for (const QString& r : records)
        out += EncryptText(r) + "\r\n";
    return out;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file of the directory with its bytes (directories standing in place of files as "<dir>").
inline QMap<QString, QByteArray> snapshot(const QString& directory)
{
    QMap<QString, QByteArray> files;
    const QDir dir(directory);
    for (const QFileInfo& info :
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        files.insert(info.fileName(), info.isDir() ? QByteArray("<dir>") : readBytes(info.filePath()));
    return files;
}

// Two users and their data, with a damaged line in each file that no reader may use and every
// rewrite must keep.
struct Seed
{
    QStringList users {QStringLiteral("Alice~pw1~"), QStringLiteral("damaged"), QStringLiteral("bob~Secret~"),
        QStringLiteral("carol~c1~")};
    QStringList categories {QStringLiteral("Alice~Office~"), QStringLiteral("bob~Office~"),
        QStringLiteral("bob~Bank Accounts~"), QStringLiteral("bob"), QStringLiteral("carol~Office~")};
    QStringList accounts {
        QStringLiteral("Alice~Office~Mail~1~al~x~1/1/2024~1/1/2025~1/1/2024~~~"),
        QStringLiteral("bob~Office~Mail~2~bo~y~1/1/2024~1/1/2025~1/1/2024~~~"),
        QStringLiteral("bob~Office~short~"),
        QStringLiteral("carol~Office~Bank~3~ca~z~1/1/2024~1/1/2025~1/1/2024~http://c~note~"),
        QStringLiteral("bob~Bank Accounts~Card~4~bo~w~1/1/2024~1/1/2025~1/1/2024~~~"),
    };

    bool write(const DataStore& store) const
    {
        return writeBytes(store.path(DataFile::Users), lines(users))
            && writeBytes(store.path(DataFile::Categories), lines(categories))
            && writeBytes(store.path(DataFile::Accounts), lines(accounts));
    }
};

} // namespace UserFixture
