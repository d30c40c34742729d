/*
 * Exercises the account and category editing operations against real files in a temporary
 * directory built by EditingFixture. Each test writes record lines, calls one operation on the
 * fixture's session, then checks the returned Outcome (message title, text, icon, focus control)
 * and the exact bytes left on disk. Records are tilde-separated fields led by the owning user, the
 * category and, for accounts, the account name. Key matching is exact and case-sensitive, except
 * that category names are compared after upper-casing when checking for duplicates. The tests
 * expect rewrites to leave the prior content in a companion file, appends to leave none, and
 * refused or failed calls to leave every file byte for byte as it was.
 */
#include "EditingFixture.h"

#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "store/Records.h"

#include <QDir>
#include <QTest>

namespace {

// A line with no tilde at all, so it holds no complete field. Tests mix it in to show it never
// matches a key and is kept untouched when the file is rewritten.
const QString kDamaged = QStringLiteral("garbage");

// Builds the account as the user typed it, with every field filled so a stored record can be
// checked field by field. Dates are stored M/D/YYYY without leading zeros, so 2025-01-02 becomes
// 1/2/2025 and 2027-12-31 becomes 12/31/2027.
AccountEntry entry(const QString& category, const QString& name)
{
    AccountEntry e;
    e.category = category;
    e.name = name;
    e.number = QStringLiteral("12-34");
    e.userId = QStringLiteral("alice.w");
    // The trailing space must survive into the stored record unchanged.
    e.password = QStringLiteral("s3cret ");
    e.effective = QDate(2025, 1, 2);
    e.expiry = QDate(2027, 12, 31);
    // The stored record carries 3/15/2026 in this slot instead, as addAccountAppendsTheRecord
    // expects.
    e.lastUpdated = QDate(2001, 1, 1); // what the picker shows; never stored
    e.url = QStringLiteral("https://example.org");
    // The embedded newline stays inside the notes field of the stored record.
    e.notes = QStringLiteral("first line\nsecond line");
    return e;
}

// Builds one stored account line of eleven fields: owner, category, name, number, user id,
// password, effective, expiry, last updated, URL and notes. Effective 1/2/2020 and expiry 3/4/2030
// read back as 2020-01-02 and 2030-03-04 in loadAccount.
QString account(const QString& owner, const QString& category, const QString& name,
    const QString& number = QStringLiteral("n"), const QString& lastUpdated = QStringLiteral("1/1/2020"))
{
    return JoinFields({owner, category, name, number, QStringLiteral("uid"), QStringLiteral("pw"),
        QStringLiteral("1/2/2020"), QStringLiteral("3/4/2030"), lastUpdated, QStringLiteral("url"),
        QStringLiteral("notes")});
}

// The lines of a file, each as stored.
QList<QByteArray> fileLines(const QByteArray& content)
{
    // Splitting on the newline keeps each line's carriage return, so lines compare exactly as
    // stored. A final newline yields an empty last piece, which is dropped so the line count
    // equals the record count.
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

// Each slot builds its own fresh EditingFixture. A slot ending in _data feeds rows to the slot of
// the same name.
class tst_EditingOperations : public QObject
{
    Q_OBJECT
private slots:
    void accountChecks_data();
    void accountChecks();
    void unstorableFields_data();
    void unstorableFields();
    void addAccountAppendsTheRecord();
    void changeAccountReplacesEveryMatch();
    void changeOfMissingAccountWritesNothing();
    void secondAccountOfOneName_data();
    void secondAccountOfOneName();
    void loadAccount_data();
    void loadAccount();
    void damagedAccountKeepsWhatItHolds_data();
    void damagedAccountKeepsWhatItHolds();
    void categoryChoice_data();
    void categoryChoice();
    void addCategory_data();
    void addCategory();
    void deleteCategory();
    void deleteCategoryIsAllOrNothing();
    void deleteAccount();
    void failedWritesAreReported_data();
    void failedWritesAreReported();
    void confirmationTexts();
};

// Blank keys are refused before anything is written, with title Category, icon None and focus on
// the control to fix. When both keys are blank a single both-blank message appears, with focus on
// the account name. Whitespace-only values are not blank, so those rows succeed.
void tst_EditingOperations::accountChecks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Every case runs once as an add and once as an edit of the existing Office/Mail, each mode
    // with its own message constants.
    for (const bool adding : {true, false}) {
        const QByteArray mode = adding ? "add: " : "edit: ";
        QTest::newRow(mode + "both blank gives only the first message")
            << adding << ""
            << ""
            << "Category" << (adding ? kAddBlankBoth : kEditBlankBoth) << "AccountNameText";
        QTest::newRow(mode + "category blank")
            << adding << ""
            << "Mail"
            << "Category" << (adding ? kAddBlankCategory : kEditBlankCategory) << "CategoryList";
        QTest::newRow(mode + "account blank")
            << adding << "Office"
            << ""
            << "Category" << (adding ? kAddBlankAccount : kEditBlankAccount) << "AccountNameText";
        QTest::newRow(mode + "spaces are not blank")
            << adding << " "
            << " "
            << "Account" << (adding ? kAccountAdded : kAccountChanged) << "";
    }
}

void tst_EditingOperations::accountChecks()
{
    QFETCH(bool, adding);
    QFETCH(QString, category);
    QFETCH(QString, name);
    EditingFixture f;
    const QByteArray before = f.lines({account("alice", "Office", "Mail")});
    f.write(DataFile::Accounts, before);

    const AccountEntry typed = entry(category, name);
    // Edits target the one record written just above, so an accepted edit always finds its
    // account.
    const Outcome outcome
        = adding ? AddAccount(*f.session, typed) : ChangeAccount(*f.session, "Office", "Mail", typed);
    QTEST(outcome.message.title, "title");
    QTEST(outcome.message.text, "message");
    QTEST(outcome.focus, "focus");
    QCOMPARE(outcome.message.icon, MessageIcon::None);
    QFETCH(QString, focus);
    // An empty expected focus marks success, so the focus column also decides whether the call
    // must succeed.
    QCOMPARE(outcome.succeeded(), focus.isEmpty());
    if (!outcome.succeeded()) {
        QCOMPARE(f.bytes(DataFile::Accounts), before);
        // A refused call creates no companion file, which shows it stopped before any rewrite.
        QVERIFY(!f.companionExists(DataFile::Accounts));
    }
}

// Values the record format refuses: the tilde separator, an emoji, CJK text, the C1 control 0x81,
// and text of 16385 characters, one past 16384. The named column holds the words the refusal must
// contain.
void tst_EditingOperations::unstorableFields_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named"); // the field the message must name
    QTest::newRow("tilde in the account name") << "AccountNameText"
                                               << "Mail~box"
                                               << "account name";
    QTest::newRow("emoji in the password")
        << "PasswordText" << QString::fromUtf8("pass\xF0\x9F\x94\x91") << "password";
    QTest::newRow("CJK in the category")
        << "CategoryList" << QString::fromUtf8("\xE9\x8A\x80\xE8\xA1\x8C") << "category";
    QTest::newRow("C1 control in the user id") << "UserIdText" << QString(QChar(0x81)) << "user id";
    QTest::newRow("tilde in the URL") << "URLText"
                                      << "a~b"
                                      << "URL";
    QTest::newRow("over-long notes") << "NotesText" << QString(16385, u'x') << "notes";
    QTest::newRow("tilde in a category name") << "CategoryNameText"
                                              << "Home~"
                                              << "category name";
    QTest::newRow("emoji in a category name")
        << "CategoryNameText" << QString::fromUtf8("\xF0\x9F\x8F\xA6") << "category name";
    QTest::newRow("over-long category name") << "CategoryNameText" << QString(16385, u'c') << "category name";
}

