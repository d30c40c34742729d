/*
 * Tests the Password Health window as a user meets it. OpenPasswordHealthReport opens it over a
 * plain, visible main window, with a session, scripted messages, a printer provider that writes
 * PDF files and a SecondaryForms that keeps track of open forms. The check runs in the background,
 * so each test waits with waitForCheck before it reads the list, the status label or the buttons.
 * Printing is checked by counting the pages of the PDF written, and PrintTable on its own by its
 * row count for each page. Large sets of strong, distinct passwords keep the check busy long
 * enough to test Stop and closing while it runs.
 */
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "reports/ReportPrint.h"
#include "reports/Reports.h"
#include "reports/frmPasswordHealth.h"
#include "store/Records.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

namespace {

// The same day the fixture gives the session as today.
const QDate kToday(2024, 6, 15);

// Writes to a PDF file at path; an empty path yields no printer, which the window reports as
// having no default printer.
class PdfPrinter : public PrinterProvider
{
public:
    QString path;
    std::unique_ptr<QPrinter> open() override
    {
        if (path.isEmpty())
            return {};
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
};

// Pages of a PDF as Qt writes it: one "/Type /Page" object each, besides the "/Type /Pages" tree.
int pdfPages(const QString& path)
{
    QFile file(path);
    // -1 when the file cannot be read, for instance when nothing was printed.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // "/Type /Page" also matches inside every "/Type /Pages", so those matches are taken off:
    // three page objects and one tree give 4 - 1 = 3.
    return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
}

// Eleven fields, with the password in field 5 and the expiry in field 7, counting from 0.
QString account(const QString& owner, const QString& category, const QString& name, const QString& password,
    const QString& expiry)
{
    return JoinFields({owner, category, name, QString(), QStringLiteral("uid"), password,
        QStringLiteral("1/1/2024"), expiry, QStringLiteral("1/1/2024"), QString(), QString()});
}

struct Fixture
{
    QTemporaryDir dir;
    // dir comes first because members are built in order and session needs its path.
    Session session {dir.path()};
    ScriptedMessages messages;
    PdfPrinter printer;
    QWidget mainWindow;
    // Built after mainWindow, whose address it is given.
    SecondaryForms forms {&mainWindow};

    Fixture()
    {
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        session.setToday(kToday);
        // The PDF goes into the temporary folder.
        printer.path = dir.filePath(QStringLiteral("report.pdf"));
        mainWindow.resize(300, 200);
        // Shown, so tests can see it disabled while the report is open and enabled once the report
        // closes.
        mainWindow.show();
    }

    void add(const QStringList& records)
    {
        QVERIFY(session.store().AppendRecords({{DataFile::Accounts, records}}).ok());
    }

    // Accounts whose passwords are all distinct and strong: much to rate, nothing to list.
    void addMany(int count)
    {
        QStringList records;
        // The "-%1" suffix makes every password distinct, so nothing is reused, and the far expiry
        // adds no date problem.
        for (int i = 0; i < count; ++i)
            records.append(
                account(QStringLiteral("alice"), QStringLiteral("Web"), QStringLiteral("n%1").arg(i),
                    QStringLiteral("xK9!mQ2#vL7$pR4&wT8*-%1").arg(i), QStringLiteral("12/31/2030")));
        add(records);
    }

    // Returns null when the report is already open.
    frmPasswordHealth* open() { return OpenPasswordHealthReport(session, messages, printer, forms); }

