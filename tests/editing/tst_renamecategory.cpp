/*
 * Checks RenameCategory against a vault written into an EditingFixture. It covers which new names
 * are refused and with what title, message and focus, which are accepted, and how the category and
 * account files are rewritten. An accepted rename changes only the category field of alice's
 * records whose category matches exactly, and keeps every other line byte for byte. The companion
 * of each file keeps the bytes from before the rename. A refusal, an overlong result or a failing
 * file replacement leaves every file in the directory as it was, which each case proves by
 * comparing directory snapshots.
 */
#include "EditingFixture.h"

#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "store/Records.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTest>

namespace {

// Builds an eleven-field account record with owner, category and name first and notes last; the
// other fields are fixed, so equal arguments give equal lines.
QString account(const QString& owner, const QString& category, const QString& name,
    const QString& notes = QStringLiteral("notes"))
{
    return JoinFields({owner, category, name, QStringLiteral("n"), QStringLiteral("uid"),
        QStringLiteral("pw"), QStringLiteral("1/2/2020"), QStringLiteral("3/4/2030"),
        QStringLiteral("5/6/2021"), QStringLiteral("url"), notes});
}

// Maps every file name in the directory, hidden ones included, to its bytes, so comparing two
// snapshots catches any file written, added or removed.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        files.insert(info.fileName(), EditingFixture::readBytes(info.filePath()));
    return files;
}

const QString kTilde = QStringLiteral(
    "The category name cannot contain the character \"~\", which the program uses to separate stored fields. "
    "Please remove it.");

} // namespace

class tst_RenameCategory : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void rewritesOnlyTheCategoryField();
    void joinsTheAccountsAlreadyUnderTheNewName();
    void failingWriteLeavesTheFiles_data();
    void failingWriteLeavesTheFiles();
};

void tst_RenameCategory::checks_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // empty: renamed
    QTest::addColumn<QString>("focus");
    // alice's category names after the call, in file order; each row expects "Bank", her second,
    // to be the one that changes.
    QTest::addColumn<QStringList>("categories"); // alice's afterwards, in file order

    // bob's Travel sits among alice's lines in the file and must never appear in these lists.
    const QStringList before {"Office", "Bank", "Home"};
    QTest::newRow("blank") << "Bank"
                           << ""
                           << "Category" << kBlankCategoryName << "CategoryNameText" << before;
    // OFFICE clashes with alice's Office although the letters differ, so the existing-name check
    // ignores case.
    QTest::newRow("a name the user has, in other letters")
        << "Bank"
        << "OFFICE"
        << "Category" << kCategoryExists << "CategoryNameText" << before;
    QTest::newRow("a tilde") << "Bank"
                             << "Bank~2"
                             << "Category" << kTilde << "CategoryNameText" << before;
    QTest::newRow("a character outside Windows-1252") << "Bank" << QStringLiteral("Bank \u0100") << "Category"
                                                      << "The category name contains a character that cannot "
                                                         "be stored (\"Ā\", U+0100). Please use only Western "
                                                         "European (Windows-1252) characters."
                                                      << "CategoryNameText" << before;
    // The root cannot be renamed; this refusal carries no title and no focus.
    QTest::newRow("the root") << kRootCategory << "Roots"
                              << "" << SelectCategoryMessage().text << "" << before;
    QTest::newRow("a category that is gone") << "Gone"
                                             << "Here"
                                             << "Category"
                                             << "The category \"Gone\" was not found, so nothing was "
                                                "changed. It may have been deleted since the tree "
                                                "was filled."
                                             << "CategoryNameText" << before;
    // A change of case alone is accepted, even though the existing-name check ignores case.
    QTest::newRow("letter case alone") << "Bank"
                                       << "BANK"
                                       << ""
                                       << ""
                                       << "" << QStringList {"Office", "BANK", "Home"};
    // Names are compared without trimming, so "Office " with a trailing space does not clash with
    // Office.
    QTest::newRow("a trailing space makes a new name") << "Bank"
                                                       << "Office "
                                                       << ""
                                                       << ""
                                                       << "" << QStringList {"Office", "Office ", "Home"};
    // Only alice's own categories count for a clash, so bob's Travel does not block her.
    QTest::newRow("a name only another user has") << "Bank"
                                                  << "Travel"
                                                  << ""
                                                  << ""
                                                  << "" << QStringList {"Office", "Travel", "Home"};
    // The euro sign lies in Windows-1252 but outside Latin-1, and is accepted.
    QTest::newRow("Windows-1252 beyond Latin-1")
        << "Bank" << QStringLiteral("Bank \u20ac") << ""
        << ""
        << "" << QStringList {"Office", QStringLiteral("Bank \u20ac"), "Home"};
}

