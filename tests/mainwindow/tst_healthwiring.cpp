/*
 * Checks how the password-health feature is wired into the main window: the status-bar notice at
 * sign-in, opening the report from the Reports menu, editing an account from the report, and
 * stopping the report's background check when the window locks. Each test builds a Fixture with a
 * temporary data folder, a session signed in with a fixed today, scripted messages, and a printer
 * provider that yields no printer. Account records are stored through Fixture::record and
 * Fixture::add before frmMain is constructed. The report is then found among the window's
 * secondary forms.
 */
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "mainwindow/frmMain.h"
#include "reports/frmPasswordHealth.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

namespace {

// A fixed date given to the session, so the expired and due counts do not depend on the day the
// test runs.
const QDate kToday(2026, 3, 15);

// Printer provider whose open() always hands back an empty pointer.
struct NoPrinter : PrinterProvider
{
    std::unique_ptr<QPrinter> open() override { return {}; }
};

struct Fixture
{
    QTemporaryDir dir;
    Session session {dir.path()};
    ScriptedMessages messages;
    NoPrinter printers;

    Fixture()
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("secret")};
        session.setToday(kToday);
        // A category of the signed-in user, so that the accounts stored under it belong to an
        // existing node.
        QVERIFY(session.store().AppendRecord(DataFile::Categories, JoinFields({"alice", "Web"})).ok());
    }

    // Builds one eleven-field account record in the fixture's category. The expiry goes in the
    // eighth field, written as month/day/year without leading zeros; the fourth of July of year Y
    // becomes "7/4/Y".
    static QString record(const QString& owner, const QString& name, const QString& password, QDate expiry)
    {
        return JoinFields({owner, QStringLiteral("Web"), name, QString(), QStringLiteral("uid"), password,
            QStringLiteral("1/1/2026"),
            QStringLiteral("%1/%2/%3").arg(expiry.month()).arg(expiry.day()).arg(expiry.year()),
            QStringLiteral("1/1/2026"), QString(), QString()});
    }

    // Appends every record in a single AppendRecords call and fails the test if the store reports
    // an error.
    void add(const QStringList& records)
    {
        QVERIFY(session.store().AppendRecords({{DataFile::Accounts, records}}).ok());
    }

    // Text of the status-bar label, where the sign-in notice appears.
    static QString status(frmMain& w) { return w.findChild<QLabel*>(QStringLiteral("sbStatusText"))->text(); }

    // Runs the Reports menu item, then looks the form up by name among the main window's secondary
    // forms. qobject_cast gives null if no form of that type is open.
    frmPasswordHealth* openReport(frmMain& w)
    {
        w.findChild<QAction*>(QStringLiteral("mnuReportsPasswordHealth"))->trigger();
        return qobject_cast<frmPasswordHealth*>(w.secondaryForms().find(QStringLiteral("frmPasswordHealth")));
    }
};

} // namespace

class tst_HealthWiring : public QObject
{
    Q_OBJECT
private slots:
    void noticeAtSignIn_data();
    void noticeAtSignIn();
    void reportOpensFromTheMenuAndEditsAnAccount();
    void lockStopsARunningCheck();
};

void tst_HealthWiring::noticeAtSignIn_data()
{
    QTest::addColumn<int>("expired");
    QTest::addColumn<int>("dueSoon");
    QTest::addColumn<QString>("status");
    // With nothing expired or due, the label keeps its plain "Status" text.
    QTest::newRow("nothing to say") << 0 << 0 << "Status";
    QTest::newRow("plural") << 3 << 2
                            << "3 passwords expired, 2 expire within 14 days: Reports > Password Health";
    // A count of one takes the singular wording in both parts of the notice.
    QTest::newRow("singular") << 1 << 1
                              << "1 password expired, 1 expires within 14 days: Reports > Password Health";
    QTest::newRow("only expiring") << 0 << 4
                                   << "4 passwords expire within 14 days: Reports > Password Health";
}

