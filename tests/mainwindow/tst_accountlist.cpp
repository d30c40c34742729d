/*
 * Tests for reading the accounts file into an account list and for the model that shows it:
 * listing by category, search with case and accent folding, header-click sorting, edits made after
 * the account form, and expiry counts. Each test builds a Session over a temporary directory,
 * writes records through the store (the Fixture also writes one raw line), then reads them with
 * ReadAccountList or AccountListModel::load. The signed-in user decides which records count.
 * QAbstractItemModelTester watches the model's signals while rows are reset, moved, added and
 * removed.
 */
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/AccountListModel.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Loading or showing this category lists every one of the user's accounts. categories_data reaches
// the same result with the literal root name.
const QString kAll = QString::fromLatin1(kRootCategory);

struct Account
{
    QString owner, category, name, number, userId, url, notes;
};

// Builds an eleven-field record: owner, category, name, number, user id, password, three dates,
// URL and notes. The password and dates are fixed, so search rows can check that "hidden9" and
// "2030" are never found. The second date is the field readCountsExpiringPasswords treats as the
// expiry.
QString record(const Account& a)
{
    return JoinFields({a.owner, a.category, a.name, a.number, a.userId, QStringLiteral("pw-Hidden9"),
        QStringLiteral("1/2/2025"), QStringLiteral("3/4/2030"), QStringLiteral("5/6/2026"), a.url, a.notes});
}

// alice's accounts over three categories (one of them differing from another only in letter case),
// bob's, a damaged line, and a record of alice's too short to hold the URL and notes.
struct Fixture
{
    // Declared before session because members are built in declaration order, and session is built
    // from dir.path().
    QTemporaryDir dir;
    Session session {dir.path()};

    Fixture()
    {
        // Only records whose owner is exactly "alice" are the user's own, so bob's record and the
        // "Alice" record are left out of every listing.
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        const QStringList records {
            record({"alice", "Banking", "Big Bank", "4000-1234", "alice.w", "https://bigbank.example.com",
                "PIN in the safe"}),
            record({"bob", "Banking", "Bob Bank", "4000-1234", "alice.w", "https://bigbank.example.com",
                "PIN in the safe"}),
            record({"alice", "Email", "Mail Home", "", "ALICE@EXAMPLE.ORG", "https://mail.example.org",
                "recovery: phone\nsecond line"}),
            JoinFields({"alice", "Banking", "Short Bank", "77-1", "alice.short"}),
            record({"alice", "Shopping", "Grocer", "77", "shopper", "",
                QString::fromUtf8("Loyalty card Ñandú")}),
            record({"alice", "banking", "Credit Union", "CU-9", "aw", "http://cu.example.net",
                QString::fromUtf8("Œuvre Škoda Ÿ")}),
            record({"Alice", "Banking", "Case Twin", "1", "alice.w", "", ""}),
        };
        // Appended in the order listed, which becomes the file order that unsorted listings and
        // searches follow.
        for (const QString& r : records)
            QVERIFY(session.store().AppendRecord(DataFile::Accounts, r).ok());
        // Opened in Append mode after the store's writes, so the raw line lands after all seven
        // records and bypasses AppendRecord.
        QFile file(session.store().path(DataFile::Accounts));
        QVERIFY(file.open(QIODevice::Append));
        file.write("NOT-A-CIPHER-LINE\r\n");
    }
};

// Maps ids from inCategory or search to account names, keeping the order of the ids.
QStringList names(const AccountList& list, const QList<int>& ids)
{
    QStringList out;
    for (int id : ids)
        out << list.row(id).name;
    return out;
}

// Reads the rows as the model shows them now, after any category, search or sort.
QStringList names(const AccountListModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.account(row).name;
    return out;
}

// Reads the display text of one column for each shown row.
QStringList columnTexts(const AccountListModel& model, int column)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, column).data().toString();
    return out;
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, and QtTest runs that
// slot once per row.
class tst_AccountList : public QObject
{
    Q_OBJECT
private slots:
    void readKeepsOnlyTheUsersListableAccounts();
    void search_data();
    void search();
    void categories_data();
    void categories();
    void modelListsSearchesAndGoesBack();
    void headerClicksFlipOneDirection_data();
    void headerClicksFlipOneDirection();
    void sortKeepsTheSelectedRow();
    void changesAfterTheAccountForm();
    void emptyOrMissingFile();
    void manyCategories();
    void searchFoldsBothSidesAlike_data();
    void searchFoldsBothSidesAlike();
    void sortedListPlacesAddedAndChangedRows();
    void readCountsExpiringPasswords();
};

