#pragma once

#include "store/ProtectedRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The record that separates the category lines from the account lines of an export file.
inline constexpr char kCategoryEnd[] = "CategoryEnd";

// Content of an export file. Every line is kept without its line end, byte for byte as it stood in
// the data file (or export file) it came from.
struct ExportFile
{
    QByteArray credentialsLine; // three cipher fields, each followed by "~"
    QList<QByteArray> categoryLines;
    QList<QByteArray> accountLines;
};

// What the credentials line deciphers to. Its second field holds the master password of a standard
// export; an export of a protected vault holds there, in place of the password, the user line that opens
// its records (salt, parameters, wrapped vault key; never a mark). That text always holds a "~", which
// no password can, so the two forms cannot be taken for one another.
struct ExportCredentials
{
    QString userId;
    QString password; // standard export
    QString date; // written for the reader's information only; nothing relies on it
    std::optional<ProtectedUserLine> vaultLine = std::nullopt; // protected export; its id is userId

    bool isProtected() const { return vaultLine.has_value(); }
};

QByteArray MarkerLine();
QByteArray CredentialsLine(const ExportCredentials& credentials);

// True for a line that can be a stored record: hex digits of either case, a whole number of
// 32-digit blocks, at least one.
bool IsCipherLine(QByteArrayView line);

// Writes the file in one atomic step: on failure the previous file (if any) is left as it was and
// no partial file remains. Returns why it failed, or the empty text.
QString WriteExportFile(const QString& path, const ExportFile& file);

// Reads and checks the whole file: a credentials line of three cipher fields (the second a password,
// or a protected user line of the same id without a mark), then cipher lines, one of which is the marker.
// Lines may end with CR LF or a bare LF.
struct ExportReadResult
{
    enum Status { Ok, Unreadable, BadFormat } status = BadFormat;
    QString error; // for Unreadable, a sentence for the user
    ExportFile file;
    ExportCredentials credentials;
};
ExportReadResult ReadExportFile(const QString& path);

// True when every category and account line deciphers to a record whose owner is exactly userId.
bool AllLinesOwnedBy(const ExportFile& file, const QString& userId);
