// CSV import and export: the parser, the four known layouts, the mapping into the vault, the
// preview form, and the export that an import gives back.
#include "../editing/EditingFixture.h"
#include "backup/CsvExport.h"
#include "backup/CsvFormat.h"
#include "backup/CsvImport.h"
#include "backup/frmImportCsv.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/SecondaryForms.h"
#include "editing/DatePicker.h"
#include "store/Records.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

const QDate kToday = EditingFixture::today();

// Reads a named sample file from the CSV_FIXTURES directory as raw bytes, so each test hands
// exactly those bytes to the importer with no decoding on the way.
QByteArray fixture(const QString& name)
{
    return EditingFixture::readBytes(QStringLiteral(CSV_FIXTURES "/") + name);
}

// A planned row as the tests compare it: category, name, user id, password, URL, notes, action.
QStringList shown(const ImportRow& row)
{
    // The seven strings follow the column order of the expected rows in layouts_data and
    // vaultDecidesCategoryAndSkips, with the action text from FateText last, so a wrong fate fails
    // the same comparison as a wrong field.
    const AccountEntry& e = row.entry;
    return {e.category, e.name, e.userId, e.password, e.url, e.notes, FateText(row)};
}

// Keeps the plan's row order, so comparisons against expected lists check the order of rows as
// well as their contents.
QList<QStringList> shownRows(const ImportPlan& plan)
{
    QList<QStringList> rows;
    for (const ImportRow& row : plan.rows)
        rows << shown(row);
    return rows;
}

// The user's accounts as stored: category, name, number, user id, password, effective, expiry, last
// update, URL, notes.
QList<QStringList> storedAccounts(const EditingFixture& f, const QString& owner = QStringLiteral("alice"))
{
    QList<QStringList> out;
    // Another user's record gives an empty row and is left out. So does a record OwnedFields
    // yields no fields for, such as alice's short "alice~Bank~short~" line in
    // exportThenImportGivesTheSameAccounts. That is why that test's expected list holds three
    // accounts.
    for (const QString& record : f.records(DataFile::Accounts)) {
        const QList<QStringView> fields = OwnedFields(record, owner, kAccountFields);
        QStringList row;
        // Starts at 1 to leave out the owner field that leads every stored record, so index 0 of
        // each row is the category.
        for (qsizetype i = 1; i < fields.size(); ++i)
            row << fields[i].toString();
        if (!row.isEmpty())
            out << row;
    }
    return out;
}

// Lists only the category names the owner holds, in stored order. Field 1 is the name, after the
// leading owner field.
QStringList storedCategories(const EditingFixture& f, const QString& owner = QStringLiteral("alice"))
{
    QStringList out;
    for (const QString& record : f.records(DataFile::Categories)) {
        const QList<QStringView> fields = OwnedFields(record, owner, kCategoryFields);
        if (!fields.isEmpty())
            out << fields[1].toString();
    }
    return out;
}

// Every data file and companion, to see that nothing changed.
QByteArray snapshot(const EditingFixture& f)
{
    QByteArray all;
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
        all += f.bytes(file).toHex() + '/' + f.companionBytes(file).toHex() + '\n';
    return all;
}

} // namespace

// Each name_data slot fills a QTest table that its partner slot of the same name runs once per
// row.
class tst_Csv : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refusedFiles_data();
    void refusedFiles();
    void layouts_data();
    void layouts();
    void manyAlikeRowsAreNumberedQuickly();
    void refusedRows_data();
    void refusedRows();
    void vaultDecidesCategoryAndSkips();
    void importWritesAndAgainAddsNothing();
    void failedReplaceChangesNothing_data();
    void failedReplaceChangesNothing();
    void exportThenImportGivesTheSameAccounts();
    void exportAsksFirstAndIsOwnerOnly_data();
    void exportAsksFirstAndIsOwnerOnly();
    void chooseReportsRefusals();
    void previewForm();
    void previewFormOkAndCancel_data();
    void previewFormOkAndCancel();
    void openedAmongTheSecondaryForms();
};

