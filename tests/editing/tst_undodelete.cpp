/*
 * Checks UndoDelete, which takes the newest entry from a DeleteHistory and puts back the lines
 * that entry's delete removed. Each case builds the same vault and deletes through deleteInto,
 * which records in the history what DeleteCategory or DeleteAccount removed. Then it undoes. The
 * byte comparisons show that removed lines are appended at the ends of the files exactly as they
 * were stored. A refused or failed undo keeps its history entry and, unless its outcome reports
 * changed files, leaves the directory as before.
 */
#include "EditingFixture.h"

#include "editing/DeleteOperations.h"
#include "editing/UndoDelete.h"
#include "store/Records.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTest>

namespace {

// Builds an eleven-field account record; the ninth field, last updated, can be set so that two
// records with the same owner, category and name still differ.
QString account(const QString& owner, const QString& category, const QString& name,
    const QString& lastUpdated = QStringLiteral("1/1/2020"))
{
    return JoinFields({owner, category, name, QStringLiteral("n"), QStringLiteral("uid"),
        QStringLiteral("pw"), QStringLiteral("1/2/2020"), QStringLiteral("3/4/2030"), lastUpdated,
        QStringLiteral("url"), QStringLiteral("notes")});
}

// Splits file bytes into lines without their CR LF, and a trailing newline yields no empty last
// line.
QList<QByteArray> fileLines(const QByteArray& content)
{
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray& line : out)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return out;
}

// The inverse of fileLines for files whose every line ends in CR LF.
QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

// The lines of before that are missing from after, in order (after keeps the order of what it kept).
QList<QByteArray> removedLines(const QByteArray& before, const QByteArray& after)
{
    // Walks before once, matching each line against the next unmatched kept line. For example,
    // before A B C D and after A C give B and D. Equal lines match the earliest one first.
    const QList<QByteArray> kept = fileLines(after);
    QList<QByteArray> removed;
    qsizetype k = 0;
    for (const QByteArray& line : fileLines(before)) {
        if (k < kept.size() && kept[k] == line)
            ++k;
        else
            removed << line;
    }
    return removed;
}

QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        files.insert(info.fileName(), EditingFixture::readBytes(info.filePath()));
    return files;
}

// A vault of alice's and bob's records, among them lines that no screen shows: an account too short to
// list, a category line with a field too many, and a line stored in lower-case hex, which a reader
// accepts and a fresh encipherment would not give back.
void makeVault(EditingFixture& f)
{
    QByteArray categories
        = f.lines({"bob~Bank~", "alice~Office~", "alice~Bank~", "alice~Home~", "alice~Bank~extra~"});
    QByteArray accounts = f.lines({account("alice", "Bank", "Main"), account("bob", "Bank", "Main"),
        account("alice", "Office", "Mail"), "alice~Bank~short~", account("alice", "Home", "Mail"),
        account("alice", "Office", "Mail", "7/7/2021")});
    // Lower-cased after enciphering, so these two are the lower-case hex lines described above.
    accounts += EncryptText(account("alice", "Bank", "Savings")).toLower() + "\r\n";
    categories += EncryptText(QStringLiteral("alice~Travel~")).toLower() + "\r\n";
    f.write(DataFile::Categories, categories);
    f.write(DataFile::Accounts, accounts);
}

// Deletes a category when name is empty and an account otherwise, then pushes what was removed
// onto the history under the signed-in user's id.
void deleteInto(EditingFixture& f, DeleteHistory& history, const QString& category, const QString& name)
{
    const QString& owner = f.session->SignedInUser.id;
    if (name.isEmpty()) {
        DeleteOutcome outcome = DeleteCategory(*f.session, category);
        QVERIFY(outcome.succeeded());
        history.pushCategory(owner, category, std::move(outcome.removed));
    } else {
        DeleteOutcome outcome = DeleteAccount(*f.session, category, name);
        QVERIFY(outcome.succeeded());
        history.pushAccount(owner, category, name, std::move(outcome.removed));
    }
}

} // namespace

