/*
 * Tests the report logic without windows. ValidateDaysText decides whether a days entry is
 * accepted and which message to give. SelectReportRows reads the account records of a session's
 * store and returns the rows the chosen report lists for the signed-in user. Each test builds its
 * own temporary directory and session with a fixed today. Rows cover the cutoff on both sides for
 * each report, dates the report must ignore, records skipped as another owner's or unreadable, and
 * a store that cannot be read.
 */
#include "common/Session.h"
#include "reports/ReportOperations.h"
#include "store/DateText.h"
#include "store/Records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kToday(2024, 6, 15);

// Any name other than expiry selects the account update report.
const ReportConfig& reportNamed(const QString& name)
{
    return name == QLatin1String("expiry") ? PasswordExpiryReport() : AccountUpdateReport();
}

// An account record of 11 fields with the three dates given.
QString account(const QString& owner, const QString& name, const QString& effective, const QString& expiry,
    const QString& updated, const QString& category = QStringLiteral("Bank Accounts"))
{
    // Number and user id are the name with No- and uid- prefixes, so the expected rows below can
    // be written from the name.
    return JoinFields({owner, category, name, QStringLiteral("No-") + name, QStringLiteral("uid-") + name,
        QStringLiteral("secret"), effective, expiry, updated, QStringLiteral("http://x"),
        QStringLiteral("notes")});
}

// Date text offset days from kToday; day(-3) is three days before it.
QString day(int offset)
{
    return DateToText(kToday.addDays(offset));
}

} // namespace

class tst_ReportOperations : public QObject
{
    Q_OBJECT
private slots:
    void daysText_data();
    void daysText();
    void boundaryDays_data();
    void boundaryDays();
    void onlyOwnReadableAccountsListed_data();
    void onlyOwnReadableAccountsListed();
    void unreadableFileIsReported();
};

// Messages must match exactly, trailing spaces included; the two reports pad the alpha message
// differently.
void tst_ReportOperations::daysText_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString blank
        = "Please enter valid no of days, blank characters are not accepted in this field        ";
    const QString alphaExpiry
        = "Please enter valid no of days, alpha characters are not accepted in this field        ";
    const QString alphaUpdate
        = "Please enter valid no of days, alpha characters are not accepted in this field ";
    for (const auto& [report, alpha] : {std::pair {QStringLiteral("expiry"), alphaExpiry},
             std::pair {QStringLiteral("update"), alphaUpdate}}) {
        // Row names join report and case, as in expiry: blank.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s: %s", qPrintable(report), what);
        };
        row("blank") << report << "" << blank;
        // Only an empty entry gets the blank message. Spaces, signs, points, letters and the digit
        // from another script all get the alpha message.
        row("spaces only") << report << "   " << alpha;
        row("space between digits") << report << "1 2" << alpha;
        row("minus sign") << report << "-5" << alpha;
        row("decimal point") << report << "3.5" << alpha;
        row("letter after digits") << report << "12a" << alpha;
        row("non-latin digit") << report << QString(QChar(0x0663)) << alpha;
        // Zero, leading zeros and the five-digit 99999 are accepted.
        row("zero") << report << "0" << QString();
        row("leading zeros") << report << "00030" << QString();
        row("largest") << report << "99999" << QString();
    }
}

void tst_ReportOperations::daysText()
{
    QFETCH(QString, report);
    QFETCH(QString, days);
    QFETCH(QString, message);
    // A refusal carries a Report-titled message with no icon and names DayExpiryText as the field
    // to focus.
    const Outcome outcome = ValidateDaysText(reportNamed(report), days);
    QCOMPARE(outcome.succeeded(), message.isEmpty());
    QCOMPARE(outcome.message.text, message);
    if (!message.isEmpty()) {
        QCOMPARE(outcome.message.title, QStringLiteral("Report"));
        QCOMPARE(outcome.message.icon, MessageIcon::None);
        QCOMPARE(outcome.focus, QStringLiteral("DayExpiryText"));
    }
}