// Each bad account field goes through both AddAccount and ChangeAccount with the same entry, and a
// bad category name goes through AddCategory. Each refusal must name the field, focus the control
// that holds it, and write nothing.
void tst_EditingOperations::unstorableFields()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, named);
    EditingFixture f;
    const QByteArray categories = f.lines({"alice~Office~"});
    const QByteArray accounts = f.lines({account("alice", "Office", "Mail")});
    f.write(DataFile::Categories, categories);
    f.write(DataFile::Accounts, accounts);

    QList<Outcome> outcomes;
    QString title = QStringLiteral("Account");
    if (control == u"CategoryNameText") {
        title = QStringLiteral("Category");
        outcomes << AddCategory(*f.session, value);
    } else {
        AccountEntry e = entry("Office", "Mail");
        // Maps each control name used by the account rows to the entry member it edits. Every
        // non-category data row names one of these keys.
        const QHash<QString, QString*> fields {
            {"AccountNameText", &e.name},
            {"CategoryList", &e.category},
            {"PasswordText", &e.password},
            {"UserIdText", &e.userId},
            {"URLText", &e.url},
            {"NotesText", &e.notes},
        };
        *fields.value(control) = value;
        outcomes << AddAccount(*f.session, e) << ChangeAccount(*f.session, "Office", "Mail", e);
    }
    for (const Outcome& outcome : outcomes) {
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.message.title, title);
        QVERIFY2(outcome.message.text.contains(named), qPrintable(outcome.message.text));
        QCOMPARE(outcome.focus, control);
    }
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    // Exactly two files remain in the directory, so no refused call created a companion or any
    // other file.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), 2);
}