// Five of the seven records are kept. bob's and "Alice"'s fail the exact owner match, and the raw
// line is skipped. Short Bank is listed even though it lacks a URL and notes.
void tst_AccountList::readKeepsOnlyTheUsersListableAccounts()
{
    Fixture f;
    const AccountListRead read = ReadAccountList(f.session);
    QVERIFY(read.read.ok());
    QCOMPARE(names(read.accounts, read.accounts.inCategory(kAll)),
        (QStringList {"Big Bank", "Mail Home", "Short Bank", "Grocer", "Credit Union"}));
    // Row 0 holds only the four shown columns, with no owner, password, dates, URL or notes.
    const AccountRow& row = read.accounts.row(0);
    QCOMPARE(row, (AccountRow {"Banking", "Big Bank", "4000-1234", "alice.w"}));
}

// Search spans every category and looks in the name, number, user id, URL, notes and category. It
// ignores the password and the dates, and folds letter case and accents on both sides.
void tst_AccountList::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("account name") << "Grocer" << QStringList {"Grocer"};
    QTest::newRow("account name, other letter case") << "bIG bANK" << QStringList {"Big Bank"};
    QTest::newRow("part of an account no") << "-12" << QStringList {"Big Bank"};
    QTest::newRow("user id, letter case aside") << "alice@example" << QStringList {"Mail Home"};
    QTest::newRow("URL") << "EXAMPLE.NET" << QStringList {"Credit Union"};
    QTest::newRow("notes") << "Recovery" << QStringList {"Mail Home"};
    QTest::newRow("second line of notes") << "second line" << QStringList {"Mail Home"};
    QTest::newRow("accented letters, letter case aside")
        << QString::fromUtf8("ÑANDÚ") << QStringList {"Grocer"};
    QTest::newRow("Windows-1252 letters beyond Latin-1, letter case aside")
        << QString::fromUtf8("œuvre škoda ÿ") << QStringList {"Credit Union"};
    QTest::newRow("every category, file order")
        << "example" << QStringList {"Big Bank", "Mail Home", "Credit Union"};
    // "bank" matches Big Bank by its name, category and URL, yet Big Bank is listed once. Credit
    // Union matches by its category "banking". Bob Bank is another user's, and Short Bank is too
    // short to be searched.
    QTest::newRow("one account matched by several fields and its category, listed once")
        << "bank" << QStringList {"Big Bank", "Credit Union"};
    QTest::newRow("whole field") << "alice.w" << QStringList {"Big Bank"};
    QTest::newRow("no match") << "zzz" << QStringList {};
    QTest::newRow("category name") << "Shopping" << QStringList {"Grocer"};
    QTest::newRow("category name, letter case aside, with the fields")
        << "BANKING" << QStringList {"Big Bank", "Credit Union"};
    QTest::newRow("accents aside") << "nandu" << QStringList {"Grocer"};
    QTest::newRow("accents aside, letters beyond Latin-1") << "SKODA y" << QStringList {"Credit Union"};
    QTest::newRow("accented text finds plain letters")
        << QString::fromUtf8("bíg bänk") << QStringList {"Big Bank"};
    QTest::newRow("a combining mark alone finds nothing") << QString::fromUtf8("\u0301") << QStringList {};
    QTest::newRow("password is not searched") << "hidden9" << QStringList {};
    QTest::newRow("dates are not searched") << "2030" << QStringList {};
    QTest::newRow("other user's accounts never") << "Bob Bank" << QStringList {};
    QTest::newRow("owner differing in letter case never") << "Case Twin" << QStringList {};
    QTest::newRow("short record passed over") << "Short Bank" << QStringList {};
    // Big Bank's number ends "1234" and its user id begins "alice". A match that would run from
    // one field into the next is never found.
    QTest::newRow("not across two fields") << "1234alice" << QStringList {};
    QTest::newRow("field end character") << "1234~alice" << QStringList {};
    QTest::newRow("a character that folds to the field end")
        << QString::fromUtf8("1234\uFF5Ealice") << QStringList {};
    QTest::newRow("empty text finds nothing") << "" << QStringList {};
}