void tst_RenameCategory::checks()
{
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    QFETCH(QString, message);
    QFETCH(QStringList, categories);
    EditingFixture f;
    // bob's line between alice's checks that only her lines are read and that file order survives.
    f.write(DataFile::Categories, f.lines({"alice~Office~", "bob~Travel~", "alice~Bank~", "alice~Home~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Bank", "Main")}));
    // Taken before the call, so that a refusal can be shown to have written nothing.
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());

    const Outcome outcome = RenameCategory(*f.session, oldName, newName);
    QStringList mine;
    // Reads back alice's category names in file order, taking the second field of each line.
    for (const QString& record : f.records(DataFile::Categories)) {
        if (record.startsWith(u"alice~"))
            mine << SplitFields(record, 2).at(1).toString();
    }
    QCOMPARE(mine, categories);
    if (message.isEmpty()) {
        QVERIFY(outcome.succeeded());
        QVERIFY(outcome.message.isEmpty());
        // The renamed category is alice's second in every row, so categories[1] is the name her
        // account must now carry.
        QCOMPARE(f.records(DataFile::Accounts), QStringList {account("alice", categories[1], "Main")});
        return;
    }
    QVERIFY(!outcome.succeeded());
    QTEST(outcome.message.title, "title");
    QCOMPARE(outcome.message.text, message);
    QTEST(outcome.focus, "focus");
    QCOMPARE(snapshot(f.dir.path()), before);
}

void tst_RenameCategory::rewritesOnlyTheCategoryField()
{
    EditingFixture f;
    // Lines of other users and other categories, damaged ones and one in lower-case hex, stay byte for
    // byte; a category line with a field too many keeps it.
    QByteArray categories = f.lines({"bob~Bank~", "alice~Office~", "alice~Bank~", "garbage", "alice~bank~",
        "alice~Bank~extra~", "alice~Bank"});
    categories += EncryptText(QStringLiteral("bob~Bank~")).toLower() + "\r\n";
    QByteArray accounts = f.lines({account("alice", "Bank", "Main"), account("bob", "Bank", "Main"),
        account("alice", "bank", "Lower"), "alice~Bank~short~", "alice~Bank~",
        account("alice", "Office", "Mail"), account("alice", "Bank", "Notes", "with\nlines and spaces  ")});
    accounts += EncryptText(account("carol", "Bank", "Main")).toLower() + "\r\n";
    f.write(DataFile::Categories, categories);
    f.write(DataFile::Accounts, accounts);

    QVERIFY(RenameCategory(*f.session, "Bank", "Banking").succeeded());

    // Matching of the old name is exact: alice~bank~ stays, and so does the line without a closing
    // separator; the line with an extra field keeps it after the new name.
    QByteArray categoriesAfter = f.lines({"bob~Bank~", "alice~Office~", "alice~Banking~", "garbage",
        "alice~bank~", "alice~Banking~extra~", "alice~Bank"});
    categoriesAfter += EncryptText(QStringLiteral("bob~Bank~")).toLower() + "\r\n";
    // alice~Bank~short~ has a name field and is rewritten, while alice~Bank~ has none and is left
    // alone. Notes with a line break and trailing spaces come through unchanged.
    QByteArray accountsAfter = f.lines({account("alice", "Banking", "Main"), account("bob", "Bank", "Main"),
        account("alice", "bank", "Lower"), "alice~Banking~short~", "alice~Bank~",
        account("alice", "Office", "Mail"),
        account("alice", "Banking", "Notes", "with\nlines and spaces  ")});
    // carol's account is also in Bank but belongs to another user, and its lower-case hex must
    // stay exactly as written.
    accountsAfter += EncryptText(account("carol", "Bank", "Main")).toLower() + "\r\n";
    QCOMPARE(f.bytes(DataFile::Categories), categoriesAfter);
    QCOMPARE(f.bytes(DataFile::Accounts), accountsAfter);
    // The companions of both files hold exactly the bytes from before the rename.
    QCOMPARE(f.companionBytes(DataFile::Categories), categories);
    QCOMPARE(f.companionBytes(DataFile::Accounts), accounts);
    QCOMPARE(CategoryRenamedText("Bank", "Banking"),
        QStringLiteral("Renamed the category \"Bank\" to \"Banking\"."));

    // Kept as it is, the name writes nothing at all.
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());
    QVERIFY(RenameCategory(*f.session, "Banking", "Banking").succeeded());
    QCOMPARE(snapshot(f.dir.path()), before);
}