void tst_HealthWiring::noticeAtSignIn()
{
    QFETCH(int, expired);
    QFETCH(int, dueSoon);
    QFETCH(QString, status);
    Fixture f;
    QStringList records;
    // The i-th expired account expired i+1 days ago, so every one of them lies before today.
    for (int i = 0; i < expired; ++i)
        records.append(
            Fixture::record("alice", QStringLiteral("old%1").arg(i), "k9#Lm2", kToday.addDays(-1 - i)));
    // Due dates fall on today and every fourth day after it; with four rows that is days 0, 4, 8
    // and 12, all within 14 days. The "only expiring" row shows that an expiry on today counts as
    // due, not expired.
    for (int i = 0; i < dueSoon; ++i)
        records.append(
            Fixture::record("alice", QStringLiteral("soon%1").arg(i), "k9#Lm2", kToday.addDays(i * 4)));
    // Neither counts: far from expiry, and another user's.
    records.append(Fixture::record("alice", "later", "k9#Lm2", kToday.addDays(15)));
    records.append(Fixture::record("bob", "bobs", "k9#Lm2", kToday.addDays(-5)));
    f.add(records);
    frmMain w(f.session, f.messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(Fixture::status(w), status);
    // Nothing stands between the user and the vault.
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
}

void tst_HealthWiring::reportOpensFromTheMenuAndEditsAnAccount()
{
    Fixture f;
    f.add({Fixture::record("alice", "mail", "password", kToday.addYears(1)),
        Fixture::record("alice", "bank", "k9#Lm2", kToday.addYears(1))});
    frmMain w(f.session, f.messages);
    w.setPrinters(f.printers);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* item = w.findChild<QAction*>(QStringLiteral("mnuReportsPasswordHealth"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Password &Health"));
    frmPasswordHealth* report = f.openReport(w);
    QVERIFY(report);
    // The check runs in the background, so the list is read only after isChecking turns false,
    // with up to ten seconds allowed.
    QVERIFY(QTest::qWaitFor([report] { return !report->isChecking(); }, 10000));
    // The open report keeps the main window from input.
    QVERIFY(!w.isEnabled());
    auto* list = report->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    // Only one of the two accounts is listed: the mail account, as the form opened from that row
    // shows.
    QCOMPARE(list->topLevelItemCount(), 1);

    // A double click opens the account for editing.
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    // A plain click comes before the double click, in the same order a mouse sends them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QWidget* form = w.secondaryForms().find(QStringLiteral("frmPasswordDataEntry"));
    QVERIFY(form);
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("AccountNameText"))->text(), QStringLiteral("mail"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("PasswordText"))->text(), QStringLiteral("password"));

    // Saved with a strong password, the account leaves the report.
    auto* password = form->findChild<QLineEdit*>(QStringLiteral("PasswordText"));
    // Selecting all the text first makes the typed password replace the old one.
    password->selectAll();
    QTest::keyClicks(password, QStringLiteral("Xq7!pz-k9#Lm2"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    // Saving starts another check. The test waits for that check to finish, then for the row to
    // leave the list.
    QVERIFY(QTest::qWaitFor([report] { return !report->isChecking(); }, 10000));
    QTRY_COMPARE(list->topLevelItemCount(), 0);

    // The main window waits for the report as well as the account form.
    if (QWidget* open = w.secondaryForms().find(QStringLiteral("frmPasswordDataEntry")))
        open->close();
    // The account form is gone by now, yet the report alone still keeps the main window from input
    // until it is closed.
    QVERIFY(!w.isEnabled());
    report->close();
    QVERIFY(w.isEnabled());
}

// A lock closes the report; the check is stopped and over before the lock goes on.
void tst_HealthWiring::lockStopsARunningCheck()
{
    Fixture f;
    QStringList records;
    // 40000 accounts, each with its own password, keep the check running, which the next assertion
    // after opening the report requires. The 100 ms wait then lets the check get under way before
    // the lock.
    for (int i = 0; i < 40000; ++i)
        records.append(Fixture::record("alice", QStringLiteral("n%1").arg(i),
            QStringLiteral("xK9!mQ2#vL7$pR4&wT8*-%1").arg(i), kToday.addYears(1)));
    f.add(records);
    frmMain w(f.session, f.messages);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    frmPasswordHealth* report = f.openReport(w);
    QVERIFY(report && report->isChecking());
    QTest::qWait(100);
    // Locking closes every secondary form, the report included.
    w.lock();
    QVERIFY(w.secondaryForms().openForms().isEmpty());
    // The global thread pool must drain within 100 ms of the lock. That shows the check's worker
    // stopped instead of working through all 40000 records.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(100));
}

QTEST_MAIN(tst_HealthWiring)
#include "tst_healthwiring.moc"