// Adding appends the new record after the existing lines, the damaged one included, without
// rewriting them, so no companion is made.
void tst_EditingOperations::addAccountAppendsTheRecord()
{
    EditingFixture f;
    const QByteArray before = f.lines({account("bob", "Office", "Mail"), kDamaged});
    f.write(DataFile::Accounts, before);

    const Outcome outcome = AddAccount(*f.session, entry("Typed Only", "Mail"));
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message.title, QStringLiteral("Account"));
    QCOMPARE(outcome.message.text, QString(kAccountAdded));

    const QByteArray after = f.bytes(DataFile::Accounts);
    QVERIFY(after.startsWith(before));
    // The owner comes from the session rather than the entry. The category is kept as typed, and
    // the last-updated slot holds 3/15/2026 rather than the entry's 2001-01-01.
    const QString expected = QStringLiteral("alice~Typed Only~Mail~12-34~alice.w~s3cret ~1/2/2025~12/31/2027~"
                                            "3/15/2026~https://example.org~first line\nsecond line~");
    // The two lines written beforehand are records 0 and 1, so the appended record is the third.
    QCOMPARE(f.records(DataFile::Accounts).mid(2), (QStringList {expected}));
    QVERIFY(!f.companionExists(DataFile::Accounts));
    QVERIFY(
        !QFile::exists(f.store().path(DataFile::Categories))); // a typed category makes no category record
}

// Every record whose owner, category and name equal alice/Office/Mail exactly is replaced where it
// stands. Lines differing in case (office, Alice), with a trailing space (Mail ) or with another
// owner do not match.
void tst_EditingOperations::changeAccountReplacesEveryMatch()
{
    EditingFixture f;
    const QStringList records {
        account("alice", "Office", "Mail", "old1"),
        account("bob", "Office", "Mail"),
        account("alice", "office", "Mail"),
        kDamaged,
        account("alice", "Office", "Mail", "old2"),
        account("alice", "Office", "Mail "),
        account("Alice", "Office", "Mail"),
    };
    const QByteArray before = f.lines(records);
    f.write(DataFile::Accounts, before);

    const AccountEntry changed = entry("Home", "Webmail");
    const Outcome outcome = ChangeAccount(*f.session, "Office", "Mail", changed);
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message, (Message {"Account", kAccountChanged}));

    const QList<QByteArray> was = fileLines(before);
    const QList<QByteArray> now = fileLines(f.bytes(DataFile::Accounts));
    QCOMPARE(now.size(), was.size());
    // A stored line is encrypted text plus a carriage return before the newline, so the expected
    // line is built the same way.
    const QByteArray replaced = EncryptText(AccountRecord(*f.session, changed)) + "\r";
    for (int i : {0, 4})
        QCOMPARE(now[i], replaced); // both duplicates, in their places
    for (int i : {1, 2, 3, 5, 6})
        QCOMPARE(now[i], was[i]); // kept byte for byte, the damaged line included
    // The rewritten record also takes 3/15/2026 as its last-updated date, not the entry's
    // 2001-01-01.
    QVERIFY(AccountRecord(*f.session, changed).contains(u"~3/15/2026~https"));
    // The companion now holds the whole file exactly as it was before the change.
    QCOMPARE(f.companionBytes(DataFile::Accounts), before);
}