void tst_Csv::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // The status is carried as an int because the test compares CsvParse's status through int
    // casts.
    QTest::addColumn<QList<QStringList>>("rows");

    using L = QList<QStringList>;
    // A quoted field may hold a comma. A doubled quote inside quotes stands for one quote, and CR
    // LF ends a row without leaving a CR in the last field.
    QTest::newRow("quoted comma, doubled quote, CR LF")
        << QByteArray("a,\"b,c\",\"say \"\"hi\"\"\"\r\nd,e,f\r\n") << int(CsvParse::Ok)
        << L {{"a", "b,c", "say \"hi\""}, {"d", "e", "f"}};
    // Line ends inside quotes are kept byte for byte, both the CR LF and the lone LF, not turned
    // into one kind.
    QTest::newRow("line breaks inside quotes are kept as written")
        << QByteArray("n,\"one\r\ntwo\nthree\"\n") << int(CsvParse::Ok) << L {{"n", "one\r\ntwo\nthree"}};
    // The quote is not at the start of the field because of the leading space, so it counts as a
    // stray quote in an unquoted field and the whole file is refused.
    QTest::newRow("a space before an opening quote")
        << QByteArray("a, \"c\"\n") << int(CsvParse::BadCsv) << L {};
    // Unquoted fields are not trimmed: spaces and tabs around them stay, and a field of only
    // spaces is kept as two spaces.
    QTest::newRow("spaces inside unquoted fields are kept")
        << QByteArray(" a ,\tb\t,  \n") << int(CsvParse::Ok) << L {{" a ", "\tb\t", "  "}};
    // Traced: "a,b" ends at the bare CR; then "\r\n" and "\n" each end a blank line, which adds no
    // row; "c,d" ends the input without a line end and still becomes a row.
    QTest::newRow("bare CR, blank lines, no line end at the end")
        << QByteArray("a,b\r\r\n\nc,d") << int(CsvParse::Ok) << L {{"a", "b"}, {"c", "d"}};
    // Three fields, the last written as an empty quoted pair, all parse as empty strings.
    QTest::newRow("empty fields") << QByteArray(",,\"\"\n") << int(CsvParse::Ok) << L {{"", "", ""}};
    QTest::newRow("byte-order mark dropped")
        << QByteArray("\xEF\xBB\xBF\"x\",y\n") << int(CsvParse::Ok) << L {{"x", "y"}};
    QTest::newRow("UTF-8 text") << QByteArray("caf\xC3\xA9,\xE2\x82\xAC\n") << int(CsvParse::Ok)
                                << L {{QString::fromUtf16(u"caf\u00e9"), QString::fromUtf16(u"\u20ac")}};
    // Empty input is Ok at this level with no rows. The "is empty" refusal in refusedFiles_data
    // comes from the loading step, not from the parser.
    QTest::newRow("empty") << QByteArray() << int(CsvParse::Ok) << L {};
    QTest::newRow("quote left open at the end") << QByteArray("a,\"b\nc\n") << int(CsvParse::BadCsv) << L {};
    QTest::newRow("quote inside an unquoted field")
        << QByteArray("a,b\"c\n") << int(CsvParse::BadCsv) << L {};
    QTest::newRow("text after a closing quote") << QByteArray("\"a\"b,c\n") << int(CsvParse::BadCsv) << L {};
    // Bytes that are not text give NotText, kept apart from BadCsv so the two can be worded
    // differently.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x14", 7) << int(CsvParse::NotText) << L {};
    // A multi-byte UTF-8 sequence cut off at the end of the input is refused as NotText, not
    // dropped or replaced.
    QTest::newRow("UTF-8 cut short at the end") << QByteArray("a,\xE2\x82") << int(CsvParse::NotText) << L {};
    QTest::newRow("not UTF-8 (Windows-1252 bytes)")
        << QByteArray("caf\xE9,x\n") << int(CsvParse::NotText) << L {};
}

// For every row, the error text must be empty exactly when the status is Ok, so a failure always
// carries a message. Parsed rows are compared only on success.
void tst_Csv::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QList<QStringList>, rows);
    const CsvParse parsed = ParseCsv(bytes);
    QCOMPARE(int(parsed.status), status);
    QCOMPARE(parsed.error.isEmpty(), status == CsvParse::Ok);
    if (status == CsvParse::Ok)
        QCOMPARE(parsed.rows, rows);
}

void tst_Csv::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Matched with contains, so the table holds only the telling part of each refusal.
    QTest::addColumn<QString>("expected"); // part of the message

    QTest::newRow("empty") << QByteArray() << "is empty";
    // A byte-order mark followed by one blank line counts as empty, just like no bytes at all.
    QTest::newRow("only a byte-order mark and a blank line") << QByteArray("\xEF\xBB\xBF\r\n") << "is empty";
    // The refusal for an unknown header names every layout the importer recognizes.
    QTest::newRow("unknown header names the four") << QByteArray(
        "title,user,pass\nx,y,z\n") << "KeePassXC, Bitwarden, Chrome, Chromium or Edge or Firefox";
    // Header names are matched with their letter case, so these known names in title case are not
    // recognized.
    QTest::newRow("known names in another letter case")
        << QByteArray("Name,URL,Username,Password\nx,y,z,w\n") << "not an export that can be imported";
    // The known columns in the wrong order are refused too, so a layout is recognized only when
    // its columns come in the set order.
    QTest::newRow("known columns in another order")
        << QByteArray("url,name,username,password\nx,y,z,w\n") << "not an export that can be imported";
    QTest::newRow("header only") << QByteArray("name,url,username,password,note\r\n") << "no entries";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "not a CSV file";
    QTest::newRow("unterminated quote")
        << QByteArray("name,url,username,password\n\"x,y,z,w\n") << "starts on line 2 is never closed";
    // Here the stray quote is on the third line, after the header and one good row.
    QTest::newRow("stray quote") << QByteArray("name,url,username,password\nx,y,z,w\na,b,c,d\"\n")
                                 << "Line 3 has a quote";
}

// Goes through LoadCsvImport with a real file so the refusals made while reading the file are
// checked. Every refusal carries the title "Import CSV" and says that nothing was imported.
void tst_Csv::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    EditingFixture f;
    const QString path = f.dir.filePath("in.csv");
    f.writeBytes(path, bytes);
    const CsvImportLoad load = LoadCsvImport(*f.session, path);
    QVERIFY(!load.ok());
    QVERIFY2(load.refusal.text.contains(expected), qPrintable(load.refusal.text));
    QVERIFY(load.refusal.text.contains("Nothing was imported."));
    QCOMPARE(load.refusal.title, QString("Import CSV"));
}