// Runs each row twice: once on the read list, and once through the model after it has loaded a
// category.
void tst_AccountList::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Fixture f;
    const AccountListRead read = ReadAccountList(f.session);
    QCOMPARE(names(read.accounts, read.accounts.search(text)), found);

    // The model lists the same rows, whatever category it showed before.
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, QStringLiteral("Shopping")).ok());
    model.setSearchText(text);
    // Empty text ends the search rather than matching, so the model falls back to the loaded
    // Shopping listing.
    QCOMPARE(names(model), text.isEmpty() ? QStringList {"Grocer"} : found);
}

// Unlike search, category listing matches the whole name with letter case significant, and it
// includes short records.
void tst_AccountList::categories_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("listed");
    const QStringList all {"Big Bank", "Mail Home", "Short Bank", "Grocer", "Credit Union"};
    QTest::newRow("whole name, short records too") << "Banking" << QStringList {"Big Bank", "Short Bank"};
    QTest::newRow("letter case significant") << "banking" << QStringList {"Credit Union"};
    // No fixture record has an empty category, so nothing is listed.
    QTest::newRow("empty name: only accounts without a category name") << "" << QStringList {};
    QTest::newRow("the root: all") << "Password Categories" << all;
    QTest::newRow("no such category") << "Travel" << QStringList {};
}

// Switching to Email and back checks that each showCategory lists anew instead of narrowing the
// rows already shown.
void tst_AccountList::categories()
{
    QFETCH(QString, category);
    QFETCH(QStringList, listed);
    Fixture f;
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, category).ok());
    QCOMPARE(names(model), listed);
    model.showCategory(QStringLiteral("Email"));
    QCOMPARE(names(model), QStringList {"Mail Home"});
    model.showCategory(category);
    QCOMPARE(names(model), listed);
}

// Loads the Banking category, then checks that search ignores it. A search lists matches from
// every category in file order, and column 0 shows each row's category as stored.
void tst_AccountList::modelListsSearchesAndGoesBack()
{
    Fixture f;
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, QStringLiteral("Banking")).ok());
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Category Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Account Name"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Account No"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("User Id"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("4000-1234"));

    model.setSearchText(QStringLiteral("example"));
    QVERIFY(model.isSearching());
    QCOMPARE(columnTexts(model, 0), (QStringList {"Banking", "Email", "banking"}));
    // The row carries what finds the account again in the file.
    QCOMPARE(model.account(2).category, QStringLiteral("banking"));
    QCOMPARE(model.account(2).name, QStringLiteral("Credit Union"));
    QCOMPARE(model.rowOf(QStringLiteral("Email"), QStringLiteral("Mail Home")), 1);
    // rowOf matches the category with letter case significant, as the listing does, so "email" is
    // not found.
    QCOMPARE(model.rowOf(QStringLiteral("email"), QStringLiteral("Mail Home")), -1);

    // A null string ends searching and restores the Banking listing that load chose.
    model.setSearchText(QString());
    QVERIFY(!model.isSearching());
    QCOMPARE(names(model), (QStringList {"Big Bank", "Short Bank"}));
}