// None of these keys names one of alice's accounts: Home/Bank belongs to bob, mail differs in
// case, and Gone has no record. Each call is refused with a not-found message naming the account.
// The companion written beforehand must stay unchanged, showing that no rewrite started.
void tst_EditingOperations::changeOfMissingAccountWritesNothing()
{
    EditingFixture f;
    const QByteArray before = f.lines({account("alice", "Office", "Mail"), account("bob", "Home", "Bank")});
    const QByteArray companion = f.lines({"older content~"});
    f.write(DataFile::Accounts, before);
    EditingFixture::writeBytes(f.store().companionPath(DataFile::Accounts), companion);

    // The target entry is Office/Mail, so a wrongly accepted call would rename into alice's
    // existing account.
    for (const auto& [category, name] : {std::pair {"Home", "Bank"}, {"Office", "mail"}, {"Gone", "Mail"}}) {
        const Outcome outcome = ChangeAccount(*f.session, category, name, entry("Office", "Mail"));
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.message.title, QStringLiteral("Account"));
        QVERIFY(outcome.message.text.contains(u"not found"));
        QVERIFY(outcome.message.text.contains(QString(name)));
        QVERIFY(outcome.message.text != QString(kAccountChanged));
    }
    QCOMPARE(f.bytes(DataFile::Accounts), before);
    QCOMPARE(f.companionBytes(DataFile::Accounts), companion);
}

// from is split at the slash into the category and name being edited; an empty from means the row
// adds. refused says whether the call must be turned down as a duplicate.
void tst_EditingOperations::secondAccountOfOneName_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("from"); // "category/name" of the edited account; empty to add
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    const QStringList mailAndBank {account("alice", "Office", "Mail"), account("alice", "Office", "Bank")};
    QTest::newRow("add: same category and name") << mailAndBank << ""
                                                 << "Office"
                                                 << "Mail" << true;
    QTest::newRow("add: name differs in case") << mailAndBank << ""
                                               << "Office"
                                               << "mail" << false;
    QTest::newRow("add: category differs in case") << mailAndBank << ""
                                                   << "office"
                                                   << "Mail" << false;
    QTest::newRow("add: same name in another category") << mailAndBank << ""
                                                        << "Home"
                                                        << "Mail" << false;
    // The duplicate check is scoped to the session's owner, so bob's Office/Mail does not block
    // alice.
    QTest::newRow("add: same key of another user") << QStringList {account("bob", "Office", "Mail")} << ""
                                                   << "Office"
                                                   << "Mail" << false;
    // A short line counts as soon as it holds owner, category and name; one that stops after the
    // category does not.
    QTest::newRow("add: a short line that holds the key") << QStringList {"alice~Office~Mail~"} << ""
                                                          << "Office"
                                                          << "Mail" << true;
    QTest::newRow("add: a short line that stops before the name")
        << QStringList {"alice~Office~", kDamaged} << ""
        << "Office"
        << "Mail" << false;
    QTest::newRow("edit: rename into another account") << mailAndBank << "Office/Mail"
                                                       << "Office"
                                                       << "Bank" << true;
    QTest::newRow("edit: move into a category that holds the name")
        << QStringList {account("alice", "Office", "Mail"), account("alice", "Home", "Mail")} << "Office/Mail"
        << "Home"
        << "Mail" << true;
    QTest::newRow("edit: rename to a free name") << mailAndBank << "Office/Mail"
                                                 << "Office"
                                                 << "Post" << false;
    QTest::newRow("edit: rename differing in case only") << mailAndBank << "Office/Mail"
                                                         << "Office"
                                                         << "bank" << false;
    // When the edited key already appears twice, saving under the same name or a new one is
    // allowed, because the records being edited are not counted as the duplicate.
    QTest::newRow("edit: a pair already in the file is saved in place")
        << QStringList {account("alice", "Office", "Mail", "1"), account("alice", "Office", "Mail", "2")}
        << "Office/Mail"
        << "Office"
        << "Mail" << false;
    QTest::newRow("edit: a pair already in the file is renamed together")
        << QStringList {account("alice", "Office", "Mail", "1"), account("alice", "Office", "Mail", "2")}
        << "Office/Mail"
        << "Office"
        << "Post" << false;
}