// newCategories is the list of categories the plan would create, in the order their first rows
// appear.
void tst_Csv::layouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("newCategories");

    const QString add = "Add";
    const QString notLogin = "Skip: not a login";
    using L = QList<QStringList>;
    // Leading and trailing spaces and tabs in the user id and password survive. The TOTP value is
    // added to the notes on a "TOTP: " line.
    QTest::newRow("KeePassXC: root group dropped, TOTP into the notes, nothing trimmed")
        << fixture("keepassxc.csv") << "KeePassXC"
        << L {{"Imported", "Bank", "alice", "p,w \"1\"", "https://bank.example", "", add},
               {"Work/Mail", "Webmail", " bob ", "  spaced\t", "https://mail.example",
                   "line one\nline two\n\nTOTP: otpauth://totp/mail?secret=ABC", add},
               {"Work", "Wiki", "carol", "x", "", "", add}}
        << QStringList {"Imported", "Work/Mail", "Work"};
    // Rows that are not logins stay in the plan, marked to be skipped. They create no category:
    // "Imported" is theirs but is not in newCategories, which holds only "Social".
    QTest::newRow("Bitwarden: logins only, further URIs and custom fields into the notes")
        << fixture("bitwarden.csv") << "Bitwarden"
        << L {{"Social", "Forum", "dave", "hunter2", "https://forum.example",
                  "TOTP: JBSWY3DP\nOther URL: https://m.forum.example\nCustom field: pin: 1234\n"
                  "Custom field: color: blue",
                  add},
               {"Imported", "Recovery codes", "", "", "", "", notLogin},
               {"Social", "Chat", "dave", "s3cret", "https://chat.example", "hello", add},
               {"Imported", "Visa", "", "", "", "", notLogin}}
        << QStringList {"Social"};
    // Two rows for the same site both get " (user id)" added to their names, while other.org, seen
    // once, keeps its plain name.
    QTest::newRow("Chrome: one site twice is told apart by user id")
        << fixture("chrome.csv") << "Chrome, Chromium or Edge"
        << L {{"Imported", "example.com (eve)", "eve", "pw1", "https://example.com/login", "", add},
               {"Imported", "example.com (frank)", "frank", "pw2", "https://example.com/login", "shared",
                   add},
               {"Imported", "other.org", "eve", "pw,3", "https://other.org/", "", add}}
        << QStringList {"Imported"};
    // Here the name comes from the row but the note column is missing, so the notes are empty.
    QTest::newRow("Chrome without the note column, Windows-1252 letters")
        << fixture("chrome_old.csv") << "Chrome, Chromium or Edge"
        << L {{"Imported", "example.net", "ivan", QString::fromUtf16(u"Caf\u00e9\u20ac"),
               "https://example.net/", "", add}}
        << QStringList {"Imported"};
    // The Firefox header has no name column, so the name is built from the URL's host. The port is
    // left out of the name but kept in the URL. For the doubled host, only the row with a user id
    // gets a suffix.
    QTest::newRow("Firefox: named by host, byte-order mark, bookkeeping left out")
        << fixture("firefox.csv") << "Firefox"
        << L {{"Imported", "www.example.com (gina)", "gina", "pw-a", "https://www.example.com", "", add},
               {"Imported", "www.example.com", "", "pw-b", "https://www.example.com", "", add},
               {"Imported", "accounts.example.org", "hank", "pw-c", "https://accounts.example.org:8443", "",
                   add}}
        << QStringList {"Imported"};
    // The first host's readable form uses only characters the vault can store, so that form
    // becomes the name. The second host's would not, so its name keeps the xn-- form. Both URLs
    // stay exactly as read.
    QTest::newRow("Firefox: a host the vault can store is named as read, another in its ASCII form")
        << QByteArray("url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
                      "timePasswordChanged\n"
                      "https://xn--bcher-kva.de/login,u,p,,,,,,\n"
                      "https://www.xn--fiqs8s.cn/,u,p,,,,,,\n")
        << "Firefox"
        << L {{"Imported", QString::fromUtf16(u"b\u00fccher.de"), "u", "p", "https://xn--bcher-kva.de/login",
                  "", add},
               {"Imported", "www.xn--fiqs8s.cn", "u", "p", "https://www.xn--fiqs8s.cn/", "", add}}
        << QStringList {"Imported"};
    // Columns after the known ones are ignored. A row with fewer fields than the header is filled
    // with empty fields, while one with more is refused, as refusedRows_data shows.
    QTest::newRow("extra columns after the known ones; a short row's missing fields are empty")
        << QByteArray("name,url,username,password,note,extra\nsite,,u\n") << "Chrome, Chromium or Edge"
        << L {{"Imported", "site", "u", "", "", "", add}} << QStringList {"Imported"};
    // Numbering starts at (2) and is added after the user-id suffix, so the first of three equal
    // rows gets "a (u)", the next "a (u) (2)", and the last "a (u) (3)".
    QTest::newRow("the same name twice and the same user too")
        << QByteArray("name,url,username,password\na,,u,1\na,,u,2\na,,u,3\n") << "Chrome, Chromium or Edge"
        << L {{"Imported", "a (u)", "u", "1", "", "", add}, {"Imported", "a (u) (2)", "u", "2", "", "", add},
               {"Imported", "a (u) (3)", "u", "3", "", "", add}}
        << QStringList {"Imported"};
    // Numbering must not read "%1" in a name as a placeholder; the text is kept literally and the
    // number is added after it.
    QTest::newRow("a name holding a percent sign keeps it when numbered")
        << QByteArray("name,url,username,password\nsave %1 now,,u,1\nsave %1 now,,u,2\n")
        << "Chrome, Chromium or Edge"
        << L {{"Imported", "save %1 now (u)", "u", "1", "", "", add},
               {"Imported", "save %1 now (u) (2)", "u", "2", "", "", add}}
        << QStringList {"Imported"};
    // New categories are compared without letter case, so "GAMES" joins "Games", the spelling seen
    // first, and only one category is created.
    QTest::newRow("two spellings of a new category become the first one's")
        << QByteArray(
               "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
               "login_totp\nGames,,login,A,,,,,,,\nGAMES,,login,B,,,,,,,\n")
        << "Bitwarden" << L {{"Games", "A", "", "", "", "", add}, {"Games", "B", "", "", "", "", add}}
        << QStringList {"Games"};
}

