#include "backup/CsvImport.h"

#include "cipher/RecordCipher.h"
#include "cipher/Win1252.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace {

// Far more than any export of a personal vault; a larger file is not read into memory.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

QString title()
{
    return QString::fromLatin1(kImportCsvTitle);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

Message refusal(const QString& text)
{
    return {title(), text, MessageIcon::Warning};
}

// Text that must be kept whole gets labelled lines after the notes, so that nothing is dropped
// without a word. The form writes line breaks as LF, so notes from a file do too.
QString notesWith(QString notes, const QStringList& extras)
{
    if (!extras.isEmpty()) {
        if (!notes.isEmpty())
            notes += QStringLiteral("\n\n");
        notes += extras.join(QLatin1Char('\n'));
    }
    notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    notes.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return notes;
}

QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& line :
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// A field of a data row by its column's name; a column the row stops short of is empty.
class Columns
{
public:
    explicit Columns(const QStringList& header)
        : m_header(header)
    { }
    QString operator()(const QStringList& row, const char* name) const
    {
        const qsizetype i = m_header.indexOf(QLatin1String(name));
        return i >= 0 && i < row.size() ? row[i] : QString();
    }

private:
    QStringList m_header;
};

// One row of the file turned into an entry, before it is checked against the vault.
ImportRow mapRow(CsvLayout layout, const Columns& col, const QStringList& row)
{
    ImportRow out;
    AccountEntry& e = out.entry;
    switch (layout) {
    case CsvLayout::KeePassXC: {
        // The first element of a group path is the root group, whatever it is called.
        const QString group = col(row, "Group");
        e.category = group.contains(QLatin1Char('/')) ? group.section(QLatin1Char('/'), 1) : QString();
        e.name = col(row, "Title");
        e.userId = col(row, "Username");
        e.password = col(row, "Password");
        e.url = col(row, "URL");
        QStringList extras;
        if (const QString totp = col(row, "TOTP"); !totp.isEmpty())
            extras << QObject::tr("TOTP: %1").arg(totp);
        e.notes = notesWith(col(row, "Notes"), extras);
        break;
    }
    case CsvLayout::Bitwarden: {
        e.category = col(row, "folder");
        e.name = col(row, "name");
        if (col(row, "type") != u"login") {
            out.fate = ImportFate::SkipNotLogin;
            return out;
        }
        e.userId = col(row, "login_username");
        e.password = col(row, "login_password");
        // Several addresses of one login are written into one field, separated by commas.
        const QStringList uris = col(row, "login_uri").split(QLatin1Char(','), Qt::SkipEmptyParts);
        e.url = uris.value(0);
        QStringList extras;
        if (const QString totp = col(row, "login_totp"); !totp.isEmpty())
            extras << QObject::tr("TOTP: %1").arg(totp);
        for (qsizetype i = 1; i < uris.size(); ++i)
            extras << QObject::tr("Other URL: %1").arg(uris[i]);
        for (const QString& field : lines(col(row, "fields")))
            extras << QObject::tr("Custom field: %1").arg(field);
        e.notes = notesWith(col(row, "notes"), extras);
        break;
    }
    case CsvLayout::Chrome:
        e.name = col(row, "name");
        e.url = col(row, "url");
        e.userId = col(row, "username");
        e.password = col(row, "password");
        e.notes = notesWith(col(row, "note"), {});
        break;
    case CsvLayout::Firefox: {
        e.url = col(row, "url");
        e.userId = col(row, "username");
        e.password = col(row, "password");
        // Saved logins have no name of their own; the site's host names them. A host of another script
        // is named in its ASCII form, as the file writes it: its letters could not be stored.
        const QUrl url(e.url);
        QString host = url.host();
        if (Win1252::firstUnencodable(host) >= 0)
            host = url.host(QUrl::FullyEncoded);
        e.name = host.isEmpty() ? e.url : host;
        break;
    }
    case CsvLayout::Unknown:
        break;
    }
    return out;
}

QString key(const QString& category, const QString& name)
{
    return category + QChar(0) + name;
}

} // namespace

