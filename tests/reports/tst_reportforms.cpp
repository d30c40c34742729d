/*
 * Drives the password expiry and account update report windows through real widgets. Each test
 * gets a fresh Fixture with a temporary data directory, a signed-in session with a fixed today,
 * scripted messages, a PDF printer and a shown main window. A test opens the parameter form
 * through Fixture::open, types a day count and clicks Run. It then finds the result window among
 * the visible top-level widgets by object name. Tests with a _data slot run once for each report,
 * and together the tests cover layout, focus order, refusals, the open and close lifecycle,
 * sorting and printing.
 */
#include "common/FormSupport.h"
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "reports/Reports.h"
#include "store/DateText.h"
#include "store/Records.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

namespace {

// Fixed date given to the session, so date columns and cutoffs in these tests do not depend on the
// clock.
const QDate kToday(2024, 6, 15);

// Prints to a PDF file; without a path it stands for a machine with no printer. onOpen runs when a
// print asks for the printer, while the window is being printed.
class PdfPrinter : public PrinterProvider
{
public:
    // Output file; an empty path makes open return null, which the result window reports with a
    // Print message.
    QString path;
    // Runs before the empty-path check, so it is called even when no printer comes back; the print
    // test uses it to record widget state while the print is in progress.
    std::function<void()> onOpen;
    std::unique_ptr<QPrinter> open() override
    {
        if (onOpen)
            onOpen();
        if (path.isEmpty())
            return {};
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
};

// Builds an 11-field record: owner, category, name, number, user id, secret, the fixed date
// 1/1/2020, expiry, updated and two empty fields. The name mail gives mail-no and mail-uid, the
// values checked in the first row of resultForm.
QString account(const QString& owner, const QString& category, const QString& name, const QString& expiry,
    const QString& updated)
{
    return JoinFields({owner, category, name, name + QStringLiteral("-no"), name + QStringLiteral("-uid"),
        QStringLiteral("secret"), QStringLiteral("1/1/2020"), expiry, updated, QString(), QString()});
}

// Members are built in declaration order, so dir must come before session and mainWindow before
// forms, which take its path and address.
struct Fixture
{
    QTemporaryDir dir;
    Session session {dir.path()};
    ScriptedMessages messages;
    PdfPrinter printer;
    QWidget mainWindow; // stands in for the main window, which owns the report windows
    SecondaryForms forms {&mainWindow};

    // alice is the owner the reports match. Showing the main window lets report windows take it as
    // transient parent and become active.
    Fixture()
    {
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        session.setToday(kToday);
        // Keeps the PDF inside the temporary directory, so it goes away with the fixture.
        printer.path = dir.filePath(QStringLiteral("page.pdf"));
        mainWindow.resize(300, 200);
        mainWindow.show();
    }

    // QVERIFY returns only from this helper, so a failed append records a failure while the
    // calling test carries on.
    void add(const QString& record)
    {
        QVERIFY(session.store().AppendRecord(DataFile::Accounts, record).ok());
    }

    QWidget* open(const QString& report)
    {
        // Any name other than expiry opens the account update report.
        return report == QLatin1String("expiry") ? OpenPasswordExpiryReport(session, messages, printer, forms)
                                                 : OpenAccountUpdateReport(session, messages, printer, forms);
    }

    // The open windows of that name.
    static QList<QWidget*> windows(const QString& name)
    {
        // Only visible windows count, because a closed WA_DeleteOnClose window can still exist
        // until its deferred deletion runs.
        QList<QWidget*> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name)
                open.append(w);
        }
        return open;
    }

    // Clears the box first so earlier text does not join the new entry, then clicks cmdRun. An
    // empty days string leaves the box blank, which the reports refuse.
    static void run(QWidget* form, const QString& days)
    {
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("DayExpiryText"));
        box->clear();
        QTest::keyClicks(box, days);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdRun")), Qt::LeftButton);
    }

    // button must be the object name of a push button on form.
    static void click(QWidget* form, const char* button)
    {
        QTest::mouseClick(form->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }
};

// Any name other than expiry gives the update report's result window name.
QString resultName(const QString& report)
{
    return report == QLatin1String("expiry") ? QStringLiteral("frmPasswordExpRepResult")
                                             : QStringLiteral("frmAccountsUpdRepResult");
}

QString parameterName(const QString& report)
{
    return report == QLatin1String("expiry") ? QStringLiteral("frmPasswordExpRep")
                                             : QStringLiteral("frmAccountsUpdRep");
}

