#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The comma-separated text that other password managers and browsers export and read.
//
// Fields may be quoted; a quoted field holds commas, doubled quotes and line breaks. Records end with
// CR LF, a bare LF or a bare CR. Nothing is trimmed: a space around a field is part of it, since it may
// be part of a password.

// The rows of a file, or why it is not comma-separated text.
struct CsvParse
{
    enum Status { Ok, NotText, BadCsv } status = Ok;
    QString error; // a sentence for the user, for NotText and BadCsv
    QList<QStringList> rows; // blank lines left out
};

// Parses UTF-8 text; a leading byte-order mark is dropped. Text that holds a NUL byte or is not
// UTF-8 is NotText; a quote where none may stand, or a quoted field left open at the end, is BadCsv.
CsvParse ParseCsv(QByteArrayView bytes);

// The known exports, told apart by their header line.
enum class CsvLayout { Unknown, KeePassXC, Bitwarden, Chrome, Firefox };

// The layout whose header the row starts with; more columns may follow the known ones.
CsvLayout RecogniseLayout(const QStringList& header);

// The name of the program that writes the layout, as the user knows it.
QString LayoutProgram(CsvLayout layout);

// The header of the layout as its program writes it (Chrome's with the note column).
QStringList LayoutHeader(CsvLayout layout);

// One record with every field quoted, ended with CR LF, UTF-8.
QByteArray CsvLine(const QStringList& fields);