QString FateText(const ImportRow& row)
{
    switch (row.fate) {
    case ImportFate::Add:
        return QObject::tr("Add");
    case ImportFate::SkipExisting:
        return QObject::tr("Skip: an account of this name is already in this category");
    case ImportFate::SkipNotLogin:
        return QObject::tr("Skip: not a login");
    case ImportFate::Refused:
        return QObject::tr("Refused: %1").arg(row.reason);
    }
    return {};
}

int ImportPlan::count(ImportFate fate) const
{
    return int(
        std::count_if(rows.begin(), rows.end(), [fate](const ImportRow& r) { return r.fate == fate; }));
}

QDate DefaultImportExpiry(const Session& session)
{
    return session.today().addYears(1);
}

CsvImportLoad PlanCsvImport(const Session& session, QByteArrayView bytes, const QString& path)
{
    CsvImportLoad load;
    ImportPlan& plan = load.plan;
    plan.path = path;
    const QString nothing = QObject::tr("Nothing was imported.");

    CsvParse parsed = ParseCsv(bytes);
    if (parsed.status != CsvParse::Ok) {
        load.refusal = refusal(QObject::tr("The file %1 cannot be imported: it is not a CSV file. %2 %3")
                                   .arg(shown(path), parsed.error, nothing));
        return load;
    }
    if (parsed.rows.isEmpty()) {
        load.refusal = refusal(QObject::tr("The file %1 is empty. %2").arg(shown(path), nothing));
        return load;
    }
    const QStringList header = parsed.rows.front();
    plan.layout = RecogniseLayout(header);
    if (plan.layout == CsvLayout::Unknown) {
        load.refusal = refusal(
            QObject::tr("The file %1 is not an export that can be imported. Its first line must be the "
                        "header of a CSV export of one of these: %2, %3, %4 or %5. %6")
                .arg(shown(path), LayoutProgram(CsvLayout::KeePassXC), LayoutProgram(CsvLayout::Bitwarden),
                    LayoutProgram(CsvLayout::Chrome), LayoutProgram(CsvLayout::Firefox), nothing));
        return load;
    }

    // The user's categories (by the Add Category comparison) and accounts as they stand.
    const QString& owner = session.SignedInUser.id;
    QHash<QString, QString> categories; // folded name -> name as stored
    QSet<QString> accounts;
    StoreResult read = session.store().ReadRecords(DataFile::Categories, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, owner, kCategoryFields);
        if (!fields.isEmpty())
            categories.insert(CategoryFold(fields[1]), fields[1].toString());
    });
    if (read.ok()) {
        read = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
            const QList<QStringView> fields = OwnedFields(record.text, owner, AccountField::Name + 1);
            if (!fields.isEmpty())
                accounts.insert(
                    key(fields[AccountField::Category].toString(), fields[AccountField::Name].toString()));
        });
    }
    if (!read.ok()) {
        load.refusal = StoreFailure(title(), read.error + QLatin1Char(' ') + nothing);
        return load;
    }
    if (parsed.rows.size() == 1) {
        load.refusal = refusal(
            QObject::tr("The file %1 holds a header line but no entries. %2").arg(shown(path), nothing));
        return load;
    }
    const QSet<QString> existingCategories(categories.keyBegin(), categories.keyEnd());

    const Columns col(header);
    plan.rows.reserve(parsed.rows.size() - 1);
    for (qsizetype r = 1; r < parsed.rows.size(); ++r) {
        const QStringList& row = parsed.rows[r];
        if (std::all_of(row.begin(), row.end(), [](const QString& f) { return f.isEmpty(); }))
            continue;
        ImportRow entry = mapRow(plan.layout, col, row);
        if (entry.fate == ImportFate::Add && row.size() > header.size()) {
            // A comma in an unquoted field shifts every field after it: the password may be wrong.
            entry.fate = ImportFate::Refused;
            entry.reason = QObject::tr("the row has %1 fields and the header %2; a field holding a comma "
                                       "must be enclosed in quotes")
                               .arg(row.size())
                               .arg(header.size());
        }
        AccountEntry& e = entry.entry;
        if (e.category.isEmpty())
            e.category = QString::fromLatin1(kImportedCategory);
        // A category the user has in another letter case files the entry under the user's name, so
        // that its node lists it; two spellings in the file become the first one's.
        const QString folded = CategoryFold(e.category);
        auto known = categories.constFind(folded);
        if (known == categories.constEnd())
            known = categories.insert(folded, e.category);
        e.category = *known;
        if (entry.fate == ImportFate::Add && e.name.isEmpty()) {
            entry.fate = ImportFate::Refused;
            entry.reason = QObject::tr("it has no name");
        }
        plan.rows.append(std::move(entry));
    }

    // Rows of one name in one category (a browser keeps several logins for one site) are told apart
    // by their user ids; names are given in file order, so the same file gives the same names again.
    QHash<QString, int> uses;
    for (const ImportRow& row : std::as_const(plan.rows)) {
        if (row.fate == ImportFate::Add)
            ++uses[key(row.entry.category, row.entry.name)];
    }
    QSet<QString> taken;
    // Per name, the number below which every "name (n)" is known to be taken: names are only ever
    // added to taken, so a file of many alike rows is not searched from 2 each time.
    QHash<QString, int> nextNumber;
    for (const ImportRow& row : std::as_const(plan.rows)) {
        if (row.fate == ImportFate::Add && uses.value(key(row.entry.category, row.entry.name)) == 1)
            taken.insert(key(row.entry.category, row.entry.name));
    }
    for (ImportRow& row : plan.rows) {
        AccountEntry& e = row.entry;
        if (row.fate != ImportFate::Add || uses.value(key(e.category, e.name)) < 2)
            continue;
        const QString base = e.userId.isEmpty() ? e.name : QObject::tr("%1 (%2)").arg(e.name, e.userId);
        QString name = base;
        if (taken.contains(key(e.category, name))) {
            int& n = nextNumber[key(e.category, base)];
            n = std::max(n, 2);
            // One arg() call: a name holding "%2" must not take the number too.
            do
                name = QObject::tr("%1 (%2)").arg(base, QString::number(n++));
            while (taken.contains(key(e.category, name)));
        }
        taken.insert(key(e.category, name));
        e.name = name;
    }

    // The longest date text stands in for the expiry chosen later, so that no choice makes a record
    // too long.
    const QDate longestDate(2000, 12, 31);
    QSet<QString> planned;
    for (ImportRow& row : plan.rows) {
        if (row.fate != ImportFate::Add)
            continue;
        AccountEntry& e = row.entry;
        e.effective = e.expiry = longestDate;
        const QString record = AccountRecord(session, e);
        const auto refused = RefuseUnstorable(title(),
            {
                {QObject::tr("account name"), e.name, {}},
                {QObject::tr("category"), e.category, {}},
                {QObject::tr("user id"), e.userId, {}},
                {QObject::tr("password"), e.password, {}},
                {QObject::tr("URL"), e.url, {}},
                {QObject::tr("notes"), e.notes, {}},
            },
            record, session.store().storedLength(DataFile::Accounts, record));
        if (refused) {
            row.fate = ImportFate::Refused;
            row.reason = refused->message.text;
            continue;
        }
        if (accounts.contains(key(e.category, e.name))) {
            row.fate = ImportFate::SkipExisting;
            continue;
        }
        const QString folded = CategoryFold(e.category);
        if (!existingCategories.contains(folded) && !planned.contains(folded)) {
            planned.insert(folded);
            plan.newCategories.append(e.category);
        }
    }
    return load;
}