void tst_Csv::layouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, program);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, newCategories);
    EditingFixture f;
    // Works from the bytes directly, so no file is needed; the layout and rows come out of the
    // plan without writing anything.
    const CsvImportLoad load = PlanCsvImport(*f.session, bytes, "in.csv");
    QVERIFY2(load.ok(), qPrintable(load.refusal.text));
    QCOMPARE(LayoutProgram(load.plan.layout), program);
    QCOMPARE(shownRows(load.plan), rows);
    QCOMPARE(load.plan.newCategories, newCategories);
}

// Numbering each row by trying (2), (3) and on, in turn, against all names used before would take
// about 30000²/2 = 450 million checks here. The 20-second bound is meant to catch growth like
// that.
void tst_Csv::manyAlikeRowsAreNumberedQuickly()
{
    // A browser file, or a made-up one, can hold one site and user many times over.
    constexpr int kRows = 30000;
    QByteArray file = "name,url,username,password\n";
    for (int i = 0; i < kRows; ++i)
        file += "site,,u,p" + QByteArray::number(i) + '\n';
    EditingFixture f;
    QElapsedTimer timer;
    timer.start();
    const CsvImportLoad load = PlanCsvImport(*f.session, file, "in.csv");
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(load.ok());
    QCOMPARE(load.plan.count(ImportFate::Add), kRows);
    QCOMPARE(load.plan.rows.front().entry.name, QString("site (u)"));
    // The first row has no number, so the row at 0-based index i for i ≥ 1 gets (i + 1), and the
    // last gets (30000).
    QCOMPARE(load.plan.rows.back().entry.name, QStringLiteral("site (u) (%1)").arg(kRows));
}

void tst_Csv::refusedRows_data()
{
    // Each row goes after one good row, under a five-column Chrome header in refusedRows.
    QTest::addColumn<QByteArray>("row"); // a row of the Chrome layout
    QTest::addColumn<QString>("fate"); // the action text, or how it starts

    // The message names the character and its code point and points to the Windows-1252 set the
    // vault stores.
    QTest::newRow("a character the vault cannot hold")
        << QByteArray("site,,u,\xE4\xB8\xAD\n")
        << "Refused: The password contains a character that cannot be stored (\"中\", U+4E2D). Please use only "
           "Western European (Windows-1252) characters.";
    // The "é" in the name is storable; it is the emoji after it that refuses the row.
    QTest::newRow("an emoji in the name") << QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80,,u,p\n")
                                          << "Refused: The account name contains a character that cannot be "
                                             "stored";
    // The tilde separates fields in stored records, as in the "alice~Bank~..." lines the other
    // tests write, so a value may not contain one.
    QTest::newRow("a tilde") << QByteArray("site,,u,a~b\n")
                             << "Refused: The password cannot contain the character \"~\", which the program "
                                "uses to separate stored fields. Please remove it.";
    // In the Chrome layout, an empty name is refused rather than built from the URL as in the
    // Firefox layout.
    QTest::newRow("no name") << QByteArray(",https://x.example,u,p\n") << "Refused: it has no name";
    // A note of 17000 characters makes the whole entry too long to store.
    QTest::newRow("too long") << "site,,u,p," + QByteArray(17000, 'n') + "\n"
                              << "Refused: This entry is too long to be stored";
    // "pa,ss" unquoted splits into two fields, making six against the five of the header. Unlike a
    // short row, a long row is refused, and the message gives both counts.
    QTest::newRow("an unquoted comma shifts the fields")
        << QByteArray("site,,u,pa,ss,\n")
        << "Refused: the row has 6 fields and the header 5; a field holding a comma must be enclosed in "
           "quotes";
}

void tst_Csv::refusedRows()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, fate);
    EditingFixture f;
    const CsvImportLoad load
        = PlanCsvImport(*f.session, "name,url,username,password,note\nok,,u,p,\n" + row, "in.csv");
    QVERIFY(load.ok());
    QCOMPARE(load.plan.rows.size(), 2);
    // The good row first shows that one refused row does not stop the rows around it.
    QCOMPARE(FateText(load.plan.rows[0]), QString("Add"));
    QVERIFY2(FateText(load.plan.rows[1]).startsWith(fate), qPrintable(FateText(load.plan.rows[1])));
    QCOMPARE(load.plan.count(ImportFate::Refused), 1);

    // The refused row is left out, the other goes in.
    QVERIFY(ApplyCsvImport(*f.session, load.plan, kToday.addYears(1)).succeeded());
    QCOMPARE(storedAccounts(f).size(), 1);
    QCOMPARE(storedAccounts(f).front()[1], QString("ok"));
}

