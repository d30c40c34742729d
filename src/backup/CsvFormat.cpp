#include "backup/CsvFormat.h"

#include <QObject>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>

namespace {

const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

struct LayoutInfo
{
    CsvLayout layout;
    const char* program;
    QStringList header; // the columns that must start the header line
};

const QList<LayoutInfo>& layouts()
{
    static const QList<LayoutInfo> known {
        {CsvLayout::KeePassXC, "KeePassXC",
            {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon", "Last Modified",
                "Created"}},
        {CsvLayout::Bitwarden, "Bitwarden",
            {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri",
                "login_username", "login_password", "login_totp"}},
        // The note column came later; files without it are still written by older versions.
        {CsvLayout::Chrome, "Chrome, Chromium or Edge", {"name", "url", "username", "password"}},
        {CsvLayout::Firefox, "Firefox",
            {"url", "username", "password", "httpRealm", "formActionOrigin", "guid", "timeCreated",
                "timeLastUsed", "timePasswordChanged"}},
    };
    return known;
}

// Nothing counts as a blank to be trimmed around a field.
int noSpace(unsigned char)
{
    return 0;
}

struct Collector
{
    QList<QStringList> rows;
    QStringList row;
};

void onField(void* data, size_t size, void* context)
{
    auto* c = static_cast<Collector*>(context);
    c->row.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
}

void onRowEnd(int, void* context)
{
    auto* c = static_cast<Collector*>(context);
    c->rows.append(std::move(c->row));
    c->row = QStringList();
    c->row.reserve(c->rows.front().size());
}

qsizetype lineOf(QByteArrayView bytes, qsizetype offset)
{
    return std::count(bytes.begin(), bytes.begin() + std::min(offset, bytes.size()), '\n') + 1;
}

// Where the field left open at the end starts, in text that is otherwise well formed: there every
// quote opens or closes a field, or is one of a doubled pair, which toggles twice.
qsizetype openingQuote(QByteArrayView bytes)
{
    qsizetype open = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '"')
            continue;
        if (!inQuotes)
            open = i;
        inQuotes = !inQuotes;
    }
    return open;
}

} // namespace

CsvParse ParseCsv(QByteArrayView bytes)
{
    CsvParse result;
    if (bytes.startsWith(kByteOrderMark))
        bytes = bytes.sliced(kByteOrderMark.size());

    // libcsv reads any bytes; text that is not UTF-8 would reach the vault as other characters.
    if (bytes.contains('\0')) {
        result.status = CsvParse::NotText;
        result.error = QObject::tr("It holds binary data, not text.");
        return result;
    }
    {
        // A piece at a time, so that a large file is not held twice more as text; the decoder carries
        // a sequence cut at a piece's end over to the next, and a line end after the last piece shows
        // a sequence left open at the end of the file.
        QStringDecoder utf8(QStringDecoder::Utf8);
        constexpr qsizetype kPiece = 1 << 20;
        QString text;
        for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += kPiece)
            text = utf8.decode(bytes.sliced(at, std::min(kPiece, bytes.size() - at)));
        text = utf8.decode(QByteArrayView("\n"));
        if (utf8.hasError()) {
            result.status = CsvParse::NotText;
            result.error = QObject::tr("It is not UTF-8 text.");
            return result;
        }
    }

    // Strict: a quote inside an unquoted field, text after a closing quote, or a quote left open at
    // the end is an error, not a guess at what was meant.
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        result.status = CsvParse::BadCsv;
        result.error = QObject::tr("Out of memory.");
        return result;
    }
    csv_set_space_func(&parser, noSpace);
    Collector collector;
    collector.rows.reserve(bytes.size() / 64 + 1);
    const size_t parsed
        = csv_parse(&parser, bytes.data(), size_t(bytes.size()), onField, onRowEnd, &collector);
    int error = parsed == size_t(bytes.size()) ? CSV_SUCCESS : csv_error(&parser);
    if (error == CSV_SUCCESS && csv_fini(&parser, onField, onRowEnd, &collector) != 0)
        error = csv_error(&parser) == CSV_SUCCESS ? CSV_EPARSE : csv_error(&parser);
    csv_free(&parser);

    if (error == CSV_EPARSE) {
        result.status = CsvParse::BadCsv;
        result.error = parsed == size_t(bytes.size())
            ? QObject::tr("A quoted field that starts on line %1 is never closed.")
                  .arg(lineOf(bytes, openingQuote(bytes)))
            : QObject::tr("Line %1 has a quote where none may stand: a field with a quote must be "
                          "enclosed in quotes, and its quotes doubled.")
                  .arg(lineOf(bytes, qsizetype(parsed)));
        return result;
    }
    if (error != CSV_SUCCESS) {
        result.status = CsvParse::BadCsv;
        result.error = QString::fromUtf8(csv_strerror(error));
        return result;
    }
    result.rows = std::move(collector.rows);
    return result;
}

CsvLayout RecogniseLayout(const QStringList& header)
{
    for (const LayoutInfo& info : layouts()) {
        if (header.size() >= info.header.size()
            && std::equal(info.header.begin(), info.header.end(), header.begin()))
            return info.layout;
    }
    return CsvLayout::Unknown;
}

QString LayoutProgram(CsvLayout layout)
{
    for (const LayoutInfo& info : layouts()) {
        if (info.layout == layout)
            return QString::fromLatin1(info.program);
    }
    return {};
}

QStringList LayoutHeader(CsvLayout layout)
{
    for (const LayoutInfo& info : layouts()) {
        if (info.layout == layout)
            return layout == CsvLayout::Chrome ? info.header + QStringList {"note"} : info.header;
    }
    return {};
}

QByteArray CsvLine(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += ',';
        line += '"';
        line += fields[i].toUtf8().replace('"', "\"\"");
        line += '"';
    }
    line += "\r\n";
    return line;
}
