/*
 * Tests the password health report that CheckPasswordHealth builds from a DataStore in a temporary
 * folder, for one user as of a fixed day. record() turns short specs into account records, and
 * texts() flattens each report row into "category/name: problems", so whole reports compare as
 * string lists. Expiry wording is checked through ExpiryProblem and ExpiryCounts, and the sign-in
 * notice through ExpiryNotice, which is built from those counts. The last tests run the check on a
 * thread of its own with a HealthProgress that counts ratings and can cancel, and against a store
 * that cannot be read.
 */
#include "reports/PasswordHealth.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Every expiry word is counted in days from this date.
const QDate kToday(2024, 6, 15);
// Owner of every record whose spec names no other.
const QString kUser = QStringLiteral("alice");

// "name|password|expiry", optionally "owner:" first and "|category" last (default "Web").
QString record(const QString& spec)
{
    QString owner = kUser;
    QString rest = spec;
    // A colon counts as the owner mark only before the first '|', so one inside a password stays
    // put: "x:b|pw|d" has the colon at 1 and the '|' at 3, giving owner "x" and rest "b|pw|d";
    // with no '|' at all, indexOf gives -1 and no owner is taken.
    if (const qsizetype colon = spec.indexOf(u':'); colon >= 0 && colon < spec.indexOf(u'|')) {
        owner = spec.left(colon);
        rest = spec.mid(colon + 1);
    }
    // Missing parts come back empty from value(), so "a||d" gives an empty password, and a fourth
    // part replaces the "Web" category.
    const QStringList parts = rest.split(u'|');
    const QString category = parts.value(3, QStringLiteral("Web"));
    // The password goes in field 5 and the expiry in field 7, counting from 0; the other fields
    // are fixed.
    return JoinFields({owner, category, parts.value(0), QString(), QStringLiteral("uid"), parts.value(1),
        QStringLiteral("1/1/2024"), parts.value(2), QStringLiteral("1/1/2024"), QString(), QString()});
}

// "category/name: problems" for each row, in order.
QStringList texts(const QList<HealthRow>& rows)
{
    QStringList out;
    for (const HealthRow& row : rows)
        out.append(row.category + u'/' + row.name + QStringLiteral(": ") + row.problems);
    return out;
}

} // namespace

class tst_PasswordHealth : public QObject
{
    Q_OBJECT
private slots:
    void problems_data();
    void problems();
    void expiryWords_data();
    void expiryWords();
    void notice_data();
    void notice();
    void manyAccountsOnEveryCore();
    void cancelStopsWithoutRows();
    void unreadableFileIsReported();
};

