#pragma once

#include <QByteArray>
#include <QString>

class FileDialogService;
class MessageService;
class Session;

inline constexpr char kExportCsvQuestion[]
    = "The CSV file will hold every password in plain text: anyone who can read the file can read them. "
      "Continue?";

// Export CSV: asks first (No by default), lets the user choose the file, and writes the signed-in
// user's accounts in the first known layout, every field quoted, CR LF, UTF-8, owner-only. Group is
// "Root/<category>" so that an import files them under the same categories. Data files are only read.
void RunExportCsv(const Session& session, MessageService& messages, FileDialogService& files);

// The file's content for the user's accounts as stored, in file order.
struct CsvExportContent
{
    QByteArray bytes;
    int accounts = 0;
    QString error; // a store failure
};
CsvExportContent CsvExportOf(const Session& session);