// Every header click flips one shared direction, whichever column it hits. Starting from
// ascending, the first click gives descending, the next ascending, and so on.
void tst_AccountList::headerClicksFlipOneDirection_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QStringList>("relisted"); // listed again from file order
    // The whole list in file order: Big Bank (Banking, 4000-1234), Mail Home (Email, no number),
    // Short Bank (Banking, 77-1), Grocer (Shopping, 77), Credit Union (banking, CU-9).
    QTest::newRow("first click sorts descending")
        << QList<int> {1} << Qt::DescendingOrder
        << QStringList {"Short Bank", "Mail Home", "Grocer", "Credit Union", "Big Bank"}
        << QStringList {"Short Bank", "Mail Home", "Grocer", "Credit Union", "Big Bank"};
    QTest::newRow("second click ascending")
        << QList<int> {1, 1} << Qt::AscendingOrder
        << QStringList {"Big Bank", "Credit Union", "Grocer", "Mail Home", "Short Bank"}
        << QStringList {"Big Bank", "Credit Union", "Grocer", "Mail Home", "Short Bank"};
    // "banking" and "Banking" are equal letter case aside, and equal rows keep the order they had.
    QTest::newRow("another column flips again, letter case aside")
        << QList<int> {1, 0} << Qt::AscendingOrder
        << QStringList {"Short Bank", "Credit Union", "Big Bank", "Mail Home", "Grocer"}
        << QStringList {"Big Bank", "Short Bank", "Credit Union", "Mail Home", "Grocer"};
    // Trace {2, 1, 0}: descending, then ascending by name, then descending by category. The result
    // is Shopping, Email, then the tied banking rows in ascending name order: Big Bank, Credit
    // Union, Short Bank.
    QTest::newRow("third click descending")
        << QList<int> {2, 1, 0} << Qt::DescendingOrder
        << QStringList {"Grocer", "Mail Home", "Big Bank", "Credit Union", "Short Bank"}
        << QStringList {"Grocer", "Mail Home", "Big Bank", "Short Bank", "Credit Union"};
    // The second click sorts ascending by account number compared as text: "" < "4000-1234" < "77"
    // < "77-1" < "CU-9". So "77" precedes "77-1" as its prefix, and "4000" precedes "77" by its
    // first digit.
    QTest::newRow("numbers sort as text")
        << QList<int> {0, 2} << Qt::AscendingOrder
        << QStringList {"Mail Home", "Big Bank", "Grocer", "Short Bank", "Credit Union"}
        << QStringList {"Mail Home", "Big Bank", "Grocer", "Short Bank", "Credit Union"};
}

// Applies the clicks to a full listing, then checks that the column and direction outlive
// showCategory, a fresh load and a search.
void tst_AccountList::headerClicksFlipOneDirection()
{
    QFETCH(QList<int>, clicks);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, sorted);
    Fixture f;
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, kAll).ok());
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    // Starts at ascending so an empty click list would still compare. Each data row has at least
    // one click.
    Qt::SortOrder last = Qt::AscendingOrder;
    for (int click : clicks)
        last = model.sortByHeaderClick(click);
    QCOMPARE(last, order);
    QCOMPARE(model.sortOrder(), order);
    QCOMPARE(names(model), sorted);

    // A new listing keeps the column and direction: equal rows come in file order then.
    model.showCategory(kAll);
    QTEST(names(model), "relisted");
    QCOMPARE(model.sortOrder(), order);
    QCOMPARE(model.sortColumn(), clicks.last());
    model.showCategory(QStringLiteral("Email"));
    // Shows Email first so the load has to replace a different listing, not repeat the one already
    // shown.
    QVERIFY(model.load(f.session, kAll).ok());
    QFETCH(QStringList, relisted);
    QCOMPARE(names(model), relisted);
    // A search, and its end, keep them too.
    model.setSearchText(QStringLiteral("e"));
    QStringList found = relisted;
    found.removeAll(QStringLiteral("Short Bank")); // too short to search
    QCOMPARE(names(model), found);
    model.setSearchText(QString());
    QCOMPARE(names(model), relisted);
}

// Grocer is row 3 in file order. Sorting names descending gives Short Bank, Mail Home, Grocer, so
// the persistent index must follow it to row 2 and keep column 2.
void tst_AccountList::sortKeepsTheSelectedRow()
{
    Fixture f;
    AccountListModel model;
    QVERIFY(model.load(f.session, kAll).ok());
    const QPersistentModelIndex selected = model.index(3, 2); // Grocer, its account no
    model.sortByHeaderClick(1);
    QVERIFY(selected.isValid());
    QCOMPARE(selected.row(), 2);
    QCOMPARE(selected.column(), 2);
    QCOMPARE(model.account(selected.row()).name, QStringLiteral("Grocer"));
}