// Within a row the password's own problem comes first (it is what the user fixes by changing it), then
// the reuse, then the date; expiry says nothing of the password and comes last.
void tst_PasswordHealth::problems_data()
{
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QStringList>("rows");
    // Far enough ahead that no expiry word shows.
    const QString later = QStringLiteral("12/31/2030");
    // Carries its own trailing '|', so "a|" + strong + date makes a full "name|password|expiry"
    // spec.
    const QString strong = QStringLiteral("k9#Lm2|");
    QTest::newRow("strong, far from expiry: no row") << QStringList {"a|k9#Lm2|" + later} << QStringList {};
    QTest::newRow("no accounts") << QStringList {} << QStringList {};
    // Each password alone, with a far expiry, shows only the grade its rating gives it.
    QTest::newRow("very weak") << QStringList {"a|password|" + later} << QStringList {"Web/a: Very weak"};
    QTest::newRow("weak") << QStringList {"a|qwertyuiop|" + later} << QStringList {"Web/a: Weak"};
    QTest::newRow("fair") << QStringList {"a|blue$Tiger|" + later} << QStringList {"Web/a: Fair"};
    QTest::newRow("strong is no problem") << QStringList {"a|Xq7!pz|" + later} << QStringList {};
    // An empty password is reported as empty only, and is not graded too.
    QTest::newRow("empty, not also very weak")
        << QStringList {"a||" + later} << QStringList {"Web/a: Empty password"};
    // Empty passwords shared by two accounts are not counted as reuse.
    QTest::newRow("empty passwords are not reused") << QStringList {
        "a||" + later, "b||" + later} << QStringList {"Web/a: Empty password", "Web/b: Empty password"};
    // Reuse is counted across categories: the third account sits in "Bank", and all three show the
    // count 3.
    QTest::newRow("reused, every one listed")
        << QStringList {"a|" + strong + later, "b|" + strong + later, "c|" + strong + later + "|Bank"}
        << QStringList {
               "Web/a: Used by 3 accounts", "Web/b: Used by 3 accounts", "Bank/c: Used by 3 accounts"};
    // Passwords compare with letter case, so these two are distinct and neither is reused.
    QTest::newRow("letter case makes another password")
        << QStringList {"a|k9#Lm2|" + later, "b|K9#lM2|" + later} << QStringList {};
    // Another owner's accounts do not count toward reuse, and even that owner's expired, very weak
    // account gets no row.
    QTest::newRow("another user's accounts neither count nor show") << QStringList {"a|" + strong + later,
        "bob:b|" + strong + later, "bob:c|password|1/1/2020"} << QStringList {};
    // Any date before today is Expired, today is "Expires today", 1 to 14 days ahead gives
    // "Expires in N day(s)", and 15 days or more gives nothing.
    QTest::newRow("expired yesterday")
        << QStringList {"a|" + strong + "6/14/2024"} << QStringList {"Web/a: Expired"};
    QTest::newRow("expired years ago")
        << QStringList {"a|" + strong + "1/1/2020"} << QStringList {"Web/a: Expired"};
    QTest::newRow("expires today") << QStringList {"a|" + strong + "6/15/2024"}
                                   << QStringList {"Web/a: Expires today"};
    QTest::newRow("expires tomorrow")
        << QStringList {"a|" + strong + "6/16/2024"} << QStringList {"Web/a: Expires in 1 day"};
    QTest::newRow("expires in 2 days")
        << QStringList {"a|" + strong + "6/17/2024"} << QStringList {"Web/a: Expires in 2 days"};
    // Today plus 14 days is the last date that still counts as expiring.
    QTest::newRow("expires in 14 days")
        << QStringList {"a|" + strong + "6/29/2024"} << QStringList {"Web/a: Expires in 14 days"};
    QTest::newRow("15 days is no problem yet") << QStringList {"a|" + strong + "6/30/2024"} << QStringList {};
    QTest::newRow("across the year end") << QStringList {"a|" + strong + "1/1/2025"} << QStringList {};
    // An expiry that cannot be read as a date gives no problem.
    QTest::newRow("unreadable expiry is no problem")
        << QStringList {"a|" + strong + "someday"} << QStringList {};
    // a and c share their password, so each shows the reuse count 2; b is strong and unique and
    // gets no row; c expires 5 days after today.
    QTest::newRow("everything at once, in order")
        << QStringList {"a|password|6/14/2024", "b|Xq7!pz|" + later, "c|password|6/20/2024"}
        << QStringList {"Web/a: Very weak, Used by 2 accounts, Expired",
               "Web/c: Very weak, Used by 2 accounts, Expires in 5 days"};
    QTest::newRow("empty and expiring")
        << QStringList {"a||6/15/2024"} << QStringList {"Web/a: Empty password, Expires today"};
    // Rows follow the file, not category order: "Zoo" stays before "Apes".
    QTest::newRow("file order kept") << QStringList {"z|password|" + later + "|Zoo",
        "a|password|" + later + "|Apes"}
                                     << QStringList {"Zoo/z: Very weak, Used by 2 accounts",
                                            "Apes/a: Very weak, Used by 2 accounts"};
}

void tst_PasswordHealth::problems()
{
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    const DataStore store(dir.path());
    for (const QString& spec : accounts)
        QVERIFY(store.AppendRecord(DataFile::Accounts, record(spec)).ok());
    // A record too short to hold an expiry date is passed over, as the expiry report passes it over.
    QVERIFY(store.AppendRecord(DataFile::Accounts, JoinFields({kUser, "Web", "short", "", "uid", "password"}))
                .ok());

    const HealthReport report = CheckPasswordHealth(store, kUser, kToday);
    // The store was read and the check ran to its end.
    QVERIFY(report.store.ok());
    QVERIFY(!report.cancelled);
    QCOMPARE(texts(report.rows), rows);
    // report.accounts counts only the user's own accounts from the specs: another owner's do not
    // count, and neither does the too-short record, which own never adds.
    int own = 0;
    for (const QString& spec : accounts)
        own += spec.startsWith(QStringLiteral("bob:")) ? 0 : 1;
    QCOMPARE(report.accounts, own);
}

void tst_PasswordHealth::expiryWords_data()
{
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("expired");
    QTest::addColumn<int>("dueSoon");
    QTest::newRow("yesterday") << kToday.addDays(-1) << "Expired" << 1 << 0;
    QTest::newRow("today") << kToday << "Expires today" << 0 << 1;
    QTest::newRow("1 day") << kToday.addDays(1) << "Expires in 1 day" << 0 << 1;
    QTest::newRow("14 days") << kToday.addDays(14) << "Expires in 14 days" << 0 << 1;
    // 15 days ahead is neither expired nor due soon.
    QTest::newRow("15 days") << kToday.addDays(15) << "" << 0 << 0;
    // A null QDate gives no word and no count.
    QTest::newRow("no date") << QDate() << "" << 0 << 0;
}

// The report and the sign-in notice draw the same line.
void tst_PasswordHealth::expiryWords()
{
    QFETCH(QDate, expiry);
    QFETCH(QString, word);
    QFETCH(int, expired);
    QFETCH(int, dueSoon);
    QCOMPARE(ExpiryProblem(expiry, kToday), word);
    // Counts start at zero; each row here expects at most one of them raised by a single add.
    ExpiryCounts counts;
    counts.add(expiry, kToday);
    QCOMPARE(counts.expired, expired);
    QCOMPARE(counts.dueSoon, dueSoon);
}

