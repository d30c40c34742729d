/*
 * Writes the signed-in user's accounts to a plain-text CSV file in the KeePassXC layout.
 * RunExportCsv checks the owner, asks first, takes a path from the file dialog and builds the
 * whole content with CsvExportOf before anything is written. A failed read therefore leaves no
 * file, and the last folder is remembered only after a successful write.
 */
#include "backup/CsvExport.h"

#include "backup/CsvFormat.h"
#include "backup/CsvImport.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/Session.h"
#include "store/OwnerOnly.h"
#include "store/Records.h"

#include <QDir>
#include <QObject>
#include <QSaveFile>
#include <QSettings>

namespace {

const QString kTitle = QStringLiteral("Export");

// Writes the file in one atomic step, owner-only even where an earlier file of the name was not:
// it holds passwords in plain text. Returns why it failed, or the empty text.
QString writeOwnerOnly(const QString& path, const QByteArray& bytes)
{
    // QSaveFile::commit() misses a failed final flush (a full disk), hence the flush of its own.
    QSaveFile out(path);
    // The chain stops at the first step that fails, so a short write or failed flush never reaches
    // commit.
    if (OpenOwnerOnly(out) && out.setPermissions(kOwnerOnly) && out.write(bytes) == bytes.size()
        && out.flush() && out.commit())
        return {};
    const QString reason = out.errorString();
    // Without a commit the target file keeps its earlier content, or stays absent.
    out.cancelWriting();
    return QObject::tr("The file %1 could not be written (%2). No CSV file was made.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

CsvExportContent CsvExportOf(const Session& session)
{
    CsvExportContent content;
    // The header comes from the same table that RecogniseLayout uses, so an import of this file
    // takes it as KeePassXC.
    content.bytes = CsvLine(LayoutHeader(CsvLayout::KeePassXC));
    const QString& owner = session.SignedInUser.id;
    const StoreResult read = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
        // An empty list means the record is not one of this owner's accounts, and it is skipped.
        const QList<QStringView> f = OwnedFields(record.text, owner, kAccountFields);
        if (f.isEmpty())
            return;
        using namespace AccountField;
        // The import drops the first element of a group path, so category "Mail" is written as
        // "Root/Mail" and read back as "Mail". The four empty fields fill TOTP through Created, so
        // each row has the header's ten columns.
        content.bytes += CsvLine(
            {QStringLiteral("Root/") + f[Category].toString(), f[Name].toString(), f[UserId].toString(),
                f[Password].toString(), f[Url].toString(), f[Notes].toString(), {}, {}, {}, {}});
        ++content.accounts;
    });
    // On a read failure the bytes gathered so far are still returned, so callers must check the
    // error first.
    content.error = read.error;
    return content;
}

void RunExportCsv(const Session& session, MessageService& messages, FileDialogService& files)
{
    if (auto refused = RefuseOwner(kTitle, session.SignedInUser.id)) {
        messages.inform(refused->message);
        return;
    }
    if (messages.ask({kTitle, QString::fromUtf8(kExportCsvQuestion), Buttons::YesNo, Answer::No})
        != Answer::Yes)
        return;
    const QString path = files.saveFileName(
        QObject::tr("Export CSV"), QString::fromLatin1(kCsvFilter), LastFolder(*session.settings()));
    if (path.isEmpty())
        return;

    const CsvExportContent content = CsvExportOf(session);
    if (!content.error.isEmpty()) {
        messages.inform(
            StoreFailure(kTitle, content.error + QLatin1Char(' ') + QObject::tr("No CSV file was made.")));
        return;
    }
    if (const QString error = writeOwnerOnly(path, content.bytes); !error.isEmpty()) {
        messages.inform(StoreFailure(kTitle, error));
        return;
    }
    RememberFolder(*session.settings(), path);
    // A count of 1 has its own sentence. Otherwise the count fills %1 first, and the path then
    // fills %2.
    messages.inform({kTitle,
        (content.accounts == 1 ? QObject::tr("1 account was exported to %1.")
                               : QObject::tr("%1 accounts were exported to %2.").arg(content.accounts))
                .arg(QDir::toNativeSeparators(path))
            + QStringLiteral("\n\n")
            + QObject::tr(
                "The file holds every password in plain text. It is best deleted once it has served "
                "its purpose."),
        MessageIcon::Information});
}