// Starts from the Email listing so added and changed rows can be told apart from the rows already
// shown.
void tst_AccountList::changesAfterTheAccountForm()
{
    Fixture f;
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, QStringLiteral("Email")).ok());

    // Added: at the end of whatever is listed, and found by its URL and notes.
    AccountEntry added;
    added.category = QStringLiteral("Travel");
    added.name = QStringLiteral("Airline");
    added.number = QStringLiteral("FF-1");
    added.userId = QStringLiteral("flyer");
    added.url = QStringLiteral("https://air.example.travel");
    added.notes = QStringLiteral("Gold status");
    // Travel is not the shown category, yet the added account is appended after the rows on
    // screen.
    model.appendAccount(added);
    QCOMPARE(names(model), (QStringList {"Mail Home", "Airline"}));
    model.setSearchText(QStringLiteral("gold"));
    QCOMPARE(names(model), QStringList {"Airline"});

    // Changed from the shown texts alone: the new name is found, the old one is not, and the URL and
    // notes it had are still searched.
    model.setSearchText(QStringLiteral("recovery"));
    QCOMPARE(names(model), QStringList {"Mail Home"});
    // Updating with an AccountRow replaces only the four shown texts. The URL and notes kept from
    // the file stay searchable, so "recovery" still finds the renamed account.
    model.updateAccount(0, AccountRow {"Email", "Mail Work", "", "ALICE@EXAMPLE.ORG"});
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Mail Work"));
    model.setSearchText(QStringLiteral("mail home"));
    QCOMPARE(names(model), QStringList {});
    model.setSearchText(QStringLiteral("mail work"));
    QCOMPARE(names(model), QStringList {"Mail Work"});
    model.setSearchText(QStringLiteral("recovery"));
    QCOMPARE(names(model), QStringList {"Mail Work"});

    // Changed with the whole entry: the old notes are no longer found; file order is kept.
    AccountEntry changed;
    changed.category = QStringLiteral("Email");
    changed.name = QStringLiteral("Mail Work");
    changed.userId = QStringLiteral("alice@example.org");
    changed.url = QStringLiteral("https://mail.example.org");
    changed.notes = QStringLiteral("new notes");
    // Updating with a whole AccountEntry replaces the URL and notes too, so "recovery" stops
    // matching. The account keeps its place in file order, between Big Bank and Credit Union.
    model.updateAccount(0, changed);
    QCOMPARE(names(model), QStringList {"Mail Work"}); // the listing stays until the text changes
    model.setSearchText(QStringLiteral("example"));
    // Airline is matched by its URL and comes last, because added accounts follow the file's
    // records.
    QCOMPARE(names(model), (QStringList {"Big Bank", "Mail Work", "Credit Union", "Airline"}));
    model.setSearchText(QStringLiteral("recovery"));
    QCOMPARE(names(model), QStringList {});

    // Deleted: gone from the rows, the search and the categories.
    model.setSearchText(QStringLiteral("example"));
    // Row 0 of the "example" search is Big Bank, so it is removed from the rows, the search data
    // and the Banking category.
    model.removeAccount(0);
    QCOMPARE(names(model), (QStringList {"Mail Work", "Credit Union", "Airline"}));
    model.setSearchText(QStringLiteral("bank"));
    // Short Bank is not searched and Big Bank is gone, which leaves Credit Union, found only by
    // its category.
    QCOMPARE(names(model), QStringList {"Credit Union"}); // by its category, "banking"
    model.setSearchText(QString());
    model.showCategory(QStringLiteral("Banking"));
    QCOMPARE(names(model), QStringList {"Short Bank"});

    // clearRows empties what is shown but keeps the accounts, as the search that follows still
    // finds them.
    model.clearRows();
    QCOMPARE(model.rowCount(), 0);
    model.setSearchText(QStringLiteral("example"));
    QCOMPARE(names(model), (QStringList {"Mail Work", "Credit Union", "Airline"}));
}

// A fresh directory has no accounts file. load still succeeds, with zero rows, and a search on it
// finds nothing.
void tst_AccountList::emptyOrMissingFile()
{
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    AccountListModel model;
    QVERIFY(model.load(session, kAll).ok());
    QCOMPARE(model.rowCount(), 0);
    model.setSearchText(QStringLiteral("a"));
    QCOMPARE(model.rowCount(), 0);
}