    static bool waitForCheck(frmPasswordHealth* form)
    {
        // Processes events until the check is over, for up to 20 seconds; false on timeout makes
        // the caller's QVERIFY fail.
        return QTest::qWaitFor([form] { return !form->isChecking(); }, 20000);
    }
};

QStringList listed(QTreeWidget* list, int column)
{
    // Texts of one column in the list's present order, top-level rows only.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(column));
    return out;
}

} // namespace

class tst_PasswordHealthForm : public QObject
{
    Q_OBJECT
private slots:
    void listsProblemsAndReleasesMainWindow();
    void secondOpenBringsTheFirstToFront();
    void doubleClickAsksToEdit();
    void headerClickSorts();
    void printPrintsEveryRow();
    void printTableSharesRowsOverPages_data();
    void printTableSharesRowsOverPages();
    void printWithoutPrinterSaysSo();
    void cancelStopsTheCheck();
    void closeWaitsForTheCheck();
};

void tst_PasswordHealthForm::listsProblemsAndReleasesMainWindow()
{
    Fixture f;
    // "mail" is very weak, "card" has expired, "fine" has no problem and the other owner's account
    // is not looked at, so two of the user's three accounts are listed.
    f.add({account("alice", "Web", "mail", "password", "12/31/2030"),
        account("alice", "Bank", "card", "k9#Lm2", "6/14/2024"),
        account("alice", "Web", "fine", "Xq7!pz", "12/31/2030"),
        account("bob", "Web", "other", "password", "1/1/2020")});
    frmPasswordHealth* form = f.open();
    QVERIFY(form);
    // The main window is disabled while the report is open.
    QVERIFY(!f.mainWindow.isEnabled());
    QCOMPARE(form->windowTitle(), QStringLiteral("Password Health"));
    QVERIFY(Fixture::waitForCheck(form));

    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Category Name"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Account Name"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Problems"));
    QCOMPARE(listed(list, 1), (QStringList {"mail", "card"}));
    QCOMPARE(listed(list, 2), (QStringList {"Very weak", "Expired"}));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
        QStringLiteral("2 of 3 accounts have a problem."));
    // The progress bar is hidden once the check has finished.
    QVERIFY(!form->findChild<QProgressBar*>(QStringLiteral("CheckProgress"))->isVisible());
    QCOMPARE(
        form->findChild<QLineEdit*>(QStringLiteral("UserIdText"))->text(), QStringLiteral("User Id : alice"));
    QCOMPARE(
        form->findChild<QLineEdit*>(QStringLiteral("DateText"))->text(), QStringLiteral("Date : 6/15/2024"));

    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QVERIFY(f.mainWindow.isEnabled());
    // After Cancel, the open forms no longer hold the report.
    QVERIFY(!f.forms.find(QStringLiteral("frmPasswordHealth")));
}

void tst_PasswordHealthForm::secondOpenBringsTheFirstToFront()
{
    Fixture f;
    frmPasswordHealth* form = f.open();
    QVERIFY(Fixture::waitForCheck(form));
    // A second open returns null and leaves a single form open.
    QCOMPARE(f.open(), nullptr);
    QCOMPARE(f.forms.openForms().size(), 1);
    form->close();
}

void tst_PasswordHealthForm::doubleClickAsksToEdit()
{
    Fixture f;
    f.add({account("alice", "Web", "mail", "password", "12/31/2030"),
        account("alice", "Bank", "card", "", "12/31/2030")});
    frmPasswordHealth* form = f.open();
    QVERIFY(Fixture::waitForCheck(form));
    // editAccountRequested carries the category, then the account name.
    QSignalSpy asked(form, &frmPasswordHealth::editAccountRequested);
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    // A double click is a click, then the second press that the view sees as the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(asked.size(), 1);
    // The second row is the "Bank" account with the empty password.
    QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("Bank"));
    QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("card"));
    form->close();
}

void tst_PasswordHealthForm::headerClickSorts()
{
    Fixture f;
    f.add({account("alice", "b", "one", "password", "12/31/2030"),
        account("alice", "C", "two", "", "12/31/2030"),
        account("alice", "a", "three", "qwertyuiop", "12/31/2030")});
    frmPasswordHealth* form = f.open();
    QVERIFY(Fixture::waitForCheck(form));
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    // Rows start in file order: "b", "C", "a".
    QCOMPARE(listed(list, 0), (QStringList {"b", "C", "a"}));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
        QStringLiteral("All 3 accounts have a problem."));
    QHeaderView* header = list->header();
    const auto clickCategory = [&] {
        // Clicks 5 pixels inside the category section, halfway down the header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    };
    // The first click sorts descending, as in the other reports; letter case aside.
    clickCategory();
    QCOMPARE(listed(list, 0), (QStringList {"C", "b", "a"}));
    clickCategory();
    // The second click turns the order to ascending.
    QCOMPARE(listed(list, 0), (QStringList {"a", "b", "C"}));
    form->close();
}

void tst_PasswordHealthForm::printPrintsEveryRow()
{
    Fixture f;
    QStringList records;
    for (int i = 0; i < 150; ++i)
        records.append(account("alice", "Web", QStringLiteral("acct%1").arg(i), "", "12/31/2030"));
    f.add(records);
    frmPasswordHealth* form = f.open();
    QVERIFY(Fixture::waitForCheck(form));
    // Each of the 150 accounts has an empty password, so each one has a row.
    QCOMPARE(form->findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount(), 150);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // No message was shown, so a printer was found and printing went ahead.
    QVERIFY(f.messages.shown.isEmpty());
    // 150 rows do not fit one page; the window shows far fewer.
    QVERIFY2(pdfPages(f.printer.path) >= 3, qPrintable(QString::number(pdfPages(f.printer.path))));
    form->close();
}

