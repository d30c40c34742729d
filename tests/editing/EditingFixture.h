/*
 * Gives each editing test its own empty data directory and a Session rooted there, with user alice
 * signed in and the current date pinned. Helpers seed store files with encrypted lines and read
 * them back either as raw bytes or as decoded record texts through the session's DataStore. The
 * Session is built from dir.path() in the constructor, so dir must stay declared before session;
 * otherwise the path would be read from an unconstructed directory.
 */
#pragma once

#include "cipher/RecordCipher.h"
#include "common/Session.h"
#include "store/DataStore.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A data directory of its own, the signed-in user "alice" and a fixed today.
struct EditingFixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;

    // Handed to setToday in the constructor, so tests can compare default and saved dates against
    // this one value.
    static QDate today() { return QDate(2026, 3, 15); }

    EditingFixture()
        : session(std::make_unique<Session>(dir.path()))
    {
        session->SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        session->setToday(today());
    }

    const DataStore& store() const { return session->store(); }

    // Encrypts each record on its own and ends it with CRLF, giving one line per record; an empty
    // list gives an empty file body.
    static QByteArray lines(const QStringList& records)
    {
        QByteArray out;
        for (const QString& record : records)
            out += EncryptText(record) + "\r\n";
        return out;
    }

    QByteArray bytes(DataFile file) const { return readBytes(store().path(file)); }
    QByteArray companionBytes(DataFile file) const { return readBytes(store().companionPath(file)); }
    bool companionExists(DataFile file) const { return QFile::exists(store().companionPath(file)); }

    void write(DataFile file, const QByteArray& content) const { writeBytes(store().path(file), content); }

    QStringList records(DataFile file) const
    {
        QStringList texts;
        store().ReadRecords(file, [&](const Record& record) { texts << record.text; });
        return texts;
    }

    // A file that is missing or cannot be opened reads as an empty array, so comparisons against
    // an absent file see no bytes.
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // If the file cannot be opened, nothing is written and no error is reported.
    static void writeBytes(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
};