void tst_AccountList::manyCategories()
{
    // Past a few dozen categories the list looks names up by hash instead of one by one.
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    QStringList records;
    // Two rounds over 50 categories place each category's two accounts 50 records apart, so
    // showCategory must gather them in file order.
    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 50; ++c) {
            records << record({"alice", QStringLiteral("Category %1").arg(c),
                QStringLiteral("A%1-%2").arg(c).arg(round), "", "", "", ""});
        }
    }
    const StoreResult written = session.store().AppendRecords({{DataFile::Accounts, records}});
    QVERIFY(written.ok());
    AccountListModel model;
    QVERIFY(model.load(session, kAll).ok());
    QCOMPARE(model.rowCount(), 100);
    for (int c = 0; c < 50; ++c) {
        model.showCategory(QStringLiteral("Category %1").arg(c));
        QCOMPARE(
            names(model), (QStringList {QStringLiteral("A%1-0").arg(c), QStringLiteral("A%1-1").arg(c)}));
        // Row 1 is the second-round account, and it keeps its own category text.
        QCOMPARE(model.account(1).category, QStringLiteral("Category %1").arg(c));
    }
    // After load, one account joins an existing category and one starts a category the file never
    // had. Both must be found by showCategory and by search.
    model.appendAccount(AccountRow {"Category 49", "Late", "", ""});
    model.appendAccount(AccountRow {"Category 50", "New", "", ""});
    model.showCategory(QStringLiteral("Category 49"));
    QCOMPARE(names(model), (QStringList {"A49-0", "A49-1", "Late"}));
    model.showCategory(QStringLiteral("Category 50"));
    QCOMPARE(names(model), QStringList {"New"});
    // Searched by category name, the ones found by hash and the one added later alike.
    model.setSearchText(QStringLiteral("CATEGORY 49"));
    QCOMPARE(names(model), (QStringList {"A49-0", "A49-1", "Late"}));
    model.setSearchText(QStringLiteral("category 50"));
    QCOMPARE(names(model), QStringList {"New"});
}

// Each row stores one account beside an unrelated one. Folding is applied to the stored text and
// the typed text alike: letter case, accents, and compatibility forms such as ™, ², … and the
// micro sign.
void tst_AccountList::searchFoldsBothSidesAlike_data()
{
    QTest::addColumn<QString>("category"); // as stored
    QTest::addColumn<QString>("name"); // as stored
    QTest::addColumn<QString>("text"); // as typed
    QTest::addColumn<bool>("found");
    QTest::newRow("category, accent in the file") << "Zürich"
                                                  << "Tram"
                                                  << "zurich" << true;
    QTest::newRow("category, accent typed") << "Zurich"
                                            << "Tram"
                                            << "ZÜRICH" << true;
    QTest::newRow("name, accents and capitals") << "Food"
                                                << "CAFÉ Crème"
                                                << "cafe creme" << true;
    QTest::newRow("trade mark sign as its letters") << "Shops"
                                                    << "Brand™ Store"
                                                    << "brandtm" << true;
    QTest::newRow("superscript as its digit") << "Home"
                                              << "Flat 60m²"
                                              << "60m2" << true;
    QTest::newRow("ellipsis as three dots") << "Misc"
                                            << "Wait…"
                                            << "wait..." << true;
    QTest::newRow("micro sign as the Greek letter") << "Lab"
                                                    << "µScope"
                                                    << "μscope" << true;
    // Removing accents makes ü match u, but never makes u match o.
    QTest::newRow("different letters stay different") << "Zürich"
                                                      << "Tram"
                                                      << "zorich" << false;
}

// Checks folding once from the file and once after an update.
void tst_AccountList::searchFoldsBothSidesAlike()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    QVERIFY(session.store()
                .AppendRecords({{DataFile::Accounts,
                    {record({"alice", category, name, "", "", "", ""}),
                        record({"alice", "Other", "Unrelated", "", "", "", ""})}}})
                .ok());
    AccountListModel model;
    QVERIFY(model.load(session, kAll).ok());
    model.setSearchText(text);
    QCOMPARE(names(model), found ? QStringList {name} : QStringList {});
    // The same after the account form saved it anew.
    AccountEntry entry;
    entry.category = category;
    entry.name = name;
    // Clears the search first, so row 0 is the tested account in file order rather than a search
    // result.
    model.setSearchText(QString());
    // The entry carries only the category and name, so the search depends on those two fields
    // being folded again on update.
    model.updateAccount(0, entry);
    model.setSearchText(text);
    QCOMPARE(names(model), found ? QStringList {name} : QStringList {});
}