// The account name is the key of an account in its category: a second one of the same user is refused,
// on add and on an edit that renames into it, and leaves every file as it was.
void tst_EditingOperations::secondAccountOfOneName()
{
    QFETCH(QStringList, records);
    QFETCH(QString, from);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    EditingFixture f;
    const QByteArray before = f.lines(records);
    const QByteArray companion = f.lines({"older content~"});
    f.write(DataFile::Accounts, before);
    EditingFixture::writeBytes(f.store().companionPath(DataFile::Accounts), companion);

    const AccountEntry typed = entry(category, name);
    // section(u'/', 0, 0) takes the text before the first slash and section(u'/', 1) takes the
    // rest, so Office/Mail gives Office and Mail.
    const Outcome outcome = from.isEmpty()
        ? AddAccount(*f.session, typed)
        : ChangeAccount(*f.session, from.section(u'/', 0, 0), from.section(u'/', 1), typed);
    if (!refused) {
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.message.text));
        return;
    }
    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, QStringLiteral("Account"));
    // The message quotes the account name first and the category second, both as typed.
    QCOMPARE(outcome.message.text,
        QStringLiteral("An account named \"%1\" already exists in the category \"%2\". Please enter another "
                       "Account Name.")
            .arg(name, category));
    QCOMPARE(outcome.focus, QStringLiteral("AccountNameText"));
    QCOMPARE(f.bytes(DataFile::Accounts), before);
    // The companion written beforehand is untouched, so the refusal came before any rewrite.
    QCOMPARE(f.companionBytes(DataFile::Accounts), companion);
}

// Among the owner's exact matches, the last whole record is shown, and a whole record wins over a
// later short one. An unreadable last-updated date, or no match at all, gives the fixture's today;
// with no match the number is empty.
void tst_EditingOperations::loadAccount_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QDate>("lastUpdated");
    const QDate today = EditingFixture::today();
    // Records 0 and 2 match, and record 2 comes last, so number last and date 2025-07-08 are
    // expected. Bob's line and Mailbox are skipped.
    QTest::newRow("last match wins") << QStringList {account("alice", "Office", "Mail", "first", "5/6/2024"),
        account("bob", "Office", "Mail", "bob's"), account("alice", "Office", "Mail", "last", "7/8/2025"),
        account("alice", "Office", "Mailbox", "other")}
                                     << true << "last" << QDate(2025, 7, 8);
    QTest::newRow("unreadable date shows today")
        << QStringList {account("alice", "Office", "Mail", "n", "someday")} << true << "n" << today;
    QTest::newRow("a whole record stands over a damaged one") << QStringList {
        account("alice", "Office", "Mail", "whole", "7/8/2025"), kDamaged,
        "alice~Office~Mail~short~"} << true << "whole" << QDate(2025, 7, 8);
    QTest::newRow("no match") << QStringList {account("alice", "office", "Mail")} << false << "" << today;
}

void tst_EditingOperations::loadAccount()
{
    QFETCH(QStringList, records);
    EditingFixture f;
    f.write(DataFile::Accounts, f.lines(records));
    const StoredAccount stored = LoadAccount(*f.session, "Office", "Mail");
    // Reading succeeds in every row, including the row with no match.
    QVERIFY(stored.read.ok());
    QTEST(stored.found, "found");
    QTEST(stored.entry.number, "number");
    QTEST(stored.entry.lastUpdated, "lastUpdated");
    if (stored.found) {
        // The row view carries category, name, number and user id.
        QCOMPARE(stored.entry.row(), (AccountRow {"Office", "Mail", stored.entry.number, "uid"}));
        QCOMPARE(stored.entry.effective, QDate(2020, 1, 2));
        QCOMPARE(stored.entry.expiry, QDate(2030, 3, 4));
        QCOMPARE(stored.entry.notes, QStringLiteral("notes"));
    } else {
        // A missing account also gets today as its effective date.
        QCOMPARE(stored.entry.effective, EditingFixture::today());
    }
}

