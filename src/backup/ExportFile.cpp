/*
 * Writes and reads export files: a credentials line of three cipher fields, then the category
 * lines, an enciphered marker record, then the account lines, each ended by CR LF. CredentialsLine
 * and parseCredentials mirror each other: both put "~" after each field, and the second field
 * carries either a password or a protected user line with its mark cleared. ReadExportFile sorts
 * lines into categories or accounts by whether the marker has been met, and keeps each line's
 * bytes unchanged so WriteExportFile can write them back as they were. AllLinesOwnedBy checks the
 * deciphered records of a read file against one user id.
 */
#include "backup/ExportFile.h"

#include "cipher/RecordCipher.h"
#include "store/OwnerOnly.h"
#include "store/Records.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSaveFile>

namespace {

const char kLineEnd[] = "\r\n";
constexpr char kSeparator = '~';
constexpr int kCredentialFields = 3;
// Longer than any line the program writes (three fields of the longest record); anything longer
// is not an export file, and is not read into memory whole.
constexpr qint64 kMaxLineBytes = 4 * 2 * (kMaxRecordChars + kBlockBytes);

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Accepts exactly three "~", the last at the very end, so "F1~F2~F3~" splits into three fields
// while an extra or missing separator fails. Every field must be cipher text before anything is
// deciphered.
bool parseCredentials(QByteArrayView line, ExportCredentials* credentials)
{
    if (line.count(kSeparator) != kCredentialFields || !line.endsWith(kSeparator))
        return false;
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (int i = 0; i < kCredentialFields; ++i) {
        const qsizetype end = line.indexOf(kSeparator, start);
        fields.append(line.sliced(start, end - start));
        start = end + 1;
    }
    for (QByteArrayView field : fields) {
        if (!IsCipherLine(field))
            return false;
    }
    RecordCipher cipher;
    credentials->userId = cipher.decrypt(fields[0]);
    credentials->password = cipher.decrypt(fields[1]);
    credentials->date = cipher.decrypt(fields[2]);
    // Cleared first, so a line holding a plain password leaves no vault line behind.
    credentials->vaultLine.reset();
    // No password holds a "~": this is the line that opens a protected export, or nothing of ours.
    if (credentials->password.contains(kFieldEnd)) {
        std::optional<ProtectedUserLine> line = ProtectedUserLine::parse(credentials->password);
        // The opener must parse, name the same user as the first field and carry no mark, which is
        // how CredentialsLine writes it.
        if (!line || line->id != credentials->userId || !line->mark.isEmpty())
            return false;
        credentials->vaultLine = std::move(line);
        credentials->password.clear();
    }
    return true;
}

} // namespace

QByteArray MarkerLine()
{
    return EncryptText(QString::fromLatin1(kCategoryEnd));
}

QByteArray CredentialsLine(const ExportCredentials& credentials)
{
    RecordCipher cipher;
    // A protected export holds, in place of the password, the line that opens it, never with a mark.
    const QString opener = [&] {
        if (!credentials.vaultLine)
            return credentials.password;
        ProtectedUserLine user = *credentials.vaultLine;
        user.clearMark();
        return user.text();
    }();
    QByteArray line;
    // Each enciphered field is followed by "~", giving the three separators, the last at the end,
    // that parseCredentials requires.
    for (const QString* field : {&credentials.userId, &opener, &credentials.date}) {
        line += cipher.encrypt(*field);
        line += kSeparator;
    }
    return line;
}

bool IsCipherLine(QByteArrayView line)
{
    // An empty line, or one that stops partway through a block written as two hex digits per byte,
    // cannot be a stored record.
    if (line.isEmpty() || line.size() % (2 * kBlockBytes) != 0)
        return false;
    return std::all_of(line.begin(), line.end(), isHexDigit);
}

QString WriteExportFile(const QString& path, const ExportFile& file)
{
    // The order matters: ReadExportFile takes the first line as credentials and splits the rest at
    // the marker.
    QByteArray bytes = file.credentialsLine + kLineEnd;
    for (const QByteArray& line : file.categoryLines)
        bytes += line + kLineEnd;
    bytes += MarkerLine() + kLineEnd;
    for (const QByteArray& line : file.accountLines)
        bytes += line + kLineEnd;

    // QSaveFile::commit() misses a failed final flush (a full disk), hence the flush of its own.
    QSaveFile out(path);
    if (OpenOwnerOnly(out) && out.write(bytes) == bytes.size() && out.flush() && out.commit())
        return {};
    const QString reason = out.errorString();
    out.cancelWriting();
    return QObject::tr("The export file %1 could not be written (%2). No export file was made.")
        .arg(QDir::toNativeSeparators(path), reason);
}

ExportReadResult ReadExportFile(const QString& path)
{
    ExportReadResult result;
    // Both helpers reset the result first, so a failure never returns half-read lines or
    // credentials.
    const auto unreadable = [&](const QString& reason) {
        result = {};
        result.status = ExportReadResult::Unreadable;
        result.error = QObject::tr("The file %1 could not be read (%2). Nothing was changed.")
                           .arg(QDir::toNativeSeparators(path), reason);
        return result;
    };
    const auto badFormat = [&] {
        result = {};
        result.status = ExportReadResult::BadFormat;
        return result;
    };

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return unreadable(in.errorString());

    RecordCipher cipher;
    const QString marker = QString::fromLatin1(kCategoryEnd);
    bool first = true;
    bool markerSeen = false;
    while (!in.atEnd()) {
        QByteArray line = in.readLine(kMaxLineBytes);
        if (in.error() != QFileDevice::NoError)
            return unreadable(in.errorString());
        // A last line without a line end is accepted; a line cut off by the length limit is not,
        // because more of the file follows it.
        if (line.endsWith('\n')) {
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
        } else if (!in.atEnd()) {
            return badFormat(); // a line too long to be one of ours
        }

        if (first) {
            if (!parseCredentials(line, &result.credentials))
                return badFormat();
            result.file.credentialsLine = line;
            first = false;
        } else if (!IsCipherLine(line)) {
            return badFormat();
        } else if (!markerSeen && cipher.decrypt(line) == marker) {
            markerSeen = true;
        } else {
            (markerSeen ? result.file.accountLines : result.file.categoryLines).append(line);
        }
    }
    if (in.error() != QFileDevice::NoError)
        return unreadable(in.errorString());
    // Without the marker, account lines could not be told from category lines.
    if (first || !markerSeen)
        return badFormat();
    result.status = ExportReadResult::Ok;
    return result;
}

bool AllLinesOwnedBy(const ExportFile& file, const QString& userId)
{
    RecordCipher cipher;
    // Stops at the first line, category or account, for which OwnedFields finds nothing under this
    // user id.
    for (const QList<QByteArray>* lines : {&file.categoryLines, &file.accountLines}) {
        for (const QByteArray& line : *lines) {
            const QString record = cipher.decrypt(line);
            if (OwnedFields(record, userId, 1).isEmpty())
                return false;
        }
    }
    return true;
}