// Sorts names descending first, then checks that added and changed rows go to their sorted place
// instead of the end.
void tst_AccountList::sortedListPlacesAddedAndChangedRows()
{
    Fixture f;
    AccountListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.load(f.session, kAll).ok());
    model.sortByHeaderClick(AccountListModel::NameColumn); // descending
    QCOMPARE(names(model), (QStringList {"Short Bank", "Mail Home", "Grocer", "Credit Union", "Big Bank"}));

    // Added: in its place, after an equal name.
    model.appendAccount(AccountRow {"Travel", "Hotel", "", ""});
    // "grocer" ties with "Grocer" letter case aside, and it lands after the existing equal row.
    model.appendAccount(AccountRow {"Travel", "grocer", "", ""});
    model.appendAccount(AccountRow {"Travel", "Zoo", "", ""});
    QCOMPARE(names(model),
        (QStringList {
            "Zoo", "Short Bank", "Mail Home", "Hotel", "Grocer", "grocer", "Credit Union", "Big Bank"}));

    // Changed: moved to its new place; a row kept by the caller follows it.
    const QPersistentModelIndex kept = model.index(names(model).indexOf(QStringLiteral("Big Bank")), 0);
    model.updateAccount(kept.row(), AccountRow {"Banking", "Aardvark Bank", "", ""});
    model.updateAccount(0, AccountRow {"Travel", "Yak", "", ""});
    QCOMPARE(names(model),
        (QStringList {
            "Yak", "Short Bank", "Mail Home", "Hotel", "Grocer", "grocer", "Credit Union", "Aardvark Bank"}));
    QCOMPARE(model.account(kept.row()).name, QStringLiteral("Aardvark Bank"));
    // Renamed "Zebra Bank", the row moves ahead of Yak to row 0, and the kept index moves with it.
    model.updateAccount(kept.row(), AccountRow {"Banking", "Zebra Bank", "", ""});
    QCOMPARE(kept.row(), 0);
    QCOMPARE(model.account(0).name, QStringLiteral("Zebra Bank"));

    // Back to file order, the arrow's column gone.
    QSignalSpy told(&model, &AccountListModel::sortChanged);
    // Column -1 restores file order, and the model signals the change once.
    model.sort(-1);
    QCOMPARE(model.sortColumn(), -1);
    QCOMPARE(told.size(), 1);
    // Zebra Bank was Big Bank, the file's first record, so it heads the file order again. Appended
    // accounts follow the file's own.
    QCOMPARE(names(model).first(), QStringLiteral("Zebra Bank"));
    QCOMPARE(names(model).mid(1, 4), (QStringList {"Mail Home", "Short Bank", "Grocer", "Credit Union"}));
}

// The notice at sign-in counts from the read that fills the list: the user's own accounts only, by the
// expiry field, whatever else the record holds or lacks after it.
void tst_AccountList::readCountsExpiringPasswords()
{
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    // Fixes today at 2024-06-15 so the counts do not depend on the clock. Dates are read month
    // first.
    session.setToday(QDate(2024, 6, 15));
    const auto account = [](const QString& owner, const QString& expiry) {
        return JoinFields({owner, "Web", "n", "", "uid", "pw", "1/1/2024", expiry, "1/1/2024", "", ""});
    };
    const QStringList records {
        account("alice", "6/14/2024"), // expired
        account("alice", "1/1/2001"), // expired
        account("alice", "6/15/2024"), // today
        account("alice", "6/29/2024"), // 14 days
        account("alice", "6/30/2024"), // 15 days: not yet
        account("alice", "not a date"),
        account("bob", "1/1/2001"),
        JoinFields(
            {"alice", "Web", "up to expiry", "", "uid", "pw", "1/1/2024", "6/16/2024"}), // no URL, notes
        JoinFields({"alice", "Web", "no expiry", "", "uid", "pw"}),
    };
    QVERIFY(session.store().AppendRecords({{DataFile::Accounts, records}}).ok());
    const AccountListRead read = ReadAccountList(session);
    // Expired means before today: 6/14/2024 and 1/1/2001. Due soon runs from today through 14 days
    // ahead: 6/15, 6/16 and 6/29. So 6/30, at 15 days, is left out.
    QCOMPARE(read.expiry.expired, 2);
    QCOMPARE(read.expiry.dueSoon, 3);
    AccountListModel model;
    QVERIFY(model.load(session, kAll).ok());
    // The model's load keeps the counts of the read it made.
    QCOMPARE(model.expiryCounts().expired, 2);
    QCOMPARE(model.expiryCounts().dueSoon, 3);
}

// QTEST_MAIN builds the application object and runs every slot. The .moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(tst_AccountList)
#include "tst_accountlist.moc"