// An account line cut short still shows what it holds, so that saving the form does not overwrite its
// password and the rest with empty text.
void tst_EditingOperations::damagedAccountKeepsWhatItHolds_data()
{
    // Lines cut after ten, six and three fields. The six-field line ends after the password, so
    // its URL is empty; the three-field line holds only the key, so even the password is empty.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");
    QTest::newRow("ten fields") << "alice~Office~Mail~no~uid~secret~1/1/2026~1/1/2027~1/1/2026~http://x~"
                                << "secret"
                                << "http://x";
    QTest::newRow("six fields") << "alice~Office~Mail~no~uid~secret~"
                                << "secret"
                                << "";
    QTest::newRow("three fields") << "alice~Office~Mail~"
                                  << ""
                                  << "";
}

void tst_EditingOperations::damagedAccountKeepsWhatItHolds()
{
    QFETCH(QString, record);
    EditingFixture f;
    f.write(DataFile::Accounts, f.lines({record}));
    const StoredAccount stored = LoadAccount(*f.session, "Office", "Mail");
    // A short line that holds the key is still found when no whole record exists.
    QVERIFY(stored.found);
    QCOMPARE(stored.entry.name, QStringLiteral("Mail"));
    QTEST(stored.entry.password, "password");
    QTEST(stored.entry.url, "url");
    QCOMPARE(stored.entry.notes, QString());

    // Saved as shown, the account becomes whole with what it held.
    QVERIFY(ChangeAccount(*f.session, "Office", "Mail", stored.entry).succeeded());
    // The single line is rewritten in place, not duplicated.
    const QStringList after = f.records(DataFile::Accounts);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0], AccountRecord(*f.session, stored.entry));
    // section('~', 0, 5) takes the first six fields, owner through password, which must lead the
    // rewritten record unchanged.
    QVERIFY(after[0].startsWith(record.section(QLatin1Char('~'), 0, 5)));
}

// The category box text follows the tree selection. A category name passes through even if the
// user has no such category, the root heading gives the user's first category in file order, and
// no selection gives empty text.
void tst_EditingOperations::categoryChoice_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    QTest::newRow("a category chosen in the tree") << "Bank"
                                                   << "Bank";
    QTest::newRow("the root chosen: the first own category") << "Password Categories"
                                                             << "Office";
    QTest::newRow("nothing chosen") << ""
                                    << "";
    QTest::newRow("a name the user lacks") << "Typed"
                                           << "Typed";
}

void tst_EditingOperations::categoryChoice()
{
    QFETCH(QString, selected);
    EditingFixture f;
    // Only lines owned exactly by alice count; bob's lines, Alice's line and the damaged line are
    // skipped, leaving Office then Bank in file order.
    f.write(DataFile::Categories,
        f.lines({"bob~Zeta~", "alice~Office~", kDamaged, "Alice~Other~", "alice~Bank~", "bob~Office~"}));
    // The selection is set on the session before loading, since LoadCategoryChoice reads it from
    // there.
    f.session->SelectedCategory = selected;
    const CategoryChoice choice = LoadCategoryChoice(*f.session);
    QCOMPARE(choice.names, (QStringList {"Office", "Bank"}));
    QTEST(choice.text, "text");
}

// Duplicate names are compared after upper-casing, so office, OFFICE and the accented café collide
// with alice's Office and CAFÉ. A trailing space or spaces alone make a new name, another user's
// name is free, and only the empty string counts as blank.
void tst_EditingOperations::addCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("lower case of an existing name") << "office" << kCategoryExists;
    QTest::newRow("upper case of an existing name") << "OFFICE" << kCategoryExists;
    QTest::newRow("the existing name") << "Office" << kCategoryExists;
    QTest::newRow("accented letters compare in upper case")
        << QString::fromUtf8("caf\xC3\xA9") << kCategoryExists;
    QTest::newRow("trailing space makes a new name") << "Office " << kCategoryAdded;
    QTest::newRow("another user's name") << "Travel" << kCategoryAdded;
    QTest::newRow("blank") << "" << kBlankCategoryName;
    QTest::newRow("spaces are a name") << "   " << kCategoryAdded;
}