class tst_UndoDelete : public QObject
{
    Q_OBJECT
private slots:
    void putsBackWhatTheDeleteRemoved_data();
    void putsBackWhatTheDeleteRemoved();
    void repeatedUndoGoesFurtherBack();
    void refusedWhenTheNameWasTakenAgain_data();
    void refusedWhenTheNameWasTakenAgain();
    void failingWriteChangesNothing_data();
    void failingWriteChangesNothing();
};

void tst_UndoDelete::putsBackWhatTheDeleteRemoved_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("account"); // empty: Delete Category
    QTest::addColumn<int>("categoryLines");
    QTest::addColumn<int>("accountLines");
    QTest::addColumn<QString>("status");
    // Office holds two Mail records that differ only in last-updated date, and both go.
    QTest::newRow("account, both records of the key") << "Office"
                                                      << "Mail" << 0 << 2 << "Put back the account \"Mail\".";
    // Bank takes alice~Bank~ and alice~Bank~extra~ from the categories, and Main, the short line
    // and the lower-case Savings line from the accounts; the short line counts as one of the 3
    // accounts.
    QTest::newRow("category with its accounts, short and lower-case lines too")
        << "Bank"
        << "" << 2 << 3 << "Put back the category \"Bank\" and 3 accounts.";
    // One account gives the singular in the status text.
    QTest::newRow("category with one account")
        << "Home"
        << "" << 1 << 1 << "Put back the category \"Home\" and 1 account.";
    // Travel's only line is in lower-case hex, and the undo must put back those very bytes.
    QTest::newRow("category without accounts, stored in lower-case hex")
        << "Travel"
        << "" << 1 << 0 << "Put back the category \"Travel\".";
}

void tst_UndoDelete::putsBackWhatTheDeleteRemoved()
{
    QFETCH(QString, category);
    QFETCH(QString, account);
    QFETCH(int, categoryLines);
    QFETCH(int, accountLines);
    EditingFixture f;
    makeVault(f);
    const QByteArray categoriesBefore = f.bytes(DataFile::Categories);
    const QByteArray accountsBefore = f.bytes(DataFile::Accounts);

    DeleteHistory history;
    deleteInto(f, history, category, account);
    const QByteArray categoriesDeleted = f.bytes(DataFile::Categories);
    const QByteArray accountsDeleted = f.bytes(DataFile::Accounts);
    // Works out from the bytes what the delete actually took, to compare the undo against.
    const QList<QByteArray> categoriesRemoved = removedLines(categoriesBefore, categoriesDeleted);
    const QList<QByteArray> accountsRemoved = removedLines(accountsBefore, accountsDeleted);
    QCOMPARE(categoriesRemoved.size(), categoryLines);
    QCOMPARE(accountsRemoved.size(), accountLines);
    QCOMPARE(history.size(), 1);

    const UndoOutcome undone = UndoDelete(*f.session, history);
    QVERIFY(undone.succeeded());
    QVERIFY(undone.message.isEmpty());
    QTEST(undone.status, "status");
    QCOMPARE(undone.category, category);
    QCOMPARE(undone.account, account);
    // The kind follows the row: an empty account column means a category was deleted.
    QCOMPARE(undone.kind, account.isEmpty() ? DeletedItem::Category : DeletedItem::Account);
    QVERIFY(history.isEmpty());

    // The removed lines come back at the end, byte for byte as they stood, in their order.
    QCOMPARE(f.bytes(DataFile::Categories), categoriesDeleted + joinLines(categoriesRemoved));
    QCOMPARE(f.bytes(DataFile::Accounts), accountsDeleted + joinLines(accountsRemoved));
}