// Alice holds the category "work" in lower case, while bob holds "Work" and bob's Wiki account.
// Only alice's data counts when planning her import.
void tst_Csv::vaultDecidesCategoryAndSkips()
{
    EditingFixture f;
    // Each category line is owner~name~, the same layout storedCategories reads.
    f.write(DataFile::Categories, f.lines({"bob~Work~", "alice~work~", "alice~Misc~"}));
    f.write(DataFile::Accounts,
        f.lines({"alice~work~Mail~~u~p~1/1/2026~1/1/2027~1/1/2026~~~",
            "bob~Work~Wiki~~u~p~1/1/2026~1/1/2027~1/1/2026~~~"}));
    const QByteArray file
        = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
          "\"Last Modified\",\"Created\"\n"
          "\"Root/Work\",\"Mail\",\"u\",\"new\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
          "\"Root/WORK\",\"Wiki\",\"u\",\"p\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
          "\"Root/work\",\"mail\",\"u\",\"p\",\"\",\"\",\"\",\"\",\"\",\"\"\n";
    const CsvImportLoad load = PlanCsvImport(*f.session, file, "in.csv");
    QVERIFY(load.ok());
    // Another user's category and account of the same names count for nothing; the account name is
    // compared with its letter case, the category without.
    QCOMPARE(shownRows(load.plan),
        (QList<QStringList> {
            {"work", "Mail", "u", "new", "", "", "Skip: an account of this name is already in this category"},
            {"work", "Wiki", "u", "p", "", "", "Add"}, {"work", "mail", "u", "p", "", "", "Add"}}));
    QVERIFY(load.plan.newCategories.isEmpty());
    // Taken before the import to show that, with no new category, the category file is not written
    // at all; its bytes stay the same.
    const QByteArray categories = f.bytes(DataFile::Categories);
    QVERIFY(ApplyCsvImport(*f.session, load.plan, kToday).succeeded());
    QCOMPARE(f.bytes(DataFile::Categories), categories); // not rewritten: nothing to add there
    // Three accounts: alice's existing Mail, whose password stays as it was since the import
    // skipped it, plus the added Wiki and mail.
    QCOMPARE(storedAccounts(f).size(), 3);
}