// Texts of column c across all top-level rows in their current display order, so a sort can be
// checked.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(c));
    return texts;
}

// sectionViewportPosition gives the section's left edge, so a section at 100 that is 80 wide is
// clicked at x 140, halfway down the header.
void clickHeader(QTreeWidget* list, int section)
{
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2));
}

} // namespace

// init and cleanup wrap every run and every data row, so windows, store and messages never carry
// over from one run to the next.
class tst_ReportForms : public QObject
{
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void reports_data();
    void parameterForm_data() { reports_data(); }
    void parameterForm();
    void refusalKeepsFormAsTyped_data() { reports_data(); }
    void refusalKeepsFormAsTyped();
    void resultForm_data() { reports_data(); }
    void resultForm();
    void sortFlipsOneDirection();
    void lifecycle_data() { reports_data(); }
    void lifecycle();
    void windowCloseActsAsButton_data() { reports_data(); }
    void windowCloseActsAsButton();
    void printHidesButtonsForThePicture_data() { reports_data(); }
    void printHidesButtonsForThePicture();
    void printWithoutPrinterSaysSo();
    void unreadableAccountFileIsReported();

private:
    std::unique_ptr<Fixture> f;
};

// The _data slots above forward here, so each of those tests runs once for expiry and once for
// update.
void tst_ReportForms::reports_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("password expiry") << "expiry";
    QTest::newRow("account update") << "update";
}

// Sizes are given in twips and converted for each form. The Label3 note exists only on the expiry
// form.
void tst_ReportForms::parameterForm()
{
    QFETCH(QString, report);
    const bool expiry = report == QLatin1String("expiry");
    QWidget* form = f->open(report);
    QVERIFY(QTest::qWaitForWindowActive(form));

    QCOMPARE(form->objectName(), parameterName(report));
    QVERIFY(form->isWindow());
    // The form is a window of its own, yet tied to the main window, and forms tracks it as the
    // only open form.
    QCOMPARE(form->windowHandle()->transientParent(), f->mainWindow.windowHandle());
    QCOMPARE(f->forms.openForms(), QList<QWidget*> {form});
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(form->windowTitle(), expiry ? "Password Expiry Report" : "Accounts Updated Report");
    QCOMPARE(form->size(),
        expiry ? QSize(TwipsToPixels(6675, form), TwipsToPixels(2400, form))
               : QSize(TwipsToPixels(6720, form), TwipsToPixels(1905, form)));
    auto* label1 = form->findChild<QLabel*>(QStringLiteral("Label1"));
    auto* label2 = form->findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(label1->text(), expiry ? "Passwords Expiring In Next " : "Accounts Updated in Last");
    QCOMPARE(label2->text(), QStringLiteral("Days"));
    QVERIFY(label1->font().bold() && label2->font().bold());
    auto* note = form->findChild<QLabel*>(QStringLiteral("Label3"));
    QCOMPARE(note != nullptr, expiry);
    if (note) {
        QCOMPARE(
            note->text(), QStringLiteral("Note : Report will also include passwords expired prior to today"));
        QVERIFY(!note->font().bold());
    }
    auto* days = form->findChild<QLineEdit*>(QStringLiteral("DayExpiryText"));
    QVERIFY(days->text().isEmpty());
    QCOMPARE(days->maxLength(), 5);
    QCOMPARE(QApplication::focusWidget(), days);
    auto* run = form->findChild<QPushButton*>(QStringLiteral("cmdRun"));
    auto* cancel = form->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    QCOMPARE(run->text(), QStringLiteral("&Run"));
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    // Tab cycles from days to Run to Cancel and back to days.
    QTest::keyClick(days, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), run);
    QTest::keyClick(run, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cancel);
    QTest::keyClick(cancel, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), days);

    // Neither Enter nor Escape presses a button by itself.
    QTest::keyClicks(days, QStringLiteral("x"));
    QTest::keyClick(days, Qt::Key_Return);
    QTest::keyClick(days, Qt::Key_Escape);
    // Had Run been triggered, even x would have shown a refusal, so no message means no button
    // fired.
    QVERIFY(f->messages.shown.isEmpty());
    QVERIFY(form->isVisible());
}