void tst_RenameCategory::joinsTheAccountsAlreadyUnderTheNewName()
{
    EditingFixture f;
    // Accounts saved under a typed name that has no category record of its own.
    f.write(DataFile::Categories, f.lines({"alice~Bank~"}));
    f.write(DataFile::Accounts,
        f.lines({account("alice", "Savings", "Old"), account("alice", "Bank", "Main"),
            account("alice", "Savings", "Main")}));
    // The Bank account joins the two already under Savings, and the rename does not merge the two
    // identical records this leaves.
    QVERIFY(RenameCategory(*f.session, "Bank", "Savings").succeeded());
    QCOMPARE(f.records(DataFile::Categories), QStringList {"alice~Savings~"});
    QCOMPARE(f.records(DataFile::Accounts),
        (QStringList {account("alice", "Savings", "Old"), account("alice", "Savings", "Main"),
            account("alice", "Savings", "Main")}));

    // An account record that the longer name would push past what a record holds refuses the rename.
    const QString notes(kMaxRecordChars - 200, u'x');
    f.write(DataFile::Accounts, f.lines({account("alice", "Savings", "Big", notes)}));
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());
    const Outcome outcome = RenameCategory(*f.session, "Savings", QString(300, u'S'));
    QVERIFY(!outcome.succeeded());
    QVERIFY2(outcome.message.text.startsWith(u"This entry is too long to be stored")
            && outcome.message.text.endsWith(u"Please shorten the category name."),
        qPrintable(outcome.message.text));
    // The refusal sends focus back to the name box, where the name can be shortened.
    QCOMPARE(outcome.focus, QStringLiteral("CategoryNameText"));
    QCOMPARE(snapshot(f.dir.path()), before);
}

void tst_RenameCategory::failingWriteLeavesTheFiles_data()
{
    QTest::addColumn<QString>("failing");
    // One row per file; in each, replacing that file is made to fail.
    for (const char* name : {"secured_db_new.enc", "secured_db.enc", "categories_new.enc", "categories.enc"})
        QTest::addRow("%s", name) << name;
}

void tst_RenameCategory::failingWriteLeavesTheFiles()
{
    QFETCH(QString, failing);
    EditingFixture f;
    // Both users have a Bank, so the rename has lines to change in both files.
    f.write(DataFile::Categories, f.lines({"bob~Bank~", "alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Bank", "Main"), account("bob", "Bank", "Main")}));
    // A users file is written too, so the snapshot shows that it stays untouched as well.
    f.write(DataFile::Users, f.lines({"alice~pw~"}));
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());

    // Refuses the replacement of only the file named in the row and allows every other.
    f.session->store().setReplaceCheck([&](const QString& path) { return !path.endsWith(u'/' + failing); });
    const Outcome outcome = RenameCategory(*f.session, "Bank", "Banking");
    QVERIFY(!outcome.succeeded());
    // filesChanged false claims the directory is as before, which the snapshot comparison then
    // proves.
    QVERIFY(!outcome.filesChanged);
    QCOMPARE(outcome.message.title, QStringLiteral("Category"));
    QCOMPARE(outcome.message.icon, MessageIcon::Warning);
    QVERIFY2(outcome.message.text.contains(failing) && outcome.message.text.contains(u"Nothing was changed"),
        qPrintable(outcome.message.text));
    QCOMPARE(snapshot(f.dir.path()), before);
}

// Runs with a non-GUI application object, since no widgets are involved.
QTEST_GUILESS_MAIN(tst_RenameCategory)
#include "tst_renamecategory.moc"