void tst_EditingOperations::addCategory()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    EditingFixture f;
    const QByteArray before
        = f.lines({"bob~Travel~", "alice~Office~", kDamaged, QString::fromUtf8("alice~CAF\xC3\x89~")});
    f.write(DataFile::Categories, before);

    const Outcome outcome = AddCategory(*f.session, name);
    QCOMPARE(outcome.message, (Message {"Category", message}));
    if (message == kCategoryAdded) {
        QVERIFY(outcome.succeeded());
        // A new category is appended as alice~name~ after the existing bytes, which stay
        // untouched.
        QCOMPARE(f.bytes(DataFile::Categories), before + f.lines({"alice~" + name + "~"}));
    } else {
        QVERIFY(!outcome.succeeded());
        // Every refusal focuses the category name box and leaves the file as it was.
        QCOMPARE(outcome.focus, QStringLiteral("CategoryNameText"));
        QCOMPARE(f.bytes(DataFile::Categories), before);
    }
}

// Deleting Office removes alice's category lines whose second field is exactly Office, with or
// without extra fields, and alice's accounts under Office whose line reaches the name. Lines with
// other owners or other case, such as alice~office~ and bob's, stay.
void tst_EditingOperations::deleteCategory()
{
    EditingFixture f;
    // Categories are read to their second field, accounts to their third: shorter lines stay.
    const QStringList categories {"alice~Office~", "bob~Office~", "alice~office~", kDamaged, "alice~Office~",
        "alice~Bank~", "alice~Office", "alice~Office~extra~"};
    const QStringList accounts {account("alice", "Office", "Mail"), account("bob", "Office", "Mail"),
        account("alice", "office", "Mail"), kDamaged, account("alice", "Bank", "Main"),
        account("alice", "Office", "Other"), "alice~Office~", "alice~Office~short~"};
    const QByteArray categoriesBefore = f.lines(categories);
    const QByteArray accountsBefore = f.lines(accounts);
    f.write(DataFile::Categories, categoriesBefore);
    f.write(DataFile::Accounts, accountsBefore);

    QVERIFY(DeleteCategory(*f.session, "Office").succeeded());
    QCOMPARE(f.bytes(DataFile::Categories),
        f.lines({"bob~Office~", "alice~office~", kDamaged, "alice~Bank~", "alice~Office"}));
    QCOMPARE(f.bytes(DataFile::Accounts),
        f.lines({accounts[1], accounts[2], kDamaged, accounts[4], "alice~Office~"}));
    // Both files are rewritten, and each companion keeps its full prior content.
    QCOMPARE(f.companionBytes(DataFile::Categories), categoriesBefore);
    QCOMPARE(f.companionBytes(DataFile::Accounts), accountsBefore);

    // Accounts filed under a typed name go although no category record has it.
    f.write(DataFile::Accounts, f.lines({account("alice", "Typed", "A"), account("alice", "Bank", "Main")}));
    QVERIFY(DeleteCategory(*f.session, "Typed").succeeded());
    QCOMPARE(f.records(DataFile::Accounts), QStringList {account("alice", "Bank", "Main")});

    // The root heading is not a category, so deleting it is refused with the prompt to select one.
    const Outcome root = DeleteCategory(*f.session, kRootCategory);
    QVERIFY(!root.succeeded());
    QCOMPARE(root.message, SelectCategoryMessage());
}

// A directory at the accounts companion name makes the accounts rewrite fail. The categories file
// must then still hold its original bytes, so neither file is left partly deleted.
void tst_EditingOperations::deleteCategoryIsAllOrNothing()
{
    EditingFixture f;
    const QByteArray categories = f.lines({"alice~Office~"});
    const QByteArray accounts = f.lines({account("alice", "Office", "Mail")});
    f.write(DataFile::Categories, categories);
    f.write(DataFile::Accounts, accounts);
    QVERIFY(
        QDir(f.dir.path()).mkdir(CompanionName(DataFile::Accounts))); // the second file cannot be rewritten

    const Outcome outcome = DeleteCategory(*f.session, "Office");
    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, QStringLiteral("Delete Category"));
    QVERIFY(!outcome.message.text.isEmpty());
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
}