// Two refusals in a row: a blank entry, then 3.5. Each shows a message, keeps the text as typed
// and returns focus to the box. No result opens and the main window stays disabled.
void tst_ReportForms::refusalKeepsFormAsTyped()
{
    QFETCH(QString, report);
    QWidget* form = f->open(report);
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* days = form->findChild<QLineEdit*>(QStringLiteral("DayExpiryText"));

    Fixture::run(form, QStringLiteral(""));
    Fixture::run(form, QStringLiteral("3.5"));

    QCOMPARE(f->messages.shown.size(), 2);
    QVERIFY(f->messages.shown.at(0).text.startsWith("Please enter valid no of days, blank"));
    QVERIFY(f->messages.shown.at(1).text.startsWith("Please enter valid no of days, alpha"));
    QCOMPARE(days->text(), QStringLiteral("3.5"));
    QCOMPARE(QApplication::focusWidget(), days);
    QVERIFY(f->windows(resultName(report)).isEmpty());
    QVERIFY(!f->mainWindow.isEnabled());
}

void tst_ReportForms::resultForm()
{
    QFETCH(QString, report);
    const bool expiry = report == QLatin1String("expiry");
    const QString today = DateToText(kToday);
    f->add(account("alice", "Office", "mail", "6/20/2024", today));
    // The owner differs only in case, so this record is left out of both reports.
    f->add(account("Alice", "Office", "not mine", "6/20/2024", today));
    // Expired long before today; the expiry report still lists it.
    f->add(account("alice", "Bank Accounts", "bank", "1/2/2023", today));
    QWidget* form = f->open(report);

    // Leading zeros stay as typed in the caption: 00030, not 30.
    Fixture::run(form, QStringLiteral("00030"));

    const QList<QWidget*> results = f->windows(resultName(report));
    QCOMPARE(results.size(), 1);
    QWidget* result = results.first();
    QVERIFY(result->isWindow());
    // The result is one of the main window's forms too.
    QCOMPARE(result->windowHandle()->transientParent(), f->mainWindow.windowHandle());
    QCOMPARE(f->forms.openForms(), (QList<QWidget*> {form, result}));
    QCOMPARE(result->windowTitle(), form->windowTitle());
    QCOMPARE(result->size(),
        expiry ? QSize(TwipsToPixels(11070, result), TwipsToPixels(7590, result))
               : QSize(TwipsToPixels(11505, result), TwipsToPixels(7560, result)));
    auto* userId = result->findChild<QLineEdit*>(QStringLiteral("UserIdText"));
    auto* caption = result->findChild<QLabel*>(QStringLiteral("Label1"));
    auto* date = result->findChild<QLineEdit*>(QStringLiteral("DateText"));
    QCOMPARE(userId->text(), QStringLiteral("User Id : alice"));
    QCOMPARE(
        caption->text(), expiry ? "Passwords Expiring in 00030 Days" : "Accounts Updated in Last 00030 Days");
    // The expiry report puts a colon after Date, the update report does not.
    QCOMPARE(date->text(), (expiry ? QStringLiteral("Date : ") : QStringLiteral("Date ")) + today);
    QVERIFY(userId->font().bold() && caption->font().bold() && date->font().bold());
    QVERIFY(userId->isReadOnly() && !userId->hasFrame());

    auto* list = result->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    QStringList captions {
        "Category", "Account Name", "Account No", "User Id", "Effective Date", "Expiry Date"};
    // Widths in twips; the update report uses narrower widths and adds a seventh column.
    QList<int> widths {2100, 2100, 2100, 2100, 1350, 1350};
    if (!expiry) {
        captions.append(QStringLiteral("Last Updated Dt"));
        widths = {2000, 2000, 2000, 2000, 1200, 1200, 1200};
    }
    QCOMPARE(list->columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c) {
        QCOMPARE(list->headerItem()->text(c), captions.at(c));
        QCOMPARE(list->header()->sectionSize(c), TwipsToPixels(widths.at(c), list));
    }
    QCOMPARE(column(list, 0), QStringList({"Office", "Bank Accounts"})); // file order
    // The visible columns are category, name, number, user id, effective date and expiry date; the
    // owner and secret fields are not shown.
    QStringList first {"Office", "mail", "mail-no", "mail-uid", "1/1/2020", "6/20/2024"};
    if (!expiry)
        first.append(today);
    QStringList row;
    for (int c = 0; c < list->columnCount(); ++c)
        row.append(list->topLevelItem(0)->text(c));
    QCOMPARE(row, first);
    QCOMPARE(result->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->text(), QStringLiteral("&Print"));
    QCOMPARE(result->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Close"));
}

// One sort direction is shared by all columns and flips on every header click, whichever column is
// clicked. Four clicks therefore give descending, ascending, descending, ascending. Rows start in
// file order b, A, c.
void tst_ReportForms::sortFlipsOneDirection()
{
    f->add(account("alice", "b", "one", "9/30/2024", "1/1/2024"));
    f->add(account("alice", "A", "two", "10/1/2024", "1/1/2024"));
    f->add(account("alice", "c", "three", "1/5/2024", "1/1/2024"));
    QWidget* form = f->open(QStringLiteral("expiry"));
    // 99999 days takes in all three records, including the one already expired.
    Fixture::run(form, QStringLiteral("99999"));
    auto* list
        = f->windows(resultName("expiry")).first()->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    QCOMPARE(column(list, 0), QStringList({"b", "A", "c"}));

    clickHeader(list, 0); // first click, on any column: descending
    QCOMPARE(column(list, 0), QStringList({"c", "b", "A"}));
    clickHeader(list, 5); // another column flips to ascending, dates compared as texts
    QCOMPARE(column(list, 5), QStringList({"1/5/2024", "10/1/2024", "9/30/2024"}));
    clickHeader(list, 5);
    QCOMPARE(column(list, 5), QStringList({"9/30/2024", "10/1/2024", "1/5/2024"}));
    // Fourth click: ascending again, now by name, so one, three, two.
    clickHeader(list, 1);
    QCOMPARE(column(list, 1), QStringList({"one", "three", "two"}));
}

// Walks the states idle, asking, showing and result only. While a parameter form is open the main
// window is disabled; it is enabled again once that form closes, even if a result stays.
void tst_ReportForms::lifecycle()
{
    QFETCH(QString, report);
    f->add(account("alice", "Office", "mail", "6/20/2024", DateToText(kToday)));
    QWidget& main = f->mainWindow;

    // idle -> asking
    QWidget* form = f->open(report);
    QVERIFY(!main.isEnabled());
    QVERIFY(form->isEnabled());

    // asking -> showing
    Fixture::run(form, QStringLiteral("5"));
    QWidget* result = f->windows(resultName(report)).value(0);
    QVERIFY(result);
    QVERIFY(!main.isEnabled());
    auto* caption = result->findChild<QLabel*>(QStringLiteral("Label1"));
    // Kept to show that later runs neither rebuild nor change the existing result.
    const QString shown = caption->text();

    // showing -> showing: Run again only brings the same result to the front
    Fixture::run(form, QStringLiteral("40"));
    QCOMPARE(f->windows(resultName(report)), QList<QWidget*> {result});
    QCOMPARE(caption->text(), shown);

    // showing -> result only: Cancel on the parameter form
    Fixture::click(form, "cmdCancel");
    QVERIFY(main.isEnabled());
    QVERIFY(f->windows(parameterName(report)).isEmpty());
    QVERIFY(result->isVisible() && result->isEnabled());

    // result only -> showing: the old result keeps working while the main window is disabled
    QWidget* again = f->open(report);
    QVERIFY(!main.isEnabled());
    QVERIFY(result->isEnabled());
    Fixture::run(again, QStringLiteral("7"));
    QCOMPARE(f->windows(resultName(report)), QList<QWidget*> {result});
    QCOMPARE(caption->text(), shown);

    // showing -> idle: Close on the result closes the parameter form too
    QPointer<QWidget> watched(result);
    Fixture::click(result, "cmdCancel");
    QVERIFY(main.isEnabled());
    QVERIFY(f->windows(resultName(report)).isEmpty());
    QVERIFY(f->windows(parameterName(report)).isEmpty());
    QTRY_VERIFY(!watched); // discarded once closed

    // asking -> idle
    form = f->open(report);
    Fixture::click(form, "cmdCancel");
    QVERIFY(main.isEnabled());
    QVERIFY(f->windows(parameterName(report)).isEmpty());

    // a new opening builds a new result with the new number
    form = f->open(report);
    Fixture::run(form, QStringLiteral("7"));
    // The caption holds the typed number between spaces, as in Last 7 Days.
    QVERIFY(f->windows(resultName(report)).value(0)->findChild<QLabel*>("Label1")->text().contains(" 7 "));
}

// Closing through the window frame acts like Cancel or Close: the main window is enabled again,
// and closing the result also closes the parameter form.
void tst_ReportForms::windowCloseActsAsButton()
{
    QFETCH(QString, report);
    QWidget* form = f->open(report);
    // close returning true shows the form accepted the close instead of ignoring it.
    QVERIFY(form->close());
    QVERIFY(f->mainWindow.isEnabled());

    form = f->open(report);
    Fixture::run(form, QStringLiteral("5"));
    QWidget* result = f->windows(resultName(report)).value(0);
    QVERIFY(result->close());
    QVERIFY(f->mainWindow.isEnabled());
    QVERIFY(f->windows(parameterName(report)).isEmpty());
}

// During the print callback, records whether the buttons were hidden, plus the list's geometry and
// last visible row. Afterwards it checks the list was not resized, the buttons came back, a
// non-empty PDF was written and the clipboard holds a picture the size of the window frame.
void tst_ReportForms::printHidesButtonsForThePicture()
{
    QFETCH(QString, report);
    // More rows than the list shows, so that a list grown into the buttons' room would show more.
    for (int i = 0; i < 60; ++i)
        f->add(account("alice", "Office", QStringLiteral("account %1").arg(i, 2, 10, QLatin1Char('0')),
            DateToText(kToday), DateToText(kToday)));
    QWidget* form = f->open(report);
    Fixture::run(form, QStringLiteral("5"));
    QWidget* result = f->windows(resultName(report)).value(0);
    QVERIFY(QTest::qWaitForWindowExposed(result));
    auto* print = result->findChild<QPushButton*>(QStringLiteral("cmdPrint"));
    auto* close = result->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    auto* list = result->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    const auto lastShownRow
        = [list] { return list->indexAt(QPoint(10, list->viewport()->height() - 1)).row(); };
    const QRect listOnScreen = list->geometry();
    const int lastRowOnScreen = lastShownRow();
    // The list must show some rows but not all 60, or a list grown into the buttons' room would
    // look the same.
    QVERIFY(lastRowOnScreen > 0 && lastRowOnScreen < 59);
    bool buttonsShownWhilePrinting = true;
    QRect listPrinted;
    int lastRowPrinted = -1;
    f->printer.onOpen = [&] {
        buttonsShownWhilePrinting = print->isVisible() || close->isVisible();
        listPrinted = list->geometry();
        lastRowPrinted = lastShownRow();
    };
    // Text, not an image, so any picture found afterwards comes from the print.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::mouseClick(print, Qt::LeftButton);

    QVERIFY(!buttonsShownWhilePrinting);
    // The picture holds exactly the rows that were on the screen.
    QCOMPARE(listPrinted, listOnScreen);
    QCOMPARE(lastRowPrinted, lastRowOnScreen);
    QVERIFY(print->isVisible() && close->isVisible());
    QVERIFY(f->messages.shown.isEmpty());
    QVERIFY(QFileInfo(f->printer.path).size() > 0);
    const QImage picture = QGuiApplication::clipboard()->image();
    // Dividing by the device pixel ratio gives logical pixels, which are compared with the frame
    // size including decorations.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), result->frameGeometry().size());
    QVERIFY(result->isVisible());
    QVERIFY(!f->mainWindow.isEnabled());
}

// An empty path makes the printer return null. The result shows one Print message saying nothing
// was printed and keeps its Print button visible.
void tst_ReportForms::printWithoutPrinterSaysSo()
{
    f->printer.path.clear();
    QWidget* form = f->open(QStringLiteral("update"));
    Fixture::run(form, QStringLiteral("5"));
    QWidget* result = f->windows(resultName("update")).value(0);

    Fixture::click(result, "cmdPrint");

    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.at(0).title, QStringLiteral("Print"));
    QVERIFY(f->messages.shown.at(0).text.contains(QStringLiteral("Nothing was printed")));
    QVERIFY(result->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->isVisible());
}

// A directory named like the account file makes the read fail. One Report message appears, no
// result opens and the parameter form stays up.
void tst_ReportForms::unreadableAccountFileIsReported()
{
    QVERIFY(QDir(f->dir.path()).mkdir(QStringLiteral("secured_db.enc")));
    QWidget* form = f->open(QStringLiteral("expiry"));

    Fixture::run(form, QStringLiteral("5"));

    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.at(0).title, QStringLiteral("Report"));
    QVERIFY(f->windows(resultName("expiry")).isEmpty());
    QVERIFY(form->isVisible());
}

QTEST_MAIN(tst_ReportForms)
#include "tst_reportforms.moc"