void tst_UndoDelete::repeatedUndoGoesFurtherBack()
{
    EditingFixture f;
    makeVault(f);
    DeleteHistory history;
    // Three deletes: two Office Mail records, then the Bank category with three accounts, then
    // Home's Mail.
    deleteInto(f, history, "Office", "Mail");
    deleteInto(f, history, "Bank", "");
    deleteInto(f, history, "Home", "Mail");
    // A delete that found nothing leaves nothing to put back, and is not remembered.
    deleteInto(f, history, "Home", "Nothing");
    QCOMPARE(history.size(), 3);

    QStringList statuses;
    // Undo takes the newest entry first, so the order is Home's Mail, Bank, then Office's Mail.
    // The fourth call finds nothing and fails without a message.
    for (int i = 0; i < 4; ++i) {
        const UndoOutcome undone = UndoDelete(*f.session, history);
        QCOMPARE(undone.succeeded(), i < 3);
        QVERIFY(undone.message.isEmpty());
        statuses << undone.status;
    }
    QCOMPARE(statuses,
        (QStringList {"Put back the account \"Mail\".", "Put back the category \"Bank\" and 3 accounts.",
            "Put back the account \"Mail\".", NothingToUndoText()}));
    // Only bob's line survived the deletes, and each undo appended its lines after it, in the
    // order the undos ran.
    QCOMPARE(f.records(DataFile::Accounts),
        (QStringList {account("bob", "Bank", "Main"), account("alice", "Home", "Mail"),
            account("alice", "Bank", "Main"), "alice~Bank~short~", account("alice", "Bank", "Savings"),
            account("alice", "Office", "Mail"), account("alice", "Office", "Mail", "7/7/2021")}));

    // Deletes of another user are never undone for this one.
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    // Built by hand, this entry is owned by bob rather than the signed-in user, and it sits on top
    // of the history.
    RemovedLines bobs;
    bobs.accountLines << EncryptText(account("bob", "Bank", "Other"));
    bobs.accountNames << "Other";
    history.pushAccount("bob", "Bank", "Other", bobs);
    const UndoOutcome other = UndoDelete(*f.session, history);
    QVERIFY(!other.succeeded());
    QCOMPARE(other.status, NothingToUndoText());
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
}

void tst_UndoDelete::refusedWhenTheNameWasTakenAgain_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("account"); // deleted; empty: Delete Category
    QTest::addColumn<QString>("file"); // where the newcomer is appended
    QTest::addColumn<QString>("newcomer");
    QTest::addColumn<QString>("refusal"); // empty: the undo goes ahead

    // Adding back the deleted account's owner, category and name blocks the undo.
    QTest::newRow("account added again") << "Office"
                                         << "Mail"
                                         << "accounts" << account("alice", "Office", "Mail")
                                         << "The account \"Mail\" in the category \"Office\" cannot be put "
                                            "back: an account of that name has been added since. Rename or "
                                            "delete it, then undo again.";
    QTest::newRow("category added again")
        << "Bank"
        << ""
        << "categories"
        << "alice~Bank~"
        << "The category \"Bank\" cannot be put back: the category \"Bank\" "
           "has been added since. Rename or delete it, then undo again.";
    // The category clash ignores case, and the message names the category as it was found.
    QTest::newRow("category added again in other letter case")
        << "Bank"
        << ""
        << "categories"
        << "alice~BANK~"
        << "The category \"Bank\" cannot be put back: the category \"BANK\" has been added since. Rename or "
           "delete it, then undo again.";
    // A category undo is also refused when any of the accounts it removed has come back.
    QTest::newRow("an account of the category added again")
        << "Bank"
        << ""
        << "accounts" << account("alice", "Bank", "Savings")
        << "The category \"Bank\" cannot be put back: its account \"Savings\" has been added again since. "
           "Rename or delete that account, then undo again.";
    // These four rows share no owner, category and name with what was deleted, so the undo goes
    // ahead.
    QTest::newRow("another account in the category")
        << "Office"
        << "Mail"
        << "accounts" << account("alice", "Office", "Post") << "";
    QTest::newRow("the name in another category") << "Office"
                                                  << "Mail"
                                                  << "accounts" << account("alice", "Home", "Post") << "";
    QTest::newRow("another user's account of the name")
        << "Office"
        << "Mail"
        << "accounts" << account("bob", "Office", "Mail") << "";
    QTest::newRow("another user's category of the name") << "Bank"
                                                         << ""
                                                         << "categories"
                                                         << "carol~Bank~"
                                                         << "";
}