CsvImportLoad LoadCsvImport(const Session& session, const QString& path)
{
    CsvImportLoad load;
    load.plan.path = path;
    QFile file(path);
    QString reason;
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else if (file.size() > kMaxFileBytes)
        reason = QObject::tr("it is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024));
    else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        load.refusal = refusal(QObject::tr("The file %1 could not be read (%2). Nothing was imported.")
                                   .arg(shown(path), reason));
        return load;
    }
    return PlanCsvImport(session, bytes, path);
}

Outcome ApplyCsvImport(const Session& session, const ImportPlan& plan, QDate expiry)
{
    if (auto refused = RefuseOwner(title(), session.SignedInUser.id))
        return *refused;
    if (!expiry.isValid())
        return Outcome::refused(
            {title(), QObject::tr("Please enter a valid Expiry Date."), MessageIcon::Warning},
            QStringLiteral("ExpiryDate"));

    const QString& owner = session.SignedInUser.id;
    const DataStore& store = session.store();
    QList<QByteArray> categoryLines;
    for (const QString& name : plan.newCategories)
        categoryLines.append(store.cipherLine(DataFile::Categories, JoinFields({owner, name})));
    QList<QByteArray> accountLines;
    accountLines.reserve(plan.rows.size());
    for (const ImportRow& row : plan.rows) {
        if (row.fate != ImportFate::Add)
            continue;
        AccountEntry entry = row.entry;
        entry.effective = session.today();
        entry.expiry = expiry;
        accountLines.append(store.cipherLine(DataFile::Accounts, AccountRecord(session, entry)));
    }

    if (!accountLines.isEmpty()) {
        const RewriteDecision keepAll = [](const Record&) { return RewriteAction::keep(); };
        QList<FileRewrite> rewrites {{DataFile::Accounts, keepAll, accountLines}};
        if (!categoryLines.isEmpty())
            rewrites.append({DataFile::Categories, keepAll, categoryLines});
        const StoreResult written = session.store().RewriteDataFiles(rewrites);
        if (!written.ok()) {
            Outcome failed = Outcome::refused(StoreFailure(title(), written.error));
            failed.filesChanged = !written.changedFiles.isEmpty();
            return failed;
        }
    }

    QString text = accountLines.isEmpty() ? QObject::tr("No account was added.")
                                          : QObject::tr("Accounts added: %1 (categories created: %2).")
                                                .arg(accountLines.size())
                                                .arg(categoryLines.size());
    text += QLatin1Char('\n')
        + QObject::tr("Skipped, already in their category: %1\nSkipped, not a login: %2\nRefused: %3")
              .arg(plan.count(ImportFate::SkipExisting))
              .arg(plan.count(ImportFate::SkipNotLogin))
              .arg(plan.count(ImportFate::Refused));
    text += QStringLiteral("\n\n")
        + QObject::tr("The file %1 holds your passwords in plain text: anyone who can read it can read them. "
                      "It is best deleted.")
              .arg(shown(plan.path));
    return Outcome::done({title(), text, MessageIcon::Information});
}

std::optional<ImportPlan> ChooseCsvImport(
    const Session& session, MessageService& messages, FileDialogService& files)
{
    // Its records would belong to the user its id starts with.
    if (auto refused = RefuseOwner(title(), session.SignedInUser.id)) {
        messages.inform(refused->message);
        return std::nullopt;
    }
    const QString path
        = files.openFileName(title(), QString::fromLatin1(kCsvFilter), LastFolder(*session.settings()));
    if (path.isEmpty())
        return std::nullopt;
    CsvImportLoad load = LoadCsvImport(session, path);
    if (QFileInfo::exists(path))
        RememberFolder(*session.settings(), path);
    if (!load.ok()) {
        messages.inform(load.refusal);
        return std::nullopt;
    }
    return std::move(load.plan);
}
