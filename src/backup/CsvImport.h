#pragma once

#include "backup/CsvFormat.h"
#include "common/Outcome.h"
#include "editing/AccountOperations.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FileDialogService;
class MessageService;
class Session;

inline constexpr char kImportCsvTitle[] = "Import CSV";
inline constexpr char kCsvFilter[] = "CSV files (*.csv);;All files (*)";
// Where rows without a group or folder go.
inline constexpr char kImportedCategory[] = "Imported";

// What happens to one entry of the file.
enum class ImportFate { Add, SkipExisting, SkipNotLogin, Refused };

struct ImportRow
{
    ImportFate fate = ImportFate::Add;
    QString reason; // why it is refused
    AccountEntry entry; // every field but the dates, which the import sets
};

// Text of the preview's action column: "Add", "Skip: ..." or "Refused: <reason>".
QString FateText(const ImportRow& row);

// The entries of one file and what an import would do with each, against the vault as read.
struct ImportPlan
{
    QString path; // the file, for the messages
    CsvLayout layout = CsvLayout::Unknown;
    QList<ImportRow> rows;
    QStringList newCategories; // categories the import creates, in order of first use
    int count(ImportFate fate) const;
};

// The plan, or the message that refuses the file.
struct CsvImportLoad
{
    Message refusal;
    ImportPlan plan;
    bool ok() const { return refusal.isEmpty(); }
};

// Recognises the file by its header and plans every entry against the signed-in user's categories
// and accounts. Nothing is written.
CsvImportLoad PlanCsvImport(const Session& session, QByteArrayView bytes, const QString& path);

// Reads the file, then plans as above.
CsvImportLoad LoadCsvImport(const Session& session, const QString& path);

// The expiry date offered for imported passwords: a year after today.
QDate DefaultImportExpiry(const Session& session);

// Adds every "Add" entry, and the categories they need, in one change of the category and account
// files: both are written or neither. Effective date and last update are today.
Outcome ApplyCsvImport(const Session& session, const ImportPlan& plan, QDate expiry);

// Asks for the file and plans its import; a refused file is reported and gives nullopt, as does a
// cancelled dialog.
std::optional<ImportPlan> ChooseCsvImport(
    const Session& session, MessageService& messages, FileDialogService& files);