void tst_Csv::importWritesAndAgainAddsNothing()
{
    EditingFixture f;
    // Bob already holds a "Social" category and a "Forum" account, the same names as in the
    // Bitwarden sample. They must not make alice's rows skip or reuse bob's category.
    f.write(DataFile::Categories, f.lines({"bob~Social~", "alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({"bob~Social~Forum~~b~bp~1/1/2026~1/1/2027~1/1/2026~~~"}));
    const QByteArray othersCategories = f.bytes(DataFile::Categories);
    const QByteArray othersAccounts = f.bytes(DataFile::Accounts);
    const QString path = f.dir.filePath("bitwarden.csv");
    f.writeBytes(path, fixture("bitwarden.csv"));

    const CsvImportLoad load = LoadCsvImport(*f.session, path);
    QVERIFY(load.ok());
    // The date given becomes the expiry of every added account, as the stored rows below show,
    // 6/30/2027.
    const Outcome outcome = ApplyCsvImport(*f.session, load.plan, QDate(2027, 6, 30));
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message.title, QString("Import CSV"));
    // The summary counts each fate on its own line. The rest of the message mentions that the
    // imported file holds plain text and names its path.
    QVERIFY2(
        outcome.message.text.startsWith("Accounts added: 2 (categories created: 1).\n"
                                        "Skipped, already in their category: 0\nSkipped, not a login: 2\n"
                                        "Refused: 0\n\n"),
        qPrintable(outcome.message.text));
    QVERIFY(outcome.message.text.contains("plain text"));
    QVERIFY(outcome.message.text.contains(path));

    // Other users' lines stay as they were, byte for byte, and the new lines follow them.
    QVERIFY(f.bytes(DataFile::Categories).startsWith(othersCategories));
    QVERIFY(f.bytes(DataFile::Accounts).startsWith(othersAccounts));
    // The account companion holds the file as it was before this write, so it equals the bytes
    // bob's line alone made.
    QCOMPARE(f.companionBytes(DataFile::Accounts), othersAccounts);
    QCOMPARE(storedCategories(f), (QStringList {"Bank", "Social"}));
    // The account number is left empty. The effective and last-update dates are the fixture's
    // today, and the expiry is the date passed to ApplyCsvImport.
    QCOMPARE(storedAccounts(f),
        (QList<QStringList> {
            {"Social", "Forum", "", "dave", "hunter2", "3/15/2026", "6/30/2027", "3/15/2026",
                "https://forum.example",
                "TOTP: JBSWY3DP\nOther URL: https://m.forum.example\nCustom field: pin: 1234\n"
                "Custom field: color: blue"},
            {"Social", "Chat", "", "dave", "s3cret", "3/15/2026", "6/30/2027", "3/15/2026",
                "https://chat.example", "hello"}}));

    // The same file again: every login is already there, and no file is written.
    const QByteArray before = snapshot(f);
    const CsvImportLoad again = LoadCsvImport(*f.session, path);
    QVERIFY(again.ok());
    QCOMPARE(again.plan.count(ImportFate::Add), 0);
    QCOMPARE(again.plan.count(ImportFate::SkipExisting), 2);
    const Outcome second = ApplyCsvImport(*f.session, again.plan, QDate(2027, 6, 30));
    QVERIFY(second.message.text.startsWith("No account was added."));
    QCOMPARE(snapshot(f), before);
}

void tst_Csv::failedReplaceChangesNothing_data()
{
    // "failing" is the file whose replacement fails. With putBackFails, every replacement from
    // that one on also fails, including the put-back of files already replaced.
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("putBackFails");
    QTest::newRow("account file") << "secured_db.enc" << false;
    // The names of the last three rows show that the account file is replaced before the category
    // files, so their failure has to undo an account file already written.
    QTest::newRow("category companion, after the account file") << "categories_new.enc" << false;
    QTest::newRow("category file, after the account file") << "categories.enc" << false;
    QTest::newRow("category file, and the account file cannot be put back") << "categories.enc" << true;
}

void tst_Csv::failedReplaceChangesNothing()
{
    QFETCH(QString, failing);
    QFETCH(bool, putBackFails);
    EditingFixture f;
    f.write(DataFile::Categories, f.lines({"alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({"alice~Bank~Savings~~u~p~1/1/2026~1/1/2027~1/1/2026~~~"}));
    // A companion with known contents lets the snapshot show whether the companion, too, is left
    // as it was.
    f.writeBytes(f.store().companionPath(DataFile::Accounts), "older");
    const QByteArray before = snapshot(f);
    bool failed = false;
    // Traced for the last row: the account file's replacement passes while failed is false. At
    // categories.enc, failed turns true and false is returned. Every later call, the put-back of
    // the account file among them, then returns false as well. In the other rows only the named
    // file fails.
    f.session->store().setReplaceCheck([&](const QString& path) {
        failed = failed || path.endsWith("/" + failing);
        return !failed || !putBackFails ? !path.endsWith("/" + failing) : false;
    });

    const CsvImportLoad load = PlanCsvImport(*f.session, fixture("keepassxc.csv"), "in.csv");
    QVERIFY(load.ok());
    const Outcome outcome = ApplyCsvImport(*f.session, load.plan, kToday);
    QVERIFY(!outcome.succeeded());
    QVERIFY2(outcome.message.text.contains("could not"), qPrintable(outcome.message.text));
    QVERIFY(!outcome.message.text.contains("added"));
    // filesChanged is true only when the put-back failed, which is the one case where the files
    // can differ from the snapshot.
    QCOMPARE(outcome.filesChanged, putBackFails);
    if (!putBackFails)
        QCOMPARE(snapshot(f), before);
}

void tst_Csv::exportThenImportGivesTheSameAccounts()
{
    EditingFixture f;
    // Bob's "Bank" and account check that export takes only the signed-in user's data. The
    // category named "Root" checks how a category with that name comes back.
    f.write(DataFile::Categories, f.lines({"alice~Bank~", "bob~Bank~", "alice~Work/Mail~", "alice~Root~"}));
    f.write(DataFile::Accounts,
        f.lines(
            {"alice~Bank~Savings~12-34~ann ~ p,\"w\" ~1/1/2026~1/1/2027~1/1/2026~https://bank.example/?a=1,2~"
             "first line\nsecond, \"quoted\"\n\nlast~",
                "bob~Bank~Other~~b~bp~1/1/2026~1/1/2027~1/1/2026~~~", "alice~Bank~short~",
                QString::fromUtf16(u"alice~Work/Mail~Caf\u00e9 \u20ac~~~~1/1/2026~1/1/2027~1/1/2026~~~"),
                "alice~Root~Top~~t~tp~1/1/2026~1/1/2027~1/1/2026~~~"}));
    const QString path = f.dir.filePath("out.csv");
    FixedFileDialog files(path);
    ScriptedMessages messages;
    // Yes answers the plain-text warning. The only message shown afterwards is the count of
    // exported accounts.
    messages.answers = {Answer::Yes};
    // Points the session at a settings file inside the test directory.
    // exportAsksFirstAndIsOwnerOnly reads LastFolder back from such a file.
    f.session->setSettingsFile(f.dir.filePath("settings.ini"));
    RunExportCsv(*f.session, messages, files);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.startsWith("3 accounts were exported to "),
        qPrintable(messages.shown[0].text));

    // The bytes as written: every field quoted, CR LF, UTF-8, line breaks kept inside quotes.
    const QByteArray bytes = f.readBytes(path);
    // Each category is written under "Root/", so the category "Root" goes out as "Root/Root". On
    // import the first "Root/" is dropped again, giving back "Root". The number and dates have no
    // column here, and the four last columns are written empty.
    QCOMPARE(bytes,
        QByteArray(
            "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last "
            "Modified\",\"Created\"\r\n"
            "\"Root/Bank\",\"Savings\",\"ann \",\" p,\"\"w\"\" \",\"https://bank.example/?a=1,2\","
            "\"first line\nsecond, \"\"quoted\"\"\n\nlast\",\"\",\"\",\"\",\"\"\r\n"
            "\"Root/Work/Mail\",\"Caf\xC3\xA9 \xE2\x82\xAC\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "\"Root/Root\",\"Top\",\"t\",\"tp\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"));

    // Into an empty vault of another user: the same categories and accounts, the number and dates aside.
    EditingFixture g;
    // Signs in a different user so the check also shows the import files the rows under carol, not
    // under the file's owner.
    g.session->SignedInUser = {"carol", "pw"};
    const CsvImportLoad load = PlanCsvImport(*g.session, bytes, path);
    QVERIFY(load.ok());
    QVERIFY(ApplyCsvImport(*g.session, load.plan, kToday).succeeded());
    // The categories come back in the order their first rows appear in the file.
    QCOMPARE(storedCategories(g, "carol"), (QStringList {"Bank", "Work/Mail", "Root"}));
    QList<QStringList> expected;
    for (QStringList row : storedAccounts(f)) {
        row[2] = QString(); // the account number has no column in this layout
        // Dates are not exported. On import, the effective and last-update dates are the import
        // day and the expiry is the date passed in, here both kToday.
        row[5] = row[6] = row[7] = kToday.toString("M/d/yyyy");
        expected << row;
    }
    QCOMPARE(storedAccounts(g, "carol"), expected);
}

void tst_Csv::exportAsksFirstAndIsOwnerOnly_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("existing"); // a world-readable file of that name is there
    QTest::newRow("no: no dialog, no file") << Answer::No << false;
    QTest::newRow("yes: a new file") << Answer::Yes << false;
    QTest::newRow("yes: over a world-readable file") << Answer::Yes << true;
}

void tst_Csv::exportAsksFirstAndIsOwnerOnly()
{
    QFETCH(Answer, answer);
    QFETCH(bool, existing);
    EditingFixture f;
    f.session->setSettingsFile(f.dir.filePath("settings.ini"));
    f.write(DataFile::Accounts, f.lines({"alice~Bank~Savings~~u~p~1/1/2026~1/1/2027~1/1/2026~~~"}));
    const QString path = f.dir.filePath("out.csv");
    if (existing) {
        f.writeBytes(path, "old");
        // Readable by group and others, so the test shows that writing over the file leaves it
        // readable by its owner only.
        QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    FixedFileDialog files(path);
    ScriptedMessages messages;
    messages.answers = {answer};
    const QByteArray before = snapshot(f);
    RunExportCsv(*f.session, messages, files);

    // Whatever the answer, the plain-text warning is asked exactly once, with No as the default
    // button.
    QCOMPARE(messages.asked.size(), 1);
    QCOMPARE(messages.asked[0].title, QString("Export"));
    QCOMPARE(messages.asked[0].text,
        QString("The CSV file will hold every password in plain text: anyone who can read the file can read "
                "them. Continue?"));
    QCOMPARE(messages.asked[0].buttons, Buttons::YesNo);
    QCOMPARE(messages.asked[0].defaultAnswer, Answer::No);
    // The export only reads the vault; the data files and companions are the same either way.
    QCOMPARE(snapshot(f), before);
    if (answer == Answer::No) {
        QVERIFY(messages.shown.isEmpty());
        // On No, an existing file is left in place and no new one is made.
        QCOMPARE(QFile::exists(path), existing);
        return;
    }
    QVERIFY(f.readBytes(path).startsWith("\"Group\""));
    // ReadUser and WriteUser show up next to the owner flags because the test's own user owns the
    // file.
    QCOMPARE(QFileInfo(path).permissions(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // LastFolder is set to the folder of the chosen file.
    QCOMPARE(QSettings(f.dir.filePath("settings.ini"), QSettings::IniFormat)
                 .value("Settings/LastFolder")
                 .toString(),
        f.dir.path());
}

void tst_Csv::chooseReportsRefusals()
{
    EditingFixture f;
    f.session->setSettingsFile(f.dir.filePath("settings.ini"));
    ScriptedMessages messages;
    // An empty path stands for a cancelled dialog, which gives no plan and no message.
    FixedFileDialog cancelled {QString()};
    QVERIFY(!ChooseCsvImport(*f.session, messages, cancelled));
    QVERIFY(messages.shown.isEmpty());

    const QString garbage = f.dir.filePath("garbage.csv");
    f.writeBytes(garbage,
        QByteArray("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
            10));
    FixedFileDialog files(garbage);
    QVERIFY(!ChooseCsvImport(*f.session, messages, files));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown[0].text.contains("not a CSV file"));

    // A path that does not exist gives its own message, different from the one for a file that is
    // not CSV.
    FixedFileDialog missing(f.dir.filePath("gone.csv"));
    QVERIFY(!ChooseCsvImport(*f.session, messages, missing));
    QCOMPARE(messages.shown.size(), 2);
    QVERIFY(messages.shown[1].text.contains("could not be read"));

    const QString good = f.dir.filePath("chrome.csv");
    f.writeBytes(good, fixture("chrome.csv"));
    FixedFileDialog chosen(good);
    const std::optional<ImportPlan> plan = ChooseCsvImport(*f.session, messages, chosen);
    QVERIFY(plan);
    QCOMPARE(plan->rows.size(), 3);
    // A good file adds no message to the two shown before.
    QCOMPARE(messages.shown.size(), 2);
}

void tst_Csv::previewForm()
{
    EditingFixture f;
    ScriptedMessages messages;
    // The third argument is only the file's path; the rows come from the sample bytes.
    const CsvImportLoad load = PlanCsvImport(*f.session, fixture("bitwarden.csv"), "/tmp/b.csv");
    frmImportCsv form(*f.session, messages, load.plan);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QString("Import CSV"));
    QVERIFY(form.findChild<QLabel*>("ProgramText")->text().contains("Bitwarden"));
    const auto* list = form.findChild<QTreeView*>("EntriesList");
    const QAbstractItemModel* model = list->model();
    // Four rows, including the two that are not logins: the preview lists every planned row,
    // whatever its fate.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList {"Category", "Account Name", "User Id", "Action"}));
    QCOMPARE(model->index(1, 3).data().toString(), QString("Skip: not a login"));
    // The password is shown nowhere.
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < 4; ++c)
            QVERIFY(!model->index(r, c).data().toString().contains("hunter2"));
    }
    const QString counts = form.findChild<QLabel*>("CountsText")->text();
    QVERIFY2(counts.contains("Add: 2") && counts.contains("not a login: 2") && counts.contains("Refused: 0"),
        qPrintable(counts));
    auto* expiry = form.findChild<DatePicker*>("ExpiryDate");
    QCOMPARE(expiry->accessibleName(), QString("Expiry Date"));
    // The default expiry is one year after the fixture's today.
    QCOMPARE(expiry->date(), kToday.addYears(1));
}

void tst_Csv::previewFormOkAndCancel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expiry"); // typed into the date box; empty keeps the default
    QTest::addColumn<int>("added");
    QTest::newRow("OK with the default expiry") << "OkButton"
                                                << "" << 2;
    QTest::newRow("OK with an expiry typed") << "OkButton"
                                             << "12/31/2030" << 2;
    // "13/45/" is not a date, so OK is refused with a message and nothing is written.
    QTest::newRow("OK with no date in the box") << "OkButton"
                                                << "13/45/" << 0;
    QTest::newRow("Cancel") << "CancelButton"
                            << "" << 0;
}

void tst_Csv::previewFormOkAndCancel()
{
    QFETCH(QString, button);
    QFETCH(QString, expiry);
    QFETCH(int, added);
    EditingFixture f;
    ScriptedMessages messages;
    const CsvImportLoad load = PlanCsvImport(*f.session, fixture("bitwarden.csv"), "/tmp/b.csv");
    // Made on the heap because WA_DeleteOnClose may delete the form once it closes. The QPointer
    // below tells whether it still exists.
    auto* form = new frmImportCsv(*f.session, messages, load.plan);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy imported(form, &frmImportCsv::imported);
    QSignalSpy closed(form, &frmImportCsv::closed);
    QPointer<QWidget> alive(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    if (!expiry.isEmpty()) {
        auto* box = form->findChild<DatePicker*>("ExpiryDate");
        // Selecting all first makes the typed text replace the default date instead of being added
        // to it.
        box->selectAll();
        QTest::keyClicks(box, expiry);
    }
    const QByteArray before = snapshot(f);
    QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);

    const QList<QStringList> accounts = storedAccounts(f);
    QCOMPARE(accounts.size(), added);
    QCOMPARE(imported.size(), added ? 1 : 0);
    if (added) {
        QCOMPARE(closed.size(), 1);
        // The closed form may already be deleted or only hidden, so either state passes.
        QVERIFY(alive.isNull() || !alive->isVisible());
        QCOMPARE(messages.shown.size(), 1);
        // account[6] is the expiry in storedAccounts' field order. Without a typed date it is the
        // default, one year from the fixture's today.
        const QString date = expiry.isEmpty() ? kToday.addYears(1).toString("M/d/yyyy") : expiry;
        for (const QStringList& account : accounts)
            QCOMPARE(account[6], date);
    } else {
        QCOMPARE(snapshot(f), before);
        if (button == u"CancelButton") {
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(closed.size(), 1);
        } else {
            // Refused: the form stays open for another date.
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.shown[0].text, QString("Please enter a valid Expiry Date."));
            QVERIFY(alive && alive->isVisible());
            QCOMPARE(closed.size(), 0);
            // The refused form stays open and so is not deleted by closing; it is deleted here
            // instead.
            delete form;
        }
    }
}