void tst_UndoDelete::refusedWhenTheNameWasTakenAgain()
{
    QFETCH(QString, category);
    QFETCH(QString, account);
    QFETCH(QString, file);
    QFETCH(QString, newcomer);
    QFETCH(QString, refusal);
    EditingFixture f;
    makeVault(f);
    DeleteHistory history;
    deleteInto(f, history, category, account);
    // The newcomer lands after the delete and before the undo.
    const DataFile target = file == u"accounts" ? DataFile::Accounts : DataFile::Categories;
    QVERIFY(f.store().AppendRecord(target, newcomer).ok());
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());

    const UndoOutcome undone = UndoDelete(*f.session, history);
    if (refusal.isEmpty()) {
        QVERIFY(undone.succeeded());
        QVERIFY(history.isEmpty());
        return;
    }
    QVERIFY(!undone.succeeded());
    // A refusal comes as a message titled Undo Delete, with no status line.
    QCOMPARE(undone.message, (Message {"Undo Delete", refusal}));
    QVERIFY(undone.status.isEmpty());
    QCOMPARE(snapshot(f.dir.path()), before);
    QCOMPARE(history.size(), 1); // kept, for a second try once the newcomer is gone

    // Once the newcomer has gone, the same undo goes ahead.
    QVERIFY(f.store()
                .RewriteDataFile(target,
                    [&](const Record& r) {
                        // Drops only the newcomer; the deleted line it clashed with is no longer
                        // in the file, so no other record shares its text.
                        return r.text == newcomer ? RewriteAction::drop() : RewriteAction::keep();
                    })
                .ok());
    QVERIFY(UndoDelete(*f.session, history).succeeded());
    QVERIFY(history.isEmpty());
}

void tst_UndoDelete::failingWriteChangesNothing_data()
{
    QTest::addColumn<QString>("failing");
    // Each file fails in two variants: on its own, or with every replacement after it failing as
    // well.
    QTest::addColumn<bool>("putBackFails");
    for (const char* name :
        {"secured_db_new.enc", "secured_db.enc", "categories_new.enc", "categories.enc"}) {
        QTest::addRow("%s", name) << name << false;
        QTest::addRow("%s, putting back fails too", name) << name << true;
    }
}

void tst_UndoDelete::failingWriteChangesNothing()
{
    QFETCH(QString, failing);
    QFETCH(bool, putBackFails);
    EditingFixture f;
    makeVault(f);
    DeleteHistory history;
    deleteInto(f, history, "Bank", "");
    const QMap<QString, QByteArray> before = snapshot(f.dir.path());

    bool failed = false;
    // failed latches once the named file is reached. From then on that file always fails, and with
    // putBackFails every later replacement fails too.
    f.session->store().setReplaceCheck([&](const QString& path) {
        failed = failed || path.endsWith(u'/' + failing);
        return !(failed && (putBackFails || path.endsWith(u'/' + failing)));
    });
    const UndoOutcome undone = UndoDelete(*f.session, history);
    QVERIFY(!undone.succeeded());
    QCOMPARE(undone.message.title, QStringLiteral("Undo Delete"));
    QCOMPARE(undone.message.icon, MessageIcon::Warning);
    QVERIFY2(undone.message.text.contains(failing), qPrintable(undone.message.text));
    QVERIFY(undone.status.isEmpty());
    // The entry stays in the history whether or not files changed.
    QCOMPARE(history.size(), 1);
    // A failure that changed nothing must say so and leave the directory as before; files can only
    // have changed when the later replacements failed too.
    if (!undone.filesChanged) {
        QCOMPARE(snapshot(f.dir.path()), before);
        QVERIFY(undone.message.text.contains(u"Nothing was changed"));
    } else {
        QVERIFY(putBackFails);
    }

    // With the files writable again the undo goes ahead, unless half of it is already back.
    f.session->store().setReplaceCheck({});
    if (!undone.filesChanged)
        QVERIFY(UndoDelete(*f.session, history).succeeded());
}

// A non-GUI application object is enough here.
QTEST_GUILESS_MAIN(tst_UndoDelete)
#include "tst_undodelete.moc"