void tst_PasswordHealthForm::printTableSharesRowsOverPages_data()
{
    QTest::addColumn<int>("rows");
    // No rows still prints one page with the header.
    QTest::newRow("none: one page of header") << 0;
    QTest::newRow("a few") << 3;
    QTest::newRow("many") << 400;
}

void tst_PasswordHealthForm::printTableSharesRowsOverPages()
{
    QFETCH(int, rows);
    QTemporaryDir dir;
    PdfPrinter printer;
    printer.path = dir.filePath(QStringLiteral("table.pdf"));
    // A table of two columns whose second cell holds 300 characters in every row.
    PrintedTable table {QStringLiteral("User Id : alice"), QStringLiteral("Caption"), QStringLiteral("Date"),
        {QStringLiteral("A"), QStringLiteral("B")}, {1, 3}, {}};
    for (int i = 0; i < rows; ++i)
        table.rows.append({QString::number(i), QString(300, QLatin1Char('x'))});
    TablePrintDetails details;
    // details receives how many rows went on each page.
    QVERIFY(PrintTable(table, printer, &details).succeeded());
    int sum = 0;
    for (int n : details.rowsOnPage)
        sum += n;
    // The counts add up to the rows given, so every row was printed once.
    QCOMPARE(sum, rows);
    // One entry in rowsOnPage for each page of the PDF.
    QCOMPARE(pdfPages(printer.path), int(details.rowsOnPage.size()));
    // Full pages before the last.
    for (int p = 0; p + 1 < details.rowsOnPage.size(); ++p)
        QCOMPARE(details.rowsOnPage[p], details.rowsOnPage[0]);
    // 400 rows take more than one page.
    if (rows == 400)
        QVERIFY(details.rowsOnPage.size() > 1);
}

void tst_PasswordHealthForm::printWithoutPrinterSaysSo()
{
    Fixture f;
    // An empty path, so open() gives no printer.
    f.printer.path.clear();
    frmPasswordHealth* form = f.open();
    QVERIFY(Fixture::waitForCheck(form));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Print"));
    QCOMPARE(
        f.messages.shown[0].text, QStringLiteral("No default printer is installed. Nothing was printed."));
    form->close();
}

void tst_PasswordHealthForm::cancelStopsTheCheck()
{
    Fixture f;
    // 20000 ratings keep the check running while Stop is clicked.
    f.addMany(20000);
    frmPasswordHealth* form = f.open();
    // Still checking right after the open, so opening does not wait for the check.
    QVERIFY(form->isChecking());
    auto* stop = form->findChild<QPushButton*>(QStringLiteral("cmdStop"));
    QVERIFY(stop->isVisible());
    // Print stays disabled while the check runs.
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    // Stop has ended the check by the time the click returns.
    QVERIFY(!form->isChecking());
    // What is left of the pool's work is its bookkeeping, not the rest of the ratings.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(100));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
        QStringLiteral("The check was cancelled."));
    // A cancelled check lists nothing.
    QCOMPARE(form->findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount(), 0);
    // Stop is hidden again once the check has stopped.
    QVERIFY(!stop->isVisible());

    // Checked again, it runs to the end.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdRecheck")), Qt::LeftButton);
    QVERIFY(Fixture::waitForCheck(form));
    // The count is shown with a thousands separator.
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
        QStringLiteral("No problems found in 20,000 accounts."));
    form->close();
}

// A lock closes the forms; by the time that returns, the ratings have stopped.
void tst_PasswordHealthForm::closeWaitsForTheCheck()
{
    Fixture f;
    f.addMany(40000);
    frmPasswordHealth* form = f.open();
    // closed is a signal of ReportWindow, which the spy reaches through the report form.
    QSignalSpy closed(form, &ReportWindow::closed);
    QVERIFY(form->isChecking());
    // Gives the check time to be well under way.
    QTest::qWait(150); // well into the rating
    f.forms.closeAll();
    // closeAll returns only after the form has emitted closed, once.
    QCOMPARE(closed.size(), 1);
    // The pool is idle within 100 ms, so the ratings had already stopped.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(100));
    // Closing the report enables the main window again.
    QVERIFY(f.mainWindow.isEnabled());
}

QTEST_MAIN(tst_PasswordHealthForm)
#include "tst_passwordhealthform.moc"