void tst_Csv::openedAmongTheSecondaryForms()
{
    EditingFixture f;
    f.session->setSettingsFile(f.dir.filePath("settings.ini"));
    ScriptedMessages messages;
    QWidget owner;
    owner.show();
    SecondaryForms forms(&owner);

    FixedFileDialog refused(f.dir.filePath("gone.csv"));
    // A refused file opens no form, leaves the owner enabled and shows one message.
    QVERIFY(!OpenImportCsv(*f.session, messages, refused, forms));
    QVERIFY(owner.isEnabled());
    QCOMPARE(messages.shown.size(), 1);

    const QString path = f.dir.filePath("chrome.csv");
    f.writeBytes(path, fixture("chrome.csv"));
    FixedFileDialog chosen(path);
    QPointer<frmImportCsv> form = OpenImportCsv(*f.session, messages, chosen, forms);
    QVERIFY(form);
    // The open form is registered under its class name, so it can be found among the secondary
    // forms.
    QCOMPARE(forms.find("frmImportCsv"), form.data());
    // The owner is disabled while the import form is open and enabled again once the form is
    // cancelled.
    QVERIFY(!owner.isEnabled());
    QTest::mouseClick(form->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    QVERIFY(owner.isEnabled());
    // Keeps processing events until the QPointer clears, which allows for a form that is deleted
    // after the click returns rather than during it.
    QTRY_VERIFY(!form);
}

QTEST_MAIN(tst_Csv)
#include "tst_csv.moc"