void tst_ReportOperations::boundaryDays_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("days");
    // For expiry this is the expiry date's offset; for update it is the last updated date's
    // offset.
    QTest::addColumn<int>("offset"); // of the compared date from today
    QTest::addColumn<bool>("listed");
    QTest::newRow("expiry: on the cutoff") << "expiry"
                                           << "30" << 30 << true;
    QTest::newRow("expiry: a day after the cutoff") << "expiry"
                                                    << "30" << 31 << false;
    QTest::newRow("expiry: leading zeros read as the number") << "expiry"
                                                              << "00030" << 30 << true;
    // An expiry date a year in the past is still listed.
    QTest::newRow("expiry: expired a year ago") << "expiry"
                                                << "30" << -366 << true;
    QTest::newRow("expiry: 0 lists today") << "expiry"
                                           << "0" << 0 << true;
    QTest::newRow("expiry: 0 leaves tomorrow out") << "expiry"
                                                   << "0" << 1 << false;
    QTest::newRow("expiry: largest number") << "expiry"
                                            << "99999" << 99999 << true;
    QTest::newRow("expiry: beyond the largest") << "expiry"
                                                << "99999" << 100000 << false;
    QTest::newRow("update: n days ago") << "update"
                                        << "7" << -7 << true;
    QTest::newRow("update: n + 1 days ago") << "update"
                                            << "7" << -8 << false;
    QTest::newRow("update: 0 lists today") << "update"
                                           << "0" << 0 << true;
    QTest::newRow("update: 0 leaves yesterday out") << "update"
                                                    << "0" << -1 << false;
    // Update dates after today are listed as well.
    QTest::newRow("update: after today") << "update"
                                         << "0" << 5 << true;
    QTest::newRow("update: largest number") << "update"
                                            << "99999" << -99999 << true;
}

void tst_ReportOperations::boundaryDays()
{
    QFETCH(QString, report);
    QFETCH(QString, days);
    QFETCH(int, offset);
    QFETCH(bool, listed);
    const bool expiry = report == QLatin1String("expiry");
    // The dates the report must not look at would give the opposite answer.
    const QString decoy = (expiry == listed) ? QStringLiteral("12/31/9999") : QStringLiteral("1/1/1753");
    const QString compared = DateToText(kToday.addDays(offset));
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    session.setToday(kToday);
    // The compared date goes in the expiry field for expiry and in the updated field for update;
    // every other date field holds the decoy.
    const QString record = expiry ? account("alice", "Acc", decoy, compared, decoy)
                                  : account("alice", "Acc", decoy, decoy, compared);
    QVERIFY(session.store().AppendRecord(DataFile::Accounts, record).ok());

    const ReportRows rows = SelectReportRows(reportNamed(report), session, days);

    QVERIFY(rows.store.ok());
    QCOMPARE(rows.rows.size(), listed ? 1 : 0);
}

void tst_ReportOperations::onlyOwnReadableAccountsListed_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("expiry") << "expiry";
    QTest::newRow("update") << "update";
}

// Fills the store with near misses. Owners differ in case or have a trailing space, one belongs to
// another user, and there are short, empty and badly dated records plus lines the store does not
// accept. Only the two exact alice records with readable dates are listed, in file order.
void tst_ReportOperations::onlyOwnReadableAccountsListed()
{
    QFETCH(QString, report);
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    session.setToday(kToday);
    const DataStore& store = session.store();
    const QString now = day(0);
    // Spaces around category and name are kept as stored; only the owner must match exactly.
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("alice", " First ", day(-3), now, now, "Office "))
                .ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("Alice", "Case", now, now, now)).ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("ALICE", "Upper", now, now, now)).ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("alice ", "Spaced owner", now, now, now)).ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("bob", "Other", now, now, now)).ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, QStringLiteral("alice~Bank~Short~")).ok());
    QVERIFY(store.AppendRecord(DataFile::Accounts, QString()).ok());
    QVERIFY(
        store.AppendRecord(DataFile::Accounts, account("alice", "Bad date", "x", "31/31/2024", "soon")).ok());
    {
        QFile file(store.path(DataFile::Accounts));
        QVERIFY(file.open(QIODevice::Append));
        // Written straight to the file, bypassing AppendRecord, as two CRLF-terminated lines.
        file.write("NOT HEX AT ALL\r\n0123\r\n");
    }
    QVERIFY(store.AppendRecord(DataFile::Accounts, account("alice", "Second", now, "1/2/2023", now)).ok());

    // With 0 days and today's dates, both good records pass in both reports: First expires today
    // and Second expired earlier.
    const ReportRows rows = SelectReportRows(reportNamed(report), session, QStringLiteral("0"));

    QVERIFY(rows.store.ok());
    QList<QStringList> expected {
        {"Office ", " First ", "No- First ", "uid- First ", day(-3), now},
        {"Bank Accounts", "Second", "No-Second", "uid-Second", now, "1/2/2023"},
    };
    // The update report adds the last updated date as a seventh column.
    if (report == QLatin1String("update")) {
        expected[0].append(now);
        expected[1].append(now);
    }
    QCOMPARE(rows.rows, expected);
}

// A directory in place of the account file cannot be read: the store status is not ok and no rows
// come back.
void tst_ReportOperations::unreadableFileIsReported()
{
    QTemporaryDir dir;
    Session session(dir.path());
    session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    // A directory where the account file should be cannot be read as one.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("secured_db.enc")));

    const ReportRows rows = SelectReportRows(PasswordExpiryReport(), session, QStringLiteral("5"));

    QVERIFY(!rows.store.ok());
    QVERIFY(rows.rows.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ReportOperations)
#include "tst_reportoperations.moc"