// Both of alice's Office/Mail records go. The Home one, bob's, the damaged line and the lower-case
// mail stay, in their original order.
void tst_EditingOperations::deleteAccount()
{
    EditingFixture f;
    const QStringList accounts {account("alice", "Office", "Mail", "1"), account("alice", "Home", "Mail"),
        account("bob", "Office", "Mail"), kDamaged, account("alice", "Office", "Mail", "2"),
        account("alice", "Office", "mail")};
    const QByteArray before = f.lines(accounts);
    f.write(DataFile::Accounts, before);

    QVERIFY(DeleteAccount(*f.session, "Office", "Mail").succeeded());
    QCOMPARE(f.bytes(DataFile::Accounts), f.lines({accounts[1], accounts[2], kDamaged, accounts[5]}));
    QCOMPARE(f.companionBytes(DataFile::Accounts), before);
}

// Each row puts a directory where the operation has to write: the data file itself for an append,
// the companion for a rewrite. Every failure must carry a Warning icon and the operation's own
// title.
void tst_EditingOperations::failedWritesAreReported_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("blocked"); // a directory stands where this file must be written
    QTest::addColumn<QString>("title");
    QTest::newRow("add account") << "add" << FileName(DataFile::Accounts) << "Account";
    QTest::newRow("change account") << "change" << CompanionName(DataFile::Accounts) << "Account";
    QTest::newRow("add category") << "category" << FileName(DataFile::Categories) << "Category";
    QTest::newRow("delete category") << "deleteCategory" << CompanionName(DataFile::Categories)
                                     << "Delete Category";
    QTest::newRow("delete account") << "deleteAccount" << CompanionName(DataFile::Accounts)
                                    << "Delete Account";
}

void tst_EditingOperations::failedWritesAreReported()
{
    QFETCH(QString, operation);
    QFETCH(QString, blocked);
    EditingFixture f;
    const QByteArray accounts = f.lines({account("alice", "Office", "Mail")});
    // When the accounts file itself is blocked it cannot be written first, so that row starts
    // without it.
    if (blocked != FileName(DataFile::Accounts))
        f.write(DataFile::Accounts, accounts);
    QVERIFY(QDir(f.dir.path()).mkdir(blocked));

    Outcome outcome;
    if (operation == u"add")
        outcome = AddAccount(*f.session, entry("Office", "New"));
    else if (operation == u"change")
        outcome = ChangeAccount(*f.session, "Office", "Mail", entry("Office", "Mail"));
    else if (operation == u"category")
        outcome = AddCategory(*f.session, "Travel");
    else if (operation == u"deleteCategory")
        outcome = DeleteCategory(*f.session, "Office");
    else
        outcome = DeleteAccount(*f.session, "Office", "Mail");
    QVERIFY(!outcome.succeeded());
    QTEST(outcome.message.title, "title");
    QCOMPARE(outcome.message.icon, MessageIcon::Warning);
    QVERIFY(!outcome.message.text.isEmpty());
    // Except where the directory replaces it, the accounts file keeps its bytes after the failed
    // call.
    if (blocked != FileName(DataFile::Accounts))
        QCOMPARE(f.bytes(DataFile::Accounts), accounts);
}

// Dialog texts are compared exactly, including their trailing spaces. Both deletion questions must
// default to Yes.
void tst_EditingOperations::confirmationTexts()
{
    const Question category = DeleteCategoryQuestion("Bank Accounts");
    QCOMPARE(category.title, QStringLiteral("Delete Category"));
    QCOMPARE(category.text,
        QStringLiteral("Are you sure you want to delete Category - Bank Accounts   ?\n"
                       "Deleting category will delete all accounts under this category and "
                       "cannot be recovered     "));
    QCOMPARE(category.buttons, Buttons::YesNo);
    QCOMPARE(category.defaultAnswer, Answer::Yes);

    const Question account = DeleteAccountQuestion("Mail");
    QCOMPARE(account.title, QStringLiteral("Delete Account"));
    QCOMPARE(account.text,
        QStringLiteral("Are you sure you want to Delete Account - Mail   ?\n"
                       "Once deleted this account cannot be recovered                 "));
    QCOMPARE(account.defaultAnswer, Answer::Yes);

    QCOMPARE(SelectCategoryMessage(),
        (Message {"",
            "Please select one of the Categories listed under Password Categories Heading!!!!!         "}));
    QCOMPARE(SelectAccountMessage(), (Message {"", "Please select the Account to be deleted!!!      "}));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(tst_EditingOperations)
#include "tst_editing_operations.moc"