void tst_PasswordHealth::notice_data()
{
    QTest::addColumn<int>("expired");
    QTest::addColumn<int>("dueSoon");
    QTest::addColumn<QString>("text");
    // With nothing expired or due, the notice is empty.
    QTest::newRow("nothing to say") << 0 << 0 << "";
    // Each count picks singular or plural words for its own part, and a part whose count is zero
    // is left out.
    QTest::newRow("both, plural")
        << 3 << 2 << "3 passwords expired, 2 expire within 14 days: Reports > Password Health";
    QTest::newRow("both, singular")
        << 1 << 1 << "1 password expired, 1 expires within 14 days: Reports > Password Health";
    QTest::newRow("only expired") << 1 << 0 << "1 password expired: Reports > Password Health";
    QTest::newRow("only expiring") << 0 << 12
                                   << "12 passwords expire within 14 days: Reports > Password Health";
    QTest::newRow("only one expiring")
        << 0 << 1 << "1 password expires within 14 days: Reports > Password Health";
}

void tst_PasswordHealth::notice()
{
    QFETCH(int, expired);
    QFETCH(int, dueSoon);
    QFETCH(QString, text);
    // ExpiryCounts is filled in order: expired first, then due soon.
    QCOMPARE(ExpiryNotice(ExpiryCounts {expired, dueSoon}), text);
}

// Enough passwords that every thread of the pool takes some: the rows are those of one thread's work.
void tst_PasswordHealth::manyAccountsOnEveryCore()
{
    QTemporaryDir dir;
    const DataStore store(dir.path());
    QStringList records;
    QStringList expected;
    // 600 accounts are weak (i = 0, 5, 10, ...), and i / 10 pairs them: 0 and 5 share "summer0",
    // 10 and 15 share "summer1", making 300 weak passwords; with 2400 strong ones that gives 2700
    // distinct passwords, the 3000 - 300 below.
    for (int i = 0; i < 3000; ++i) {
        // Every fifth password is a weak one shared by two accounts; the rest strong and distinct.
        const bool weak = i % 5 == 0;
        const QString password
            = weak ? QStringLiteral("summer%1").arg(i / 10) : QStringLiteral("k9#Lm2-%1").arg(i);
        records.append(record(QStringLiteral("n%1|%2|12/31/2030").arg(i).arg(password)));
        if (weak)
            expected.append(QStringLiteral("n%1").arg(i));
    }
    // All 3000 records go in with one call.
    QVERIFY(store.AppendRecords({{DataFile::Accounts, records}}).ok());
    // Checked from a thread of its own, as the report window runs it.
    HealthProgress progress;
    HealthReport report;
    // The lambda writes report by reference; join() ends the thread before report is read.
    std::thread worker([&] { report = CheckPasswordHealth(store, kUser, kToday, &progress); });
    worker.join();
    // Every record belongs to the user, so all 3000 are counted.
    QCOMPARE(report.accounts, 3000);
    // One rating per distinct password.
    QCOMPARE(progress.total(), 3000 - 300);
    // Every rating that was counted was also done.
    QCOMPARE(progress.done(), progress.total());
    QStringList names;
    for (const HealthRow& row : report.rows) {
        names.append(row.name);
        // Each listed row ends with the reuse, so no strong password was listed.
        QVERIFY2(row.problems.endsWith(QStringLiteral(", Used by 2 accounts")), qPrintable(row.problems));
    }
    // The names match the order they were generated in, so rows come out in file order however the
    // ratings were shared among threads.
    QCOMPARE(names, expected);
}

void tst_PasswordHealth::cancelStopsWithoutRows()
{
    QTemporaryDir dir;
    const DataStore store(dir.path());
    QVERIFY(store.AppendRecord(DataFile::Accounts, record(QStringLiteral("a|password|1/1/2020"))).ok());
    HealthProgress progress;
    // Cancelled before the check starts.
    progress.cancel();
    const HealthReport report = CheckPasswordHealth(store, kUser, kToday, &progress);
    QVERIFY(report.cancelled);
    // Even the account with problems gets no row once the check is cancelled.
    QVERIFY(report.rows.isEmpty());
}

void tst_PasswordHealth::unreadableFileIsReported()
{
    QTemporaryDir dir;
    // A directory takes the place of the store's file, so reading fails; the failure comes back in
    // report.store, with no rows.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("secured_db.enc")));
    const HealthReport report = CheckPasswordHealth(DataStore(dir.path()), kUser, kToday);
    QVERIFY(!report.store.ok());
    QVERIFY(report.rows.isEmpty());
}

QTEST_MAIN(tst_PasswordHealth)
#include "tst_passwordhealth.moc"
