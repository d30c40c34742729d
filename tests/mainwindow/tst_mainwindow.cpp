/*
 * Drives frmMain through its visible behaviour with real widgets. It covers window placement saved
 * and restored in twips, the split between the category tree and the account list, filling,
 * filtering and sorting the list, secondary forms and how they disable the window, delete, print,
 * backup and restore, the row commands (edit, copy, open URL), search, keys and file dialogs. Each
 * test builds a Fixture whose temporary folder holds the data files and settings, with a signed-in
 * session and a fixed today, writes records straight into the store, then constructs the window,
 * which reads them. Scripted message boxes answer with the answers queued beforehand and record
 * what was shown and asked; fakes stand in for printers, file dialogs and the URL opener.
 */
#include "MainWindowProbes.h"
#include "common/ClipboardGuard.h"
#include "common/FileDialogService.h"
#include "common/FormSupport.h"
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountCommands.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidgetAction>
#include <QWindow>

namespace {

// Notes whether the main window took input at the moment each question was asked.
class WatchingMessages : public ScriptedMessages
{
public:
    // The window whose enabled state is sampled at each question. While it is null, every sample
    // is false.
    QWidget* window = nullptr;
    QList<bool> enabledWhenAsked;
    // Samples the window first, then lets the scripted answer go out as usual.
    Answer ask(const Question& question) override
    {
        enabledWhenAsked.append(window && window->isEnabled());
        return ScriptedMessages::ask(question);
    }
};

struct Fixture
{
    QTemporaryDir dir;
    Session session {dir.path()};
    WatchingMessages messages;

    // Each test signs in the same user with the same today. Settings go to a file in the temporary
    // folder, so placements are read from and written to that file only.
    Fixture()
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("secret")};
        session.setToday(QDate(2026, 3, 15));
    }
    void category(const QString& owner, const QString& name)
    {
        QVERIFY(session.store().AppendRecord(DataFile::Categories, JoinFields({owner, name})).ok());
    }
    // An account record of eleven fields: owner, category, name, number, user id, a fixed
    // password, three dates, URL and notes.
    void account(const QString& owner, const QString& category, const QString& name,
        const QString& number = {}, const QString& userId = {})
    {
        const QString record = JoinFields(
            {owner, category, name, number, userId, QStringLiteral("pw"), QStringLiteral("1/1/2026"),
                QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), QString(), QString()});
        QVERIFY(session.store().AppendRecord(DataFile::Accounts, record).ok());
    }
    // An account with every field given.
    void fullAccount(const QString& category, const QString& name, const QString& userId,
        const QString& password, const QString& url, const QString& notes = {})
    {
        // The account number is "n-" plus the name, which the search tests rely on: "n-for" finds
        // "n-Forum" with letter case set aside.
        const QString record = JoinFields({QStringLiteral("alice"), category, name,
            QStringLiteral("n-") + name, userId, password, QStringLiteral("1/1/2026"),
            QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), url, notes});
        QVERIFY(session.store().AppendRecord(DataFile::Accounts, record).ok());
    }
    // Appends a line that cannot be read as a record. The tree and list test expects it to be
    // skipped without any message.
    void damagedLine(DataFile file)
    {
        QFile f(session.store().path(file));
        QVERIFY(f.open(QIODevice::Append));
        f.write("NOT-A-CIPHER-LINE\r\n");
    }
    // The file's raw bytes, or an empty array when it cannot be opened. Compared before and after
    // a command to prove the command wrote nothing.
    QByteArray bytes(DataFile file) const
    {
        QFile f(session.store().path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes a placement in twips, as decimal text under the Settings group, where the window
    // reads it at construction.
    void setPlacement(int left, int top, int width, int height)
    {
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("MainLeft"), QString::number(left));
        settings.setValue(QStringLiteral("MainTop"), QString::number(top));
        settings.setValue(QStringLiteral("MainWidth"), QString::number(width));
        settings.setValue(QStringLiteral("MainHeight"), QString::number(height));
    }
    // Reads one saved setting as text; empty when the key is absent.
    QString saved(const QString& key) const
    {
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return settings.value(QStringLiteral("Settings/") + key).toString();
    }
};

int rowCount(frmMain& w)
{
    return list(w)->model()->rowCount();
}

// The text the list shows in a row and column.
QString cell(frmMain& w, int row, int c)
{
    return list(w)->model()->index(row, c).data().toString();
}

// Rectangle of the row's first cell in viewport coordinates, where mouse events for that row are
// sent.
QRect rowRect(frmMain& w, int row)
{
    return list(w)->visualRect(list(w)->model()->index(row, 0));
}

// Selects the whole row through the selection model without moving the current index, unlike a
// click.
void selectRow(frmMain& w, int row)
{
    list(w)->selectionModel()->select(
        list(w)->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool isRowSelected(frmMain& w, int row)
{
    return list(w)->selectionModel()->isRowSelected(row, {});
}

QStringList column(frmMain& w, int c)
{
    QStringList texts;
    for (int i = 0; i < rowCount(w); ++i)
        texts << cell(w, i, c);
    return texts;
}

// What the account form announces after a save.
AccountEntry savedEntry(const QString& category, const QString& name, const QString& number,
    const QString& userId, const QString& url = {}, const QString& notes = {})
{
    // Fields that are not set keep their default values.
    AccountEntry e;
    e.category = category;
    e.name = name;
    e.number = number;
    e.userId = userId;
    e.url = url;
    e.notes = notes;
    return e;
}

// A real mouse click at the node's centre, so the tree's own click handling runs instead of just a
// change of current item.
void clickNode(frmMain& w, QTreeWidgetItem* node)
{
    QTest::mouseClick(tree(w)->viewport(), Qt::LeftButton, {}, tree(w)->visualItemRect(node).center());
}

void clickHeader(frmMain& w, int section)
{
    QHeaderView* header = list(w)->header();
    // Clicks 10 pixels into the section, but never past 2 pixels inside the viewport's right edge.
    // Worked example: a section starting at 600 in a 550-pixel viewport is clicked at x 548.
    const int x = qMin(header->sectionViewportPosition(section) + 10, header->viewport()->width() - 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// A double click as the mouse gives it: a click, then a second press that the system reports as double.
void doubleClick(QWidget* target, QPoint at)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
}

void trigger(frmMain& w, const QString& name)
{
    // QVERIFY2 here leaves only this helper when it fails; the failure is recorded and the test
    // continues.
    QAction* action = w.findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    // Toolbar commands are clicked on their buttons, menu items triggered as the menu does.
    if (name.startsWith(QLatin1String("tb"))) {
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("tbToolBar"));
        QWidget* button = bar->widgetForAction(action);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        action->trigger();
    }
}

// The open window of that object name.

void showWindow(frmMain& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Gives the window the size whose outer width, frame included, is that many pixels.
void resizeOuter(QWidget& w, int outerWidth)
{
    // The frame's extra width is taken off the target. Worked example: with 10 pixels of frame
    // across, an outer width of 600 gives a client width of 590.
    w.resize(outerWidth - (w.frameGeometry().width() - w.width()), w.height());
}

// Records what the main list showed at each message.
class ListWatchingMessages : public ScriptedMessages
{
public:
    QTreeView* list = nullptr;
    QList<QStringList> rowsWhenShown;
    // Stores each row as "category/name" before passing the message on, so a test can see what the
    // list held when the message appeared.
    void inform(const Message& message) override
    {
        QStringList rows;
        const QAbstractItemModel* model = list ? list->model() : nullptr;
        for (int i = 0; model && i < model->rowCount(); ++i)
            rows << model->index(i, 0).data().toString() + QLatin1Char('/')
                    + model->index(i, 1).data().toString();
        rowsWhenShown.append(rows);
        ScriptedMessages::inform(message);
    }
};

// Answers every file dialog with one path.
class FixedFile : public FileDialogService
{
public:
    QString path;
    QStringList folders; // where each dialog opened
    QString saveFileName(const QString&, const QString&, const QString& folder) override
    {
        folders << folder;
        return path;
    }
    QString openFileName(const QString&, const QString&, const QString& folder) override
    {
        folders << folder;
        return path;
    }
};

// Prints to a PDF file instead of a real printer.
class PdfPrinter : public PrinterProvider
{
public:
    QString path;
    // Returns a new printer on each call, set to write a PDF to path, so the test can check that
    // the file exists.
    std::unique_ptr<QPrinter> open() override
    {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
};

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void firstRunOpensAtDefaultPlacement();
    void closeSavesPlacementAndViewMode();
    void minimizedCloseKeepsPlacement();
    void unreachablePlacementOpensAtDefault_data();
    void unreachablePlacementOpensAtDefault();
    void restoredPlacementFitsTheScreen_data();
    void restoredPlacementFitsTheScreen();
    void keepsMinimumWidth();
    void treeWidthClamp_data();
    void treeWidthClamp();
    void splitDragIsClampedOnRelease_data();
    void splitDragIsClampedOnRelease();
    void resizesKeepTheSplit();

    void fillsTreeAndListOfSignedInUserOnly();
    void nodeClickListsExactlyThatCategory();
    void nodeListsAccountsOfExactlyItsText_data();
    void nodeListsAccountsOfExactlyItsText();
    void nothingIsChosenUntilTheUserChooses_data();
    void nothingIsChosenUntilTheUserChooses();
    void headerClicksFlipOneSortDirection();
    void headerSortLastsThroughNewListings_data();
    void headerSortLastsThroughNewListings();
    void doubleClickOpensAccountForEditing();
    void doubleClickBesideRowsDoesNothing();
    void editSaveUpdatesTheRowBeforeItsMessage();
    void rebuildReadsFilesAgain();
    void largeListFillsQuickly();

    void menuAndToolbarNames();
    void secondaryFormDisablesMainWindow_data();
    void secondaryFormDisablesMainWindow();
    void aboutOkEnablesMainWindow();
    void aboutTellsWhatTheEnciphermentProtects();
    void activatingTheDisabledWindowActivatesItsForm();
    void formsChangeTreeAndList();
    void closingMainWindowClosesOtherForms_data();
    void closingMainWindowClosesOtherForms();

    void deleteCategoryRefusals_data();
    void deleteCategoryRefusals();
    void deleteCategoryAnswers_data();
    void deleteCategoryAnswers();
    void deleteAccountRefusals_data();
    void deleteAccountRefusals();
    void deleteAccountAnswers_data();
    void deleteAccountAnswers();

    void printAsksFirst_data();
    void printAsksFirst();
    void printedPictureGoesLikeACopiedPassword_data();
    void printedPictureGoesLikeACopiedPassword();
    void backupAndRestoreRebuildTheViews();
    void reportDisablesMainWindowUntilCancelled_data();
    void reportDisablesMainWindowUntilCancelled();

    void listCommandsInTheMenus_data();
    void listCommandsInTheMenus();
    void contextMenuOnARow_data();
    void contextMenuOnARow();
    void commandsWithoutAChosenRowSaySo_data();
    void commandsWithoutAChosenRowSaySo();
    void copyMarksTheSecretAndTellsTheStatus_data();
    void copyMarksTheSecretAndTellsTheStatus();
    void copyRefusals_data();
    void copyRefusals();
    void copyFindsTheAccountAfterTheFileChanged_data();
    void copyFindsTheAccountAfterTheFileChanged();
    void ctrlCInATextBoxCopiesItsText();
    void copiedPasswordGoesWithTheWindow();
    void openUrl_data();
    void openUrl();
    void searchListsEveryCategoryThenGoesBack_data();
    void searchListsEveryCategoryThenGoesBack();
    void searchRowsTakeTheCommands();
    void searchFindsWhatTheFormsSaved();
    void nodeClickEndsTheSearch();
    void deletedCategoryIsNoLongerFound();
    void halfDoneDeleteCategoryShowsTheFiles();
    void listKeys_data();
    void listKeys();
    void f1OpensHelp();
    void fileDialogsOpenInTheLastFolder();
};

void tst_MainWindow::cleanup()
{
    // Closes every top-level window and runs deferred deletions, so forms and windows from one
    // test cannot be found by the next.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- placement -------------------------------------------------------------------------------

void tst_MainWindow::firstRunOpensAtDefaultPlacement()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Torvanel Password Manager 1.3"));
    // The placement is the outer window, frame and title bar included.
    QVERIFY(w.frameGeometry().size() != w.size());
    // The default placement is 1000, 1000, 6500, 6500 twips, converted to pixels for this window's
    // screen.
    QCOMPARE(w.frameGeometry(),
        QRect(TwipsToPixels(1000, &w), TwipsToPixels(1000, &w), TwipsToPixels(6500, &w),
            TwipsToPixels(6500, &w)));
    // The tree's default width is 1965 twips.
    QCOMPARE(tree(w)->width(), TwipsToPixels(1965, &w));
}

void tst_MainWindow::closeSavesPlacementAndViewMode()
{
    Fixture f;
    f.setPlacement(1500, 1200, 7500, 6000);
    frmMain w(f.session, f.messages);
    showWindow(w);
    // At 15 twips to the pixel, the saved 1500, 1200, 7500 and 6000 twips open as 100, 80, 500 and
    // 400 pixels.
    QCOMPARE(w.frameGeometry(), QRect(100, 80, 500, 400));
    // The frame is the difference between the outer and client sizes. Taking it off below makes
    // the outer size exactly 480 by 420.
    const QSize frame = w.frameGeometry().size() - w.size();
    w.move(60, 30);
    w.resize(QSize(480, 420) - frame);
    trigger(w, QStringLiteral("mnuFileClose"));
    QVERIFY(!w.isVisible());
    // 15 twips to the pixel at 96 dots per inch; stored as decimal text; the frame included.
    QCOMPARE(f.saved(QStringLiteral("MainLeft")), QStringLiteral("900"));
    // Worked example: left 60 × 15 = 900, top 30 × 15 = 450, width 480 × 15 = 7200, height 420 ×
    // 15 = 6300.
    QCOMPARE(f.saved(QStringLiteral("MainTop")), QStringLiteral("450"));
    QCOMPARE(f.saved(QStringLiteral("MainWidth")), QStringLiteral("7200"));
    QCOMPARE(f.saved(QStringLiteral("MainHeight")), QStringLiteral("6300"));
    QCOMPARE(f.saved(QStringLiteral("ViewMode")), QStringLiteral("3"));
}

void tst_MainWindow::minimizedCloseKeepsPlacement()
{
    Fixture f;
    f.setPlacement(1500, 1200, 7500, 6000);
    frmMain w(f.session, f.messages);
    showWindow(w);
    w.move(10, 10);
    // The window is moved and then minimized. Closing it while minimized leaves the saved values
    // unchanged.
    w.showMinimized();
    QVERIFY(w.isMinimized());
    w.close();
    // 1500 and 7500 are the values setPlacement wrote, kept although the window had been moved to
    // 10, 10.
    QCOMPARE(f.saved(QStringLiteral("MainLeft")), QStringLiteral("1500"));
    QCOMPARE(f.saved(QStringLiteral("MainWidth")), QStringLiteral("7500"));
    QCOMPARE(f.saved(QStringLiteral("ViewMode")), QStringLiteral("3"));
}

void tst_MainWindow::unreachablePlacementOpensAtDefault_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("kept");
    // The offscreen screen is 800 x 800 pixels, 12000 x 12000 twips.
    QTest::newRow("on screen") << 3000 << 2000 << true;
    // 10000 twips is about 667 pixels, still inside the 800-pixel screen, so the window can be
    // reached there.
    QTest::newRow("mostly off the right edge but reachable") << 10000 << 2000 << true;
    // 30000 twips is 2000 pixels, far past the right edge of the only screen.
    QTest::newRow("monitor on the right removed") << 30000 << 2000 << false;
    QTest::newRow("monitor on the left removed") << -20000 << 1000 << false;
    QTest::newRow("below every screen") << 1000 << 40000 << false;
}

void tst_MainWindow::unreachablePlacementOpensAtDefault()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, kept);
    Fixture f;
    f.setPlacement(left, top, 6000, 5000);
    frmMain w(f.session, f.messages);
    // The kept width is written as 400 pixels directly: 6000 twips at 15 to the pixel.
    const QRect expected = kept
        ? QRect(TwipsToPixels(left, &w), TwipsToPixels(top, &w), 400, TwipsToPixels(5000, &w))
        : QRect(TwipsToPixels(1000, &w), TwipsToPixels(1000, &w), TwipsToPixels(6500, &w),
            TwipsToPixels(6500, &w));
    QCOMPARE(QRect(w.pos(), w.size()), expected);
}

void tst_MainWindow::restoredPlacementFitsTheScreen_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");
    // The rectangle the function falls back on when a saved placement reaches no area.
    const QRect fallback(67, 67, 433, 433);
    QTest::newRow("fits: kept") << QRect(100, 50, 600, 500) << QRect(100, 50, 600, 500);
    QTest::newRow("whole screen: kept") << QRect(0, 0, 1280, 1000) << QRect(0, 0, 1280, 1000);
    QTest::newRow("partly off the right edge but fits: kept")
        << QRect(1000, 100, 600, 500) << QRect(1000, 100, 600, 500);
    // Saved at a scale factor of 1 on this screen, read back at 2: twice the size in pixels.
    QTest::newRow("larger than the screen: fitted") << QRect(134, 134, 2400, 1900) << QRect(0, 0, 1280, 1000);
    // Worked example: the width of 1500 exceeds the first area's 1280, so it becomes 1280 and the
    // left edge moves to 0; the height of 500 fits and is kept.
    QTest::newRow("too wide only: narrowed and moved in")
        << QRect(300, 200, 1500, 500) << QRect(0, 200, 1280, 500);
    // The height of 1200 is cut to 1000 and the top moved to 0. The left edge stays at 300 because
    // the width fits.
    QTest::newRow("too tall only: shortened, stays at its left")
        << QRect(300, 100, 500, 1200) << QRect(300, 0, 500, 1000);
    // The rectangle starts at x 1400, inside the second area, so it is fitted to that area's 800
    // by 600.
    QTest::newRow("on the second screen, larger than it")
        << QRect(1400, 0, 900, 900) << QRect(1280, 0, 800, 600);
    // At 5000, 5000 the rectangle touches neither area.
    QTest::newRow("unreachable: the default") << QRect(5000, 5000, 400, 400) << fallback;
}

void tst_MainWindow::restoredPlacementFitsTheScreen()
{
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    // Two areas side by side: 1280 by 1000, and to its right 800 by 600.
    const QList<QRect> areas {QRect(0, 0, 1280, 1000), QRect(1280, 0, 800, 600)};
    QCOMPARE(RestoredPlacement(saved, QRect(67, 67, 433, 433), areas), expected);
}

void tst_MainWindow::keepsMinimumWidth()
{
    Fixture f;
    f.setPlacement(1000, 1000, 1200, 5000);
    frmMain w(f.session, f.messages);
    showWindow(w);
    // The least width is that of the outer window.
    QCOMPARE(w.frameGeometry().width(), TwipsToPixels(3000, &w));
    // Shrinking below the least width is refused: the outer width stays 3000 twips. The tree is
    // then held to 1500 twips, as the "narrowest window" row of the clamp data gives.
    w.resize(100, 300);
    QCOMPARE(w.frameGeometry().width(), TwipsToPixels(3000, &w));
    QCOMPARE(tree(w)->width(), TwipsToPixels(1500, &w));

    // A saved placement larger than the screen opens fitted into it.
    f.setPlacement(1000, 1000, 30000, 30000);
    frmMain large(f.session, f.messages);
    showWindow(large);
    // A saved placement of 30000 twips square is fitted exactly to the screen's available area.
    QCOMPARE(large.frameGeometry(), large.screen()->availableGeometry());
}

void tst_MainWindow::treeWidthClamp_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expected");
    // The clamp keeps x at least 1500 from each edge, so for a 6500-wide window it stays between
    // 1500 and 5000.
    QTest::newRow("design split") << 1965 << 6500 << 1965;
    QTest::newRow("too near the left edge") << 600 << 6500 << 1500;
    QTest::newRow("at the left limit") << 1500 << 6500 << 1500;
    QTest::newRow("too near the right edge") << 6000 << 6500 << 5000;
    QTest::newRow("at the right limit") << 5000 << 6500 << 5000;
    // For a 3000-wide window both limits are 1500, so 2000 becomes 1500.
    QTest::newRow("narrowest window") << 2000 << 3000 << 1500;
    // For 2500 the right limit is 1000, below the left limit of 1500; the right limit wins and the
    // result is 1000.
    QTest::newRow("narrower than both edges: right edge wins") << 100 << 2500 << 1000;
}

void tst_MainWindow::treeWidthClamp()
{
    QFETCH(int, x);
    QFETCH(int, windowWidth);
    QFETCH(int, expected);
    // The third argument is the margin kept from each edge, 1500 twips here.
    QCOMPARE(ClampTreeWidth(x, windowWidth, 1500), expected);
}

void tst_MainWindow::splitDragIsClampedOnRelease_data()
{
    QTest::addColumn<int>("fromLeft"); // twips; negative counts from the right edge
    QTest::addColumn<int>("treeWidth"); // twips; negative counts from the right edge
    QTest::newRow("600 from the left") << 600 << 1500;
    QTest::newRow("600 from the right") << -600 << -1500;
    QTest::newRow("inside the limits") << 3000 << 3000;
}

void tst_MainWindow::splitDragIsClampedOnRelease()
{
    QFETCH(int, fromLeft);
    QFETCH(int, treeWidth);
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    auto* splitter = w.findChild<QSplitter*>(QStringLiteral("imgSplitter"));
    // Without opaque resize the splitter shows only a line while dragging and moves the panes on
    // release, which is where the clamp is applied.
    QVERIFY(!splitter->opaqueResize());
    QSplitterHandle* handle = splitter->handle(1);
    // Converts twips to pixels; a negative amount counts back from the outer right edge. Worked
    // example: -1500 gives the frame width minus 100 pixels.
    const auto px = [&](int twips) {
        return twips >= 0 ? TwipsToPixels(twips, &w) : w.frameGeometry().width() - TwipsToPixels(-twips, &w);
    };

    const int y = handle->height() / 2;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, y));
    // px gives window coordinates, but the mouse events are relative to the handle, so the
    // handle's own x is subtracted.
    QTest::mouseMove(handle, QPoint(px(fromLeft) - handle->x(), y));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(px(fromLeft) - handle->x(), y));
    QCOMPARE(tree(w)->width(), px(treeWidth));
    // The tree's title label follows the tree's new width.
    QCOMPARE(w.findChild<QWidget*>(QStringLiteral("lblTitle0"))->width(), px(treeWidth));
}

void tst_MainWindow::resizesKeepTheSplit()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    int x = TwipsToPixels(2500, &w);
    // SizeControls puts the split at 2500 twips before the resizes.
    w.SizeControls(x);
    auto* title = w.findChild<QWidget*>(QStringLiteral("lblTitle1"));
    auto* list = w.findChild<QWidget*>(QStringLiteral("lvListView"));
    const int inset = TwipsToPixels(20, &w);
    // Outer widths in pixels. The narrowest, 350, is 5250 twips, whose right limit of 3750 still
    // lies beyond 2500, so the split holds every time.
    for (int width : {600, 700, 350, 480}) {
        resizeOuter(w, width);
        QCOMPARE(tree(w)->width(), TwipsToPixels(2500, &w));
        // The "Accounts" title spans the list, whichever way the window went.
        const int titleRight = title->mapTo(&w, QPoint(title->width(), 0)).x();
        const int listRight = list->mapTo(&w, QPoint(list->width(), 0)).x();
        // The list's title ends 20 twips short of the list's right edge.
        QCOMPARE(titleRight, listRight - inset);
    }
    // Narrowing past the split moves it, and it stays moved.
    resizeOuter(w, TwipsToPixels(3500, &w));
    // An outer width of 3500 twips leaves a right limit of 2000, so the split moves there.
    // Widening again to 600 pixels does not bring it back to 2500.
    QCOMPARE(tree(w)->width(), TwipsToPixels(2000, &w));
    resizeOuter(w, 600);
    QCOMPARE(tree(w)->width(), TwipsToPixels(2000, &w));
}

// --- tree and list ---------------------------------------------------------------------------

void tst_MainWindow::fillsTreeAndListOfSignedInUserOnly()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("bob"), QStringLiteral("Bob's"));
    f.damagedLine(DataFile::Categories);
    // Owners compare with letter case, so this capitalised owner is someone else and its category
    // is not shown.
    f.category(QStringLiteral("Alice"), QStringLiteral("Other case owner"));
    // Category names that differ only in letter case become separate nodes.
    f.category(QStringLiteral("alice"), QStringLiteral("work"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"), QStringLiteral("42"),
        QStringLiteral("al"));
    f.account(QStringLiteral("bob"), QStringLiteral("Work"), QStringLiteral("Bob mail"));
    f.damagedLine(DataFile::Accounts);
    // An account whose category has no node is still listed.
    f.account(QStringLiteral("alice"), QStringLiteral("Gone"), QStringLiteral("Orphan"));

    frmMain w(f.session, f.messages);
    QCOMPARE(tree(w)->topLevelItemCount(), 1);
    QCOMPARE(root(w)->text(0), QStringLiteral("Password Categories"));
    QCOMPARE(root(w)->data(0, Qt::UserRole).toString(), QStringLiteral("r"));
    QVERIFY(root(w)->isExpanded());
    // Damaged lines and other owners' categories are skipped, leaving the two nodes in file order.
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("work")}));
    QVERIFY(tree(w)->isHeaderHidden());

    const QAbstractItemModel* model = list(w)->model();
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Category Name"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Account Name"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Account No"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("User Id"));
    QVERIFY(!list(w)->rootIsDecorated());
    QVERIFY(list(w)->allColumnsShowFocus());
    QCOMPARE(list(w)->selectionBehavior(), QAbstractItemView::SelectRows);
    // At first the list shows every account of the user in file order, the one without a node
    // included.
    QCOMPARE(column(w, 1), (QStringList {QStringLiteral("Mail"), QStringLiteral("Orphan")}));
    QCOMPARE(cell(w, 0, 0), QStringLiteral("Work"));
    QCOMPARE(cell(w, 0, 2), QStringLiteral("42"));
    QCOMPARE(cell(w, 0, 3), QStringLiteral("al"));
    // Damaged lines are skipped without any message.
    QVERIFY(f.messages.shown.isEmpty());

    // A user with nothing sees the root alone and an empty list.
    f.session.SignedInUser = {QStringLiteral("carol"), QStringLiteral("x")};
    // The second window is built after the user changes, because each window reads the signed-in
    // user's records when constructed.
    frmMain empty(f.session, f.messages);
    QCOMPARE(root(empty)->childCount(), 0);
    QCOMPARE(rowCount(empty), 0);
}

void tst_MainWindow::nodeClickListsExactlyThatCategory()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Password Categories"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("a1"));
    f.account(QStringLiteral("alice"), QStringLiteral("work"), QStringLiteral("a2"));
    f.account(QStringLiteral("bob"), QStringLiteral("Work"), QStringLiteral("b1"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("a3"));
    f.account(QStringLiteral("alice"), QStringLiteral("Gone"), QStringLiteral("a4"));

    frmMain w(f.session, f.messages);
    showWindow(w);
    const QStringList all {
        QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4")};

    // Clicking a category lists only the accounts with exactly its name, and stores the node's
    // text as SelectedCategory.
    clickNode(w, root(w)->child(0));
    QCOMPARE(column(w, 1), (QStringList {QStringLiteral("a1"), QStringLiteral("a3")}));
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Work"));

    clickNode(w, root(w)->child(1));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("a2")});
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("work"));

    clickNode(w, root(w)->child(2)); // named like the root: lists everything
    QCOMPARE(column(w, 1), all);

    clickNode(w, root(w));
    QCOMPARE(column(w, 1), all);
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Password Categories"));

    // Clicking the node that is already chosen reads the file again.
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("a5"));
    // a5 was written after the list was filled. The second click on the root shows it, making 5
    // rows.
    clickNode(w, root(w));
    QCOMPARE(column(w, 1).size(), 5);

    // The keyboard chooses nodes too.
    tree(w)->setFocus();
    // From the root, Down moves to the first node, Work, which lists its three accounts, the new
    // one included.
    QTest::keyClick(tree(w), Qt::Key_Down);
    QCOMPARE(column(w, 1), (QStringList {QStringLiteral("a1"), QStringLiteral("a3"), QStringLiteral("a5")}));
}

void tst_MainWindow::nodeListsAccountsOfExactlyItsText_data()
{
    QTest::addColumn<int>("node"); // child of the root; -1 for the root itself
    QTest::addColumn<QStringList>("accounts");
    const QStringList all {"a1", "a2", "a3", "a4", "a5"};
    QTest::newRow("Work") << 0 << QStringList {"a1"};
    QTest::newRow("work: letter case counts") << 1 << QStringList {"a2"};
    QTest::newRow("empty name: only accounts without a category name") << 2 << QStringList {"a3", "a5"};
    QTest::newRow("named like the root: every account") << 3 << all;
    QTest::newRow("the root: every account") << -1 << all;
}

void tst_MainWindow::nodeListsAccountsOfExactlyItsText()
{
    QFETCH(int, node);
    QFETCH(QStringList, accounts);
    Fixture f;
    for (const char* name : {"Work", "work", "", "Password Categories"})
        f.category(QStringLiteral("alice"), QString::fromLatin1(name));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("a1"));
    f.account(QStringLiteral("alice"), QStringLiteral("work"), QStringLiteral("a2"));
    f.account(QStringLiteral("alice"), QString(), QStringLiteral("a3"));
    // Another owner's account with an empty category stays out of the empty-named node.
    f.account(QStringLiteral("bob"), QString(), QStringLiteral("b1"));
    f.account(QStringLiteral("alice"), QStringLiteral("Gone"), QStringLiteral("a4"));
    f.account(QStringLiteral("alice"), QString(), QStringLiteral("a5"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    QTreeWidgetItem* chosen = node < 0 ? root(w) : root(w)->child(node);
    clickNode(w, chosen);
    QCOMPARE(column(w, 1), accounts);
    // SelectedCategory takes the chosen node's text, the root's text included.
    QCOMPARE(f.session.SelectedCategory, chosen->text(0));
}

void tst_MainWindow::nothingIsChosenUntilTheUserChooses_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("category"); // what Add Account then preselects
    QTest::newRow("window shown, tree focused") << "focus"
                                                << ""
                                                << "";
    // Backtab from the list moves the keyboard into the tree without choosing a node.
    QTest::newRow("tree entered with the keyboard") << "tab"
                                                    << ""
                                                    << "";
    // With the root chosen, the Add Account form preselects Work, the first node.
    QTest::newRow("root clicked") << "root"
                                  << "Password Categories"
                                  << "Work";
    QTest::newRow("node clicked") << "node"
                                  << "Home"
                                  << "Home";
    QTest::newRow("moved to with the keyboard") << "down"
                                                << "Work"
                                                << "Work";
}

void tst_MainWindow::nothingIsChosenUntilTheUserChooses()
{
    QFETCH(QString, action);
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Home"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The "tab" row enters the tree from the list with Backtab; the other rows give the tree focus
    // directly.
    if (action == QLatin1String("tab")) {
        list(w)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list(w), Qt::Key_Backtab);
    } else {
        tree(w)->setFocus(Qt::OtherFocusReason);
    }
    QVERIFY(tree(w)->hasFocus());
    if (action == QLatin1String("root"))
        clickNode(w, root(w));
    else if (action == QLatin1String("node"))
        clickNode(w, root(w)->child(1));
    else if (action == QLatin1String("down"))
        QTest::keyClick(tree(w), Qt::Key_Down);
    // QTEST compares against the data column of that name for the current row.
    QTEST(f.session.SelectedCategory, "selected");

    trigger(w, QStringLiteral("tbAddAccount"));
    QWidget* form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    // The category box shows what Add Account preselected.
    QTEST(form->findChild<QComboBox*>(QStringLiteral("CategoryList"))->currentText(), "category");
    form->close();
}

void tst_MainWindow::headerClicksFlipOneSortDirection()
{
    Fixture f;
    f.account(QStringLiteral("alice"), QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("3"));
    f.account(QStringLiteral("alice"), QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("1"));
    f.account(QStringLiteral("alice"), QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("2"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(column(w, 0), (QStringList {"B", "C", "A"})); // file order until a header is clicked

    // Texts compare letter case aside, as in the reports: "X" sorts before "y".
    clickHeader(w, 1);
    // Worked example: the first header click sorts descending, and case is ignored, so the order
    // is z, y, X.
    QCOMPARE(column(w, 1), (QStringList {"z", "y", "X"}));
    clickHeader(w, 1);
    QCOMPARE(column(w, 1), (QStringList {"X", "y", "z"}));
    // One direction for the whole list: another column continues the alternation.
    clickHeader(w, 0);
    // The next click, though on column 0, continues the alternation and sorts descending: C, B, A.
    // Column 2 then sorts ascending: 1, 2, 3.
    QCOMPARE(column(w, 0), (QStringList {"C", "B", "A"}));
    clickHeader(w, 2);
    QCOMPARE(column(w, 2), (QStringList {"1", "2", "3"}));
}

void tst_MainWindow::doubleClickOpensAccountForEditing()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Bank"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    // A double click on the second row, Home/Bank.
    doubleClick(list(w)->viewport(), rowRect(w, 1).center());

    auto* form = qobject_cast<frmPasswordDataEntry*>(openWindow("frmPasswordDataEntry"));
    QVERIFY(form);
    QVERIFY(!w.isEnabled());
    QVERIFY(form->isEnabled());
    QCOMPARE(f.session.EntryMode, QStringLiteral("ListView"));
    // The form empties these once it has read them; what it found shows in its fields.
    QVERIFY(isRowSelected(w, 1));

    // The signal is emitted directly instead of saving through the form. The window rewrites only
    // row 1, the row that was opened, and leaves row 0's Mail untouched.
    emit form->accountChanged(savedEntry(
        QStringLiteral("Savings"), QStringLiteral("Bank 2"), QStringLiteral("77"), QStringLiteral("me")));
    QCOMPARE(cell(w, 1, 0), QStringLiteral("Savings"));
    QCOMPARE(cell(w, 1, 1), QStringLiteral("Bank 2"));
    QCOMPARE(cell(w, 1, 3), QStringLiteral("me"));
    QCOMPARE(cell(w, 0, 1), QStringLiteral("Mail"));

    form->close();
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::doubleClickBesideRowsDoesNothing()
{
    Fixture f;
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    // A point 5 pixels above the bottom of the viewport, below the only row.
    const QPoint below(10, list(w)->viewport()->height() - 5);
    doubleClick(list(w)->viewport(), below);
    QVERIFY(w.isEnabled());
    QVERIFY(!openWindow("frmPasswordDataEntry"));
    // EntryMode stays empty because no edit began.
    QVERIFY(f.session.EntryMode.isEmpty());
}

void tst_MainWindow::editSaveUpdatesTheRowBeforeItsMessage()
{
    Fixture f;
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Bank"));
    ListWatchingMessages messages;
    frmMain w(f.session, messages);
    // The watcher reads this list at each message.
    messages.list = list(w);
    showWindow(w);
    doubleClick(list(w)->viewport(), rowRect(w, 1).center());
    QWidget* form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("AccountNameText"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Savings"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);

    QCOMPARE(messages.shown, (QList<Message> {{"Account", kAccountChanged}}));
    // When the message appeared, row 1 already read Home/Savings.
    QCOMPARE(messages.rowsWhenShown, (QList<QStringList> {{"Work/Mail", "Home/Savings"}}));
    // The form stays on the same account, showing it as saved.
    QVERIFY(form->isVisible());
    QCOMPARE(name->text(), QStringLiteral("Savings"));
    // The form is still open, so the main window stays disabled.
    QVERIFY(!w.isEnabled());
    form->close();
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::rebuildReadsFilesAgain()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    frmMain w(f.session, f.messages);
    // These records are written after construction; the window shows them only after the rebuild.
    f.category(QStringLiteral("alice"), QStringLiteral("Restored"));
    f.account(QStringLiteral("alice"), QStringLiteral("Restored"), QStringLiteral("Mail"));
    w.rebuildTreeAndList();
    // The rebuild replaces the root instead of adding a second one.
    QCOMPARE(tree(w)->topLevelItemCount(), 1);
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("Restored")}));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("Mail")});
}

void tst_MainWindow::largeListFillsQuickly()
{
    Fixture f;
    QStringList records;
    // 100000 accounts spread over seven categories by i % 7.
    for (int i = 0; i < 100000; ++i)
        records << JoinFields({QStringLiteral("alice"), QStringLiteral("Cat %1").arg(i % 7),
            QStringLiteral("Account %1").arg(i), QString::number(i), QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("1/1/2026"), QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), QString(),
            QString()});
    QVERIFY(f.session.store().AppendRecords({{DataFile::Accounts, records}}).ok());

    // The timer covers construction, showing, one header sort and one rebuild.
    QElapsedTimer timer;
    timer.start();
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(rowCount(w), 100000);
    clickHeader(w, 1);
    w.rebuildTreeAndList();
    QCOMPARE(rowCount(w), 100000);
    // Two fills and a sort; row-by-row insertion with repaints takes minutes.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
}

// --- menus, toolbar, secondary forms ---------------------------------------------------------

void tst_MainWindow::menuAndToolbarNames()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    const QList<std::pair<const char*, const char*>> items {
        {"mnuFileChangePassword", "Change &Master Password"},
        {"mnuFilePrints", "&Print"},
        {"mnuFileExport", "&Backup/Export"},
        {"mnuFileImport", "&Restore/Import"},
        {"mnuFileClose", "E&xit"},
        {"mnuAccountsAddAccount", "&Add Account"},
        {"mnuAccountsDeleteAccount", "&Delete Account"},
        {"mnuCategoryAddCategory", "Add &Category"},
        {"mnuCategoryDeleteCategory", "Delete Cate&gory"},
        {"mnuPasswordExpiry", "Password &Expiry Report"},
        {"mnuAccountUpdated", "Account &Updated Report"},
        {"mnuSystemHelp", "&Help"},
        {"mnuSystemAbout", "&About"},
        {"mnuSystemProtectVault", "&Protect Vault..."},
        {"mnuSystemRemoveProtection", "&Remove Protection..."},
    };
    // Each menu item is found by object name and its caption compared; "&" marks the access key.
    for (const auto& [name, caption] : items) {
        QAction* action = w.findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->text(), QLatin1String(caption));
    }
    const QList<std::pair<const char*, const char*>> menus {
        {"mnuFile", "&File"},
        {"mnuAccounts", "&Accounts"},
        {"mnuCategory", "&Category"},
        {"mnuReports", "&Reports"},
        {"mnuSystem", "&System"},
    };
    for (const auto& [name, caption] : menus) {
        QMenu* menu = w.findChild<QMenu*>(QLatin1String(name));
        QVERIFY2(menu, name);
        QCOMPARE(menu->title(), QLatin1String(caption));
    }
    auto* bar = w.findChild<QToolBar*>(QStringLiteral("tbToolBar"));
    QStringList keys, tips;
    for (QAction* action : bar->actions()) {
        if (qobject_cast<QWidgetAction*>(action))
            continue; // the search box and the space before it
        // Each button's data holds a key, compared in toolbar order below. Close carries the key
        // "Close" but the tooltip "Exit".
        keys << action->data().toString();
        tips << action->toolTip();
        // Every toolbar button must have an icon.
        QVERIFY(!action->icon().isNull());
    }
    QCOMPARE(
        keys, (QStringList {"Add Account", "Delete Category", "Delete Account", "Print", "Help", "Close"}));
    QCOMPARE(
        tips, (QStringList {"Add Account", "Delete Category", "Delete Account", "Print", "Help", "Exit"}));
}

void tst_MainWindow::secondaryFormDisablesMainWindow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("entryMode");
    QTest::newRow("change password") << "mnuFileChangePassword"
                                     << "frmChangePassword"
                                     << "";
    QTest::newRow("add account, menu") << "mnuAccountsAddAccount"
                                       << "frmPasswordDataEntry"
                                       << "Add_Accounts";
    QTest::newRow("add account, toolbar") << "tbAddAccount"
                                          << "frmPasswordDataEntry"
                                          << "Add_Accounts";
    QTest::newRow("add category") << "mnuCategoryAddCategory"
                                  << "frmAddCategory"
                                  << "";
    QTest::newRow("about") << "mnuSystemAbout"
                           << "frmAbout"
                           << "";
    QTest::newRow("protect vault") << "mnuSystemProtectVault"
                                   << "frmProtectVault"
                                   << "";
    QTest::newRow("remove protection") << "mnuSystemRemoveProtection"
                                       << "frmRemoveProtection"
                                       << "";
    QTest::newRow("password expiry report") << "mnuPasswordExpiry"
                                            << "frmPasswordExpRep"
                                            << "";
    QTest::newRow("account updated report") << "mnuAccountUpdated"
                                            << "frmAccountsUpdRep"
                                            << "";
}

void tst_MainWindow::secondaryFormDisablesMainWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    QFETCH(QString, entryMode);
    Fixture f;
    // EntryMode is set beforehand, so the Add Account rows prove the command overwrites it with
    // "Add_Accounts".
    f.session.EntryMode = QStringLiteral("ListView");
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, command);
    // Found by its object name, the form's own name.
    QWidget* opened = openWindow(form.toLatin1().constData());
    QVERIFY(opened);
    QVERIFY(!w.isEnabled());
    QVERIFY(opened->isEnabled());
    // A window of its own, owned by the main window so that a window manager keeps it above.
    QVERIFY(opened->isWindow());
    QVERIFY(!opened->parentWidget());
    QCOMPARE(opened->windowType(), Qt::Dialog);
    QVERIFY(opened->windowHandle());
    QCOMPARE(opened->windowHandle()->transientParent(), w.windowHandle());
    // The window tracks the form as its only open secondary form.
    QCOMPARE(w.secondaryForms().openForms(), QList<QWidget*> {opened});
    // Rows with an empty entryMode leave EntryMode unchecked.
    if (!entryMode.isEmpty())
        QCOMPARE(f.session.EntryMode, entryMode);
    // The window's own close command, as the frame's close button sends it.
    opened->close();
    // Closing through close() gives the main window its input back.
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::aboutOkEnablesMainWindow()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, QStringLiteral("mnuSystemAbout"));
    QWidget* about = openWindow("frmAbout");
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About Torvanel Password Manager"));
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
        QStringLiteral("Torvanel Password Manager Ver 1.3"));
    // The version and disclaimer labels must not be empty.
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text().isEmpty());
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("lblDisclaimer"))->text().isEmpty());
    QVERIFY(about->findChild<QLabel*>(QStringLiteral("picIcon")));
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    // Clicking Ok hides the About form and enables the main window again.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::aboutTellsWhatTheEnciphermentProtects()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, QStringLiteral("mnuSystemAbout"));
    QWidget* about = openWindow("frmAbout");
    QVERIFY(about);
    const QString notice = about->findChild<QLabel*>(QStringLiteral("lblDisclaimer"))->text();
    // Each point of the notice, as the user must read it.
    for (const char* point : {"forgotten master password cannot be recovered",
             "built into every copy of this program", "protects against a casual look",
             "does not protect against anyone who has the files and a copy of the program", "permissions",
             "encryption of your disk"})
        QVERIFY2(notice.contains(QLatin1String(point)), point);
    about->close();
}

void tst_MainWindow::activatingTheDisabledWindowActivatesItsForm()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, QStringLiteral("mnuCategoryAddCategory"));
    QWidget* form = openWindow("frmAddCategory");
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    // As a click on the grey main window does.
    w.activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    form->close();
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::formsChangeTreeAndList()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    frmMain w(f.session, f.messages);
    showWindow(w);

    trigger(w, QStringLiteral("mnuCategoryAddCategory"));
    auto* addCategory = qobject_cast<frmAddCategory*>(openWindow("frmAddCategory"));
    QVERIFY(addCategory);
    // Signals are emitted directly instead of filling in the forms. A new category becomes a node
    // after the existing ones.
    emit addCategory->categoryAdded(QStringLiteral("Travel"));
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("Travel")}));
    addCategory->close();

    trigger(w, QStringLiteral("mnuAccountsAddAccount"));
    auto* entry = qobject_cast<frmPasswordDataEntry*>(openWindow("frmPasswordDataEntry"));
    QVERIFY(entry);
    // The list, empty before, then holds just the new account, with user id "flyer" in column 3.
    emit entry->accountAdded(savedEntry(
        QStringLiteral("Travel"), QStringLiteral("Airline"), QStringLiteral("9"), QStringLiteral("flyer")));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("Airline")});
    QCOMPARE(column(w, 3), QStringList {QStringLiteral("flyer")});
    entry->close();
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::closingMainWindowClosesOtherForms_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("exit") << "mnuFileClose";
    QTest::newRow("toolbar close") << "tbClose";
    QTest::newRow("frame") << "";
}

void tst_MainWindow::closingMainWindowClosesOtherForms()
{
    QFETCH(QString, command);
    Fixture f;
    // A top-level widget the main window does not own; closing the main window still hides it.
    auto* beside = new QWidget; // a form left open beside the sign-in screen
    beside->setAttribute(Qt::WA_DeleteOnClose);
    beside->show();
    auto* w = new frmMain(f.session, f.messages);
    // Deleted on close, so the QPointer below shows the window was destroyed once deferred
    // deletions ran.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmMain> alive(w);
    showWindow(*w);
    trigger(*w, QStringLiteral("mnuSystemAbout"));
    QWidget* about = openWindow("frmAbout");
    QVERIFY(about);
    // An empty command stands for the frame's close button.
    if (command.isEmpty())
        w->close();
    else
        w->findChild<QAction*>(command)->trigger();
    QVERIFY(!about->isVisible());
    QVERIFY(!beside->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    // Worked example: the default 6500 twips open as 433 pixels, which save back as 433 × 15 =
    // 6495.
    QCOMPARE(f.saved(QStringLiteral("MainWidth")), QStringLiteral("6495"));
    QCOMPARE(f.saved(QStringLiteral("ViewMode")), QStringLiteral("3"));
}

// --- delete commands -------------------------------------------------------------------------

void tst_MainWindow::deleteCategoryRefusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("chooseRoot");
    QTest::newRow("no node chosen, menu") << "mnuCategoryDeleteCategory" << false;
    QTest::newRow("root chosen, menu") << "mnuCategoryDeleteCategory" << true;
    QTest::newRow("root chosen, toolbar") << "tbDeleteCategory" << true;
    QTest::newRow("category named like the root, menu") << "mnuCategoryDeleteCategory" << false;
}

void tst_MainWindow::deleteCategoryRefusals()
{
    QFETCH(QString, command);
    QFETCH(bool, chooseRoot);
    // The data tag tells the fourth row apart, because its columns match those of the first row.
    const bool namedLikeRoot = QByteArray(QTest::currentDataTag()).contains("named like");
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Password Categories"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    f.account(QStringLiteral("alice"), QStringLiteral("Password Categories"), QStringLiteral("Bank"));
    // Snapshots of both files, used to prove the refusal wrote nothing.
    const QByteArray categories = f.bytes(DataFile::Categories);
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    showWindow(w);
    if (chooseRoot)
        clickNode(w, root(w));
    if (namedLikeRoot)
        clickNode(w, root(w)->child(1));
    trigger(w, command);
    // Refused at once, before any question.
    QCOMPARE(f.messages.shown, QList<Message> {SelectCategoryMessage()});
    QVERIFY(f.messages.asked.isEmpty());
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    QCOMPARE(root(w)->childCount(), 2);
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::deleteCategoryAnswers_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_MainWindow::deleteCategoryAnswers()
{
    QFETCH(bool, yes);
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    // Another owner's category with the same name, which must not be touched.
    f.category(QStringLiteral("bob"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Home"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Bank"));
    const QByteArray categories = f.bytes(DataFile::Categories);
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    // Set so each question samples the window's enabled state.
    f.messages.window = &w;
    showWindow(w);
    clickNode(w, root(w)->child(0));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("Mail")});
    f.messages.answers = {yes ? Answer::Yes : Answer::No};
    trigger(w, QStringLiteral("tbDeleteCategory"));

    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, DeleteCategoryQuestion(QStringLiteral("Work")).text);
    // The main window was disabled while the question was up and enabled again afterwards.
    QCOMPARE(f.messages.enabledWhenAsked, QList<bool> {false});
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
    if (!yes) {
        QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(column(w, 1), QStringList {QStringLiteral("Mail")});
        QCOMPARE(f.bytes(DataFile::Categories), categories);
        QCOMPARE(f.bytes(DataFile::Accounts), accounts);
        return;
    }
    QCOMPARE(nodeTexts(w), QStringList {QStringLiteral("Home")});
    QCOMPARE(rowCount(w), 0);
    // SelectedCategory keeps the name of the deleted category.
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Work"));
    QVERIFY(f.bytes(DataFile::Categories) != categories);
    // The empty list belongs to no category: none looks chosen, and both category commands say so.
    auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
    QVERIFY(tree->selectedItems().isEmpty());
    QVERIFY(!tree->currentItem());
    // With nothing chosen, both category commands refuse with SelectCategoryMessage and change
    // nothing.
    for (const char* command : {"mnuCategoryDeleteCategory", "mnuCategoryRenameCategory"}) {
        f.messages.shown.clear();
        trigger(w, QString::fromLatin1(command));
        QCOMPARE(f.messages.shown, QList<Message> {SelectCategoryMessage()});
    }
    QCOMPARE(nodeTexts(w), QStringList {QStringLiteral("Home")});
    // Filled afresh from the files, the window shows what is left.
    frmMain again(f.session, f.messages);
    // A fresh window lists only Bank. Mail is therefore gone from the account file, since an
    // account without a node would still be listed, as the first tree test shows.
    QCOMPARE(nodeTexts(again), QStringList {QStringLiteral("Home")});
    QCOMPARE(column(again, 1), QStringList {QStringLiteral("Bank")});
}

void tst_MainWindow::deleteAccountRefusals_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::newRow("empty list") << false;
    QTest::newRow("rows, none chosen") << true;
}

void tst_MainWindow::deleteAccountRefusals()
{
    QFETCH(bool, withRows);
    Fixture f;
    if (withRows)
        f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    // The selection is cleared, so no row is chosen even when the list has rows.
    list(w)->clearSelection();
    trigger(w, QStringLiteral("mnuAccountsDeleteAccount"));
    QCOMPARE(f.messages.shown, QList<Message> {SelectAccountMessage()});
    QVERIFY(f.messages.asked.isEmpty());
    QCOMPARE(rowCount(w), withRows ? 1 : 0);
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::deleteAccountAnswers_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void tst_MainWindow::deleteAccountAnswers()
{
    QFETCH(bool, yes);
    Fixture f;
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    // Two accounts named Mail in different categories, plus another owner's Mail in Home.
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Mail"));
    f.account(QStringLiteral("bob"), QStringLiteral("Home"), QStringLiteral("Mail"));
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    f.messages.window = &w;
    showWindow(w);
    // Row 1 is Home/Mail.
    selectRow(w, 1);
    f.messages.answers = {yes ? Answer::Yes : Answer::No};
    trigger(w, QStringLiteral("tbDeleteAccount"));

    QCOMPARE(f.messages.asked.size(), 1);
    // The question names the account.
    QCOMPARE(f.messages.asked[0].text, DeleteAccountQuestion(QStringLiteral("Mail")).text);
    QCOMPARE(f.messages.enabledWhenAsked, QList<bool> {false});
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
    if (!yes) {
        QCOMPARE(column(w, 0), (QStringList {QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(f.bytes(DataFile::Accounts), accounts);
        return;
    }
    // Only the user's Home/Mail is deleted: Work/Mail stays. A window signed in as the other owner
    // still lists their own Home/Mail.
    QCOMPARE(column(w, 0), QStringList {QStringLiteral("Work")});
    frmMain again(f.session, f.messages);
    QCOMPARE(column(again, 0), QStringList {QStringLiteral("Work")});
    f.session.SignedInUser = {QStringLiteral("bob"), QStringLiteral("x")};
    frmMain bobs(f.session, f.messages);
    QCOMPARE(column(bobs, 0), QStringList {QStringLiteral("Home")});
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"

// --- commands of other subsystems ----------------------------------------------------------------

void tst_MainWindow::printAsksFirst_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel prints nothing") << false;
    QTest::newRow("OK prints and leaves the picture on the clipboard") << true;
}

void tst_MainWindow::printAsksFirst()
{
    QFETCH(bool, ok);
    Fixture f;
    PdfPrinter printer;
    printer.path = f.dir.filePath(QStringLiteral("page.pdf"));
    frmMain w(f.session, f.messages);
    w.setPrinters(printer);
    showWindow(w);
    // Text is put on the clipboard first, so the test can see whether printing replaces it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The answer to the print question.
    f.messages.answers = {ok ? Answer::Ok : Answer::Cancel};
    trigger(w, QStringLiteral("tbPrint"));

    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, PrintScreenQuestion().text);
    // The PDF exists only when printing went ahead.
    QCOMPARE(QFile::exists(printer.path), ok);
    // On Ok, the text is replaced by an image: printing leaves the window's picture on the
    // clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text() == QStringLiteral("before"), !ok);
    QCOMPARE(QGuiApplication::clipboard()->image().isNull(), !ok);
    QVERIFY(f.messages.shown.isEmpty());
}

void tst_MainWindow::backupAndRestoreRebuildTheViews()
{
    Fixture f;
    QVERIFY(f.session.store().AppendRecord(DataFile::Users, JoinFields({"alice", "secret"})).ok());
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    FixedFile files;
    // Both dialogs return this path, so the restore reads the backup just written.
    files.path = f.dir.filePath(QStringLiteral("backup.exp"));
    frmMain w(f.session, f.messages);
    w.setFileDialogs(files);
    showWindow(w);

    // A Yes answer is queued before each of the two commands.
    f.messages.answers = {Answer::Yes};
    trigger(w, QStringLiteral("mnuFileExport"));
    QVERIFY(QFile::exists(files.path));

    // Changes made after the backup are gone once it is restored, from the files and the views.
    f.category(QStringLiteral("alice"), QStringLiteral("Later"));
    f.account(QStringLiteral("alice"), QStringLiteral("Later"), QStringLiteral("Bank"));
    // The rebuild shows the later changes, so the restore has something to undo.
    w.rebuildTreeAndList();
    QCOMPARE(nodeTexts(w), (QStringList {"Work", "Later"}));
    f.messages.answers = {Answer::Yes};
    trigger(w, QStringLiteral("mnuFileImport"));
    // After the restore, the views show only what the backup held, without a manual rebuild.
    QCOMPARE(nodeTexts(w), QStringList {"Work"});
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::reportDisablesMainWindowUntilCancelled_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("form");
    QTest::newRow("expiry") << "mnuPasswordExpiry"
                            << "frmPasswordExpRep";
    QTest::newRow("updated") << "mnuAccountUpdated"
                             << "frmAccountsUpdRep";
}

void tst_MainWindow::reportDisablesMainWindowUntilCancelled()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, command);
    QVERIFY(!w.isEnabled());
    QWidget* parameters = nullptr;
    // Takes the last visible top-level widget with the form's name.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == form)
            parameters = top;
    }
    QVERIFY(parameters);
    auto* cancel = parameters->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    QVERIFY(cancel);
    // Cancel closes the parameter form and enables the main window again.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(w.isEnabled());
}

// --- daily use: commands on the chosen row, copy, search, keys -----------------------------------

namespace {

using namespace std::chrono_literals;

// alice's accounts in two categories, each with its own password, URL and notes, and one of bob's.
void dailyAccounts(Fixture& f)
{
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Home"));
    // URLs use the https, http and ftp schemes, and the notes mix letter case; the copy, open URL
    // and search tests rely on both.
    f.fullAccount(QStringLiteral("Work"), QStringLiteral("Mail"), QStringLiteral("al@work.example"),
        QStringLiteral("Mail-Pw1"), QStringLiteral("https://mail.example.com"),
        QStringLiteral("2FA on phone"));
    f.fullAccount(QStringLiteral("Home"), QStringLiteral("Bank"), QStringLiteral("alice.b"),
        QStringLiteral("Bank-Pw2"), QStringLiteral("http://bank.example.org"),
        QStringLiteral("PIN in the SAFE"));
    f.fullAccount(QStringLiteral("Home"), QStringLiteral("Forum"), QStringLiteral("ali"),
        QStringLiteral("Forum-Pw3"), QStringLiteral("ftp://files.example.net"));
    // Another owner's account, which no search or copy by the signed-in user may reach.
    const QString bobs = JoinFields({QStringLiteral("bob"), QStringLiteral("Work"),
        QStringLiteral("Bob mail"), QString(), QStringLiteral("bob"), QStringLiteral("Bob-Pw"),
        QStringLiteral("1/1/2026"), QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"),
        QStringLiteral("https://example.com"), QString()});
    QVERIFY(f.session.store().AppendRecord(DataFile::Accounts, bobs).ok());
}

QLineEdit* searchBox(frmMain& w)
{
    return w.findChild<QLineEdit*>(QStringLiteral("SearchText"));
}

// Empty when the clipboard has no data or no text, so a cleared clipboard reads as "".
QString clipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// The value stored under the password-manager hint format; empty when absent.
QByteArray clipboardHint()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QString::fromLatin1(kPasswordManagerHintType)) : QByteArray();
}

// Chooses the row showing that account name, as a click does.
void chooseRow(frmMain& w, const QString& name)
{
    // Finds the row by account name in column 1 and makes it current, as a click would.
    const int row = column(w, 1).indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    list(w)->setCurrentIndex(list(w)->model()->index(row, 0));
}

// The window shown and active, with the keyboard in the list.
void showWithListFocused(frmMain& w)
{
    showWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    list(w)->setFocus(Qt::OtherFocusReason);
    QVERIFY(list(w)->hasFocus());
}

// A keyboard context event goes to the list itself, as the menu key sends it; a mouse event goes
// to the viewport at the current row's centre. The menu is returned only if it is shown.
QMenu* openListMenu(frmMain& w, bool byKeyboard)
{
    const QModelIndex current = list(w)->currentIndex();
    if (byKeyboard) {
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, QPoint(5, 5), list(w)->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list(w), &event);
    } else {
        const QPoint at = list(w)->visualRect(current).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list(w)->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list(w)->viewport(), &event);
    }
    auto* menu = w.findChild<QMenu*>(QStringLiteral("mnuAccountsContext"));
    return menu && menu->isVisible() ? menu : nullptr;
}

QAction* menuItem(QMenu* menu, const char* name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

// Runs a command as the user would: "menu:<item>", "context:<item>" or "keys:<sequence>" typed in the list.
void run(frmMain& w, const QString& how)
{
    // The text after the first colon: "keys:Ctrl+C" gives "Ctrl+C". Any prefix other than "menu:"
    // and "context:" is read as keys.
    const QString what = how.section(QLatin1Char(':'), 1);
    if (how.startsWith(QLatin1String("menu:"))) {
        trigger(w, what);
    } else if (how.startsWith(QLatin1String("context:"))) {
        QMenu* menu = openListMenu(w, false);
        QVERIFY(menu);
        QAction* item = menuItem(menu, what.toLatin1().constData());
        QVERIFY2(item, qPrintable(what));
        // The popup is hidden before its item runs, as choosing an item would close it.
        menu->hide();
        item->trigger();
    } else {
        const QKeySequence keys(what);
        QVERIFY(!keys.isEmpty());
        // The sequence is sent to the list, so shortcuts scoped to the list apply.
        QTest::keySequence(list(w), keys);
    }
}

} // namespace

void tst_MainWindow::listCommandsInTheMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keys");
    QTest::newRow("edit") << "mnuAccountsEditAccount"
                          << "&Edit Account"
                          << "Ctrl+E";
    QTest::newRow("copy user id") << "mnuAccountsCopyUserId"
                                  << "Copy &User Id"
                                  << "Ctrl+B";
    QTest::newRow("copy password") << "mnuAccountsCopyPassword"
                                   << "Copy &Password"
                                   << "Ctrl+C";
    QTest::newRow("open url") << "mnuAccountsOpenUrl"
                              << "&Open URL"
                              << "Ctrl+U";
    QTest::newRow("help") << "mnuSystemHelp"
                          << "&Help"
                          << "F1";
}

void tst_MainWindow::listCommandsInTheMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, keys);
    Fixture f;
    frmMain w(f.session, f.messages);
    auto* action = w.findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), QKeySequence(keys));
    // After the two items of the Accounts menu that were there before.
    QStringList accounts;
    for (const QAction* item : w.findChild<QMenu*>(QStringLiteral("mnuAccounts"))->actions())
        accounts << item->objectName();
    // Add and Delete come first, then Undo Delete, Edit, the two copies and Open URL.
    QCOMPARE(accounts,
        (QStringList {"mnuAccountsAddAccount", "mnuAccountsDeleteAccount", "mnuAccountsUndoDelete",
            "mnuAccountsEditAccount", "mnuAccountsCopyUserId", "mnuAccountsCopyPassword",
            "mnuAccountsOpenUrl"}));
    // Ctrl+C copies a password only from the list; elsewhere it copies text as always.
    const bool copy = name == QLatin1String("mnuAccountsCopyPassword");
    // Ctrl+C is scoped to the list and its children and added to the list's actions; the other
    // commands work anywhere in the window.
    QCOMPARE(action->shortcutContext(), copy ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
    QCOMPARE(list(w)->actions().contains(action), copy);
}

void tst_MainWindow::contextMenuOnARow_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("right click") << false;
    QTest::newRow("menu key") << true;
}

void tst_MainWindow::contextMenuOnARow()
{
    QFETCH(bool, byKeyboard);
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The right click chooses the row under it; the menu key works on the current row.
    if (byKeyboard)
        QTest::keyClick(list(w), Qt::Key_Down); // from the first row to the second
    else
        list(w)->setCurrentIndex(list(w)->model()->index(1, 0));
    // For the right click the selection is cleared first, so the row selected afterwards can only
    // come from the click.
    if (!byKeyboard)
        list(w)->clearSelection();
    QMenu* menu = openListMenu(w, byKeyboard);
    QVERIFY(menu);
    // Hides the popup even if a check below fails and returns early.
    const auto closeMenu = qScopeGuard([menu] { menu->hide(); });
    QVERIFY(!menu->accessibleName().isEmpty());
    QStringList items;
    for (const QAction* item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    QCOMPARE(items,
        (QStringList {"mnuAccountsEditAccount", "mnuAccountsCopyUserId", "mnuAccountsCopyPassword",
            "mnuAccountsOpenUrl", "-", "mnuAccountsDeleteAccount"}));
    QVERIFY(isRowSelected(w, 1));
    menu->hide();
    // Row 1 is Bank, so its password is copied.
    menuItem(menu, "mnuAccountsCopyPassword")->trigger();
    QCOMPARE(clipboardText(), QStringLiteral("Bank-Pw2"));
    QVERIFY(f.messages.shown.isEmpty());
}

void tst_MainWindow::commandsWithoutAChosenRowSaySo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Message>("message");
    // Each row command has its own "select an account" message; the Delete key uses
    // SelectAccountMessage.
    const Message edit = SelectAccountFor(ListCommand::Edit);
    const Message userId = SelectAccountFor(ListCommand::CopyUserId);
    const Message password = SelectAccountFor(ListCommand::CopyPassword);
    const Message url = SelectAccountFor(ListCommand::OpenUrl);
    const Message remove = SelectAccountMessage();
    QTest::newRow("edit, menu") << "menu:mnuAccountsEditAccount" << edit;
    QTest::newRow("edit, Ctrl+E") << "keys:Ctrl+E" << edit;
    // Return in the list edits, so with no row chosen it gives the edit message.
    QTest::newRow("edit, Enter") << "keys:Return" << edit;
    QTest::newRow("copy user id, menu") << "menu:mnuAccountsCopyUserId" << userId;
    QTest::newRow("copy user id, Ctrl+B") << "keys:Ctrl+B" << userId;
    QTest::newRow("copy password, menu") << "menu:mnuAccountsCopyPassword" << password;
    QTest::newRow("copy password, Ctrl+C") << "keys:Ctrl+C" << password;
    QTest::newRow("open url, menu") << "menu:mnuAccountsOpenUrl" << url;
    QTest::newRow("open url, Ctrl+U") << "keys:Ctrl+U" << url;
    QTest::newRow("delete, Delete key") << "keys:Del" << remove;
    // A right click below the rows opens the menu but chooses no row.
    QTest::newRow("context menu beside the rows, copy password") << "context-beside" << password;
}

void tst_MainWindow::commandsWithoutAChosenRowSaySo()
{
    QFETCH(QString, how);
    QFETCH(Message, message);
    // With an empty list, and with rows of which none is chosen.
    for (const bool withRows : {false, true}) {
        // A new fixture on each pass, so the empty case and the case with rows share no files.
        Fixture f;
        if (withRows)
            dailyAccounts(f);
        frmMain w(f.session, f.messages);
        QList<QUrl> opened;
        // The opener is replaced, so any call is recorded instead of starting a browser.
        w.setUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        showWithListFocused(w);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        list(w)->clearSelection();
        if (how == QLatin1String("context-beside")) {
            const QPoint below(10, list(w)->viewport()->height() - 5);
            // A mouse context event placed below the last row.
            QContextMenuEvent event(QContextMenuEvent::Mouse, below, list(w)->viewport()->mapToGlobal(below));
            QApplication::sendEvent(list(w)->viewport(), &event);
            auto* menu = w.findChild<QMenu*>(QStringLiteral("mnuAccountsContext"));
            QVERIFY(menu->isVisible());
            menu->hide();
            menuItem(menu, "mnuAccountsCopyPassword")->trigger();
        } else {
            run(w, how);
        }
        // Exactly that message, and nothing else: no question, the clipboard unchanged, no URL
        // opened, no form, and the rows kept at 3 or 0.
        QCOMPARE(f.messages.shown, QList<Message> {message});
        QVERIFY(f.messages.asked.isEmpty());
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QVERIFY(opened.isEmpty());
        QVERIFY(!openWindow("frmPasswordDataEntry"));
        QVERIFY(w.isEnabled());
        QCOMPARE(rowCount(w), withRows ? 3 : 0);
    }
}

void tst_MainWindow::copyMarksTheSecretAndTellsTheStatus_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("search"); // typed in the search box first
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("what");
    QTest::newRow("password, menu") << "menu:mnuAccountsCopyPassword"
                                    << ""
                                    << "Bank"
                                    << "Bank-Pw2"
                                    << "Password of Bank";
    QTest::newRow("password, Ctrl+C in the list") << "keys:Ctrl+C"
                                                  << ""
                                                  << "Mail"
                                                  << "Mail-Pw1"
                                                  << "Password of Mail";
    QTest::newRow("password, context menu") << "context:mnuAccountsCopyPassword"
                                            << ""
                                            << "Forum"
                                            << "Forum-Pw3"
                                            << "Password of Forum";
    QTest::newRow("user id, menu") << "menu:mnuAccountsCopyUserId"
                                   << ""
                                   << "Forum"
                                   << "ali"
                                   << "User Id of Forum";
    QTest::newRow("user id, Ctrl+B") << "keys:Ctrl+B"
                                     << ""
                                     << "Mail"
                                     << "al@work.example"
                                     << "User Id of Mail";
    // "safe" matches the notes "PIN in the SAFE" with letter case set aside.
    QTest::newRow("password of a row found by its notes") << "keys:Ctrl+C"
                                                          << "safe"
                                                          << "Bank"
                                                          << "Bank-Pw2"
                                                          << "Password of Bank";
    // "example" matches every account's user id or URL, so Forum in Home is listed although Work
    // is the chosen node.
    QTest::newRow("user id of a row found in another category") << "menu:mnuAccountsCopyUserId"
                                                                << "example"
                                                                << "Forum"
                                                                << "ali"
                                                                << "User Id of Forum";
}

void tst_MainWindow::copyMarksTheSecretAndTellsTheStatus()
{
    QFETCH(QString, how);
    QFETCH(QString, search);
    QFETCH(QString, account);
    QFETCH(QString, copied);
    QFETCH(QString, what);
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    // Without a search, the root lists all three of the user's accounts.
    if (search.isEmpty()) {
        clickNode(w, root(w));
    } else {
        clickNode(w, root(w)->child(0)); // Work: the search lists the other categories too
        QTest::keyClicks(searchBox(w), search);
    }
    // Typing moved the keyboard into the box; it goes back to the list so Ctrl+C there copies a
    // password.
    list(w)->setFocus(Qt::OtherFocusReason);
    chooseRow(w, account);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    run(w, how);

    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(clipboardText(), copied);
    // The copied text is tagged with the value "secret" under the hint format.
    QCOMPARE(clipboardHint(), QByteArray("secret"));
    QCOMPARE(w.clipboardGuard().what(), what);
    QVERIFY(w.clipboardGuard().holdsCopy());
    // The status text names what was copied and the 20-second clearing delay.
    QCOMPARE(statusText(w), ClipboardGuard::copiedText(what, 20s));
    QVERIFY(statusText(w).contains(QLatin1String("20 s")));
    // A text cut at the window's edge is whole in the tool tip.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("sbStatusText"))->toolTip(), statusText(w));
}

void tst_MainWindow::copyRefusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("says");
    QTest::newRow("account gone from the file since the list was filled") << "mnuAccountsCopyPassword"
                                                                          << "Mail"
                                                                          << "was not found";
    QTest::newRow("no password") << "mnuAccountsCopyPassword"
                                 << "Empty"
                                 << "has no Password";
    QTest::newRow("no user id") << "mnuAccountsCopyUserId"
                                << "Empty"
                                << "has no User Id";
    QTest::newRow("url of an account gone from the file") << "mnuAccountsOpenUrl"
                                                          << "Mail"
                                                          << "was not found";
}

void tst_MainWindow::copyRefusals()
{
    QFETCH(QString, command);
    QFETCH(QString, account);
    QFETCH(QString, says);
    Fixture f;
    dailyAccounts(f);
    // An account with neither user id, password nor URL.
    f.fullAccount(QStringLiteral("Work"), QStringLiteral("Empty"), QString(), QString(), QString());
    frmMain w(f.session, f.messages);
    int opened = 0;
    // The opener counts its calls and always reports success; the count must stay 0.
    w.setUrlOpener([&opened](const QUrl&) { return ++opened > 0; });
    showWithListFocused(w);
    // Mail is deleted from the file after the list was filled, so its row remains while its record
    // is gone.
    QVERIFY(DeleteAccount(f.session, QStringLiteral("Work"), QStringLiteral("Mail")).succeeded());
    chooseRow(w, account);
    // The status text is kept, to show that a refusal leaves it unchanged.
    const QString status = statusText(w);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    trigger(w, command);
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.shown[0].text.contains(says), qPrintable(f.messages.shown[0].text));
    // The message names the account.
    QVERIFY(f.messages.shown[0].text.contains(account));
    QCOMPARE(clipboardText(), QStringLiteral("before"));
    QVERIFY(!w.clipboardGuard().holdsCopy());
    QCOMPARE(statusText(w), status);
    QCOMPARE(opened, 0);
}

void tst_MainWindow::copyFindsTheAccountAfterTheFileChanged_data()
{
    QTest::addColumn<QString>("change"); // made to the account file after the list was filled
    QTest::addColumn<QStringList>("expected"); // Mail, Bank, Forum: the password copied, or "" when gone
    QTest::newRow("as read") << "" << QStringList {"Mail-Pw1", "Bank-Pw2", "Forum-Pw3"};
    QTest::newRow("an earlier line grew")
        << "grow" << QStringList {"Mail-Pw1-longer", "Bank-Pw2", "Forum-Pw3"};
    QTest::newRow("an earlier line went") << "drop" << QStringList {"", "Bank-Pw2", "Forum-Pw3"};
    // Both rows are listed; each copies what the account form would show, the last whole record.
    QTest::newRow("two records under one name")
        << "twice" << QStringList {"Mail-Pw1", "Bank-Pw2", "Forum-Pw4"};
}

// The list remembers where each account's line was; a copy that finds something else there reads the
// whole file, as it always did.
void tst_MainWindow::copyFindsTheAccountAfterTheFileChanged()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    Fixture f;
    dailyAccounts(f);
    // A second Forum record after the first, so the copy must take the later one.
    if (change == QLatin1String("twice"))
        f.fullAccount(QStringLiteral("Home"), QStringLiteral("Forum"), QStringLiteral("ali"),
            QStringLiteral("Forum-Pw4"), QString());
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    clickNode(w, root(w));
    // Picks the user's Mail record in Work by the start of its record text.
    const auto isMail
        = [](const Record& record) { return record.text.startsWith(QLatin1String("alice~Work~Mail~")); };
    // The file is rewritten after the list was filled. "grow" lengthens Mail's line, so every
    // later line starts further on; "drop" removes it.
    if (change == QLatin1String("grow") || change == QLatin1String("drop")) {
        const bool grow = change == QLatin1String("grow");
        QVERIFY(f.session.store()
                    .RewriteDataFile(DataFile::Accounts,
                        [&](const Record& record) {
                            if (!isMail(record))
                                return RewriteAction::keep();
                            return grow ? RewriteAction::replace(QString(record.text)
                                                                     .replace(QLatin1String("Mail-Pw1"),
                                                                         QLatin1String("Mail-Pw1-longer")))
                                        : RewriteAction::drop();
                        })
                    .ok());
    }
    const QStringList names {QStringLiteral("Mail"), QStringLiteral("Bank"), QStringLiteral("Forum")};
    for (int i = 0; i < names.size(); ++i) {
        f.messages.shown.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        chooseRow(w, names[i]);
        trigger(w, QStringLiteral("mnuAccountsCopyPassword"));
        // An empty expectation means the record is gone: one message, and the clipboard unchanged.
        if (expected[i].isEmpty()) {
            QCOMPARE(f.messages.shown.size(), 1);
            QCOMPARE(clipboardText(), QStringLiteral("before"));
        } else {
            QVERIFY(f.messages.shown.isEmpty());
            QCOMPARE(clipboardText(), expected[i]);
        }
    }
}

void tst_MainWindow::ctrlCInATextBoxCopiesItsText()
{
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    chooseRow(w, QStringLiteral("Bank"));
    // Typing "Ban" filters the list; Bank stays listed, so choosing Bank later still works.
    QTest::keyClicks(searchBox(w), QStringLiteral("Ban"));
    searchBox(w)->setFocus(Qt::OtherFocusReason);
    searchBox(w)->selectAll();
    QTest::keySequence(searchBox(w), QKeySequence::Copy);
    QCOMPARE(clipboardText(), QStringLiteral("Ban"));
    // Text copied from a box carries no hint.
    QVERIFY(clipboardHint().isEmpty());
    QVERIFY(f.messages.shown.isEmpty());

    list(w)->setFocus(Qt::OtherFocusReason);
    chooseRow(w, QStringLiteral("Bank"));
    // In the list, the same keys copy the chosen account's password.
    QTest::keySequence(list(w), QKeySequence::Copy);
    QCOMPARE(clipboardText(), QStringLiteral("Bank-Pw2"));
}

void tst_MainWindow::copiedPasswordGoesWithTheWindow()
{
    Fixture f;
    dailyAccounts(f);
    auto* w = new frmMain(f.session, f.messages);
    showWithListFocused(*w);
    chooseRow(*w, QStringLiteral("Mail"));

    // Cleared after the delay, with word in the status bar.
    w->clipboardGuard().setClearDelay(100ms);
    // The 100 ms delay lets the clearing happen within QTRY's wait.
    trigger(*w, QStringLiteral("mnuAccountsCopyPassword"));
    QCOMPARE(clipboardText(), QStringLiteral("Mail-Pw1"));
    QTRY_COMPARE(clipboardText(), QString());
    // The status bar reports the clearing.
    QCOMPARE(statusText(*w), ClipboardGuard::clearedText());

    // And when the window goes, as at the end of the program.
    w->clipboardGuard().setClearDelay(20s);
    trigger(*w, QStringLiteral("mnuAccountsCopyUserId"));
    QCOMPARE(clipboardText(), QStringLiteral("al@work.example"));
    // Deleting the window clears the user id just copied, though 20 s have not passed.
    delete w;
    QCOMPARE(clipboardText(), QString());
}

void tst_MainWindow::printedPictureGoesLikeACopiedPassword_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("after the delay") << "delay";
    QTest::newRow("at lock") << "lock";
    QTest::newRow("with the window, as at the end of the program") << "delete";
    QTest::newRow("left alone once something newer is copied") << "newer";
    QTest::newRow("a report's picture, at lock") << "report";
}

void tst_MainWindow::printedPictureGoesLikeACopiedPassword()
{
    QFETCH(QString, end);
    Fixture f;
    dailyAccounts(f);
    PdfPrinter printer;
    printer.path = f.dir.filePath(QStringLiteral("page.pdf"));
    auto* w = new frmMain(f.session, f.messages);
    w->setPrinters(printer);
    showWindow(*w);
    // Only the "delay" row uses 100 ms; the others keep 20 s, so the picture is still there when
    // the lock, deletion or newer copy comes.
    w->clipboardGuard().setClearDelay(end == QLatin1String("delay") ? 100ms : 20s);
    // The report row types 30 days, runs the report, then prints from its result window.
    if (end == QLatin1String("report")) {
        trigger(*w, QStringLiteral("mnuPasswordExpiry"));
        QWidget* parameters = openWindow("frmPasswordExpRep");
        QVERIFY(parameters);
        QTest::keyClicks(
            parameters->findChild<QLineEdit*>(QStringLiteral("DayExpiryText")), QStringLiteral("30"));
        QTest::mouseClick(parameters->findChild<QPushButton*>(QStringLiteral("cmdRun")), Qt::LeftButton);
        QWidget* result = openWindow("frmPasswordExpRepResult");
        QVERIFY(result);
        QTest::mouseClick(result->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    } else {
        f.messages.answers = {Answer::Ok};
        trigger(*w, QStringLiteral("tbPrint"));
    }
    // The PDF is written on both paths.
    QVERIFY(QFile::exists(printer.path));

    // Marked for clipboard histories, and held by the same guard as a copied password.
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(clipboardHint(), QByteArray("secret"));
    QVERIFY(w->clipboardGuard().holdsCopy());
    // The status text begins with what the guard holds.
    QVERIFY(statusText(*w).startsWith(w->clipboardGuard().what()));

    if (end == QLatin1String("delay")) {
        QTRY_VERIFY(QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(statusText(*w), ClipboardGuard::clearedText());
    } else if (end == QLatin1String("lock") || end == QLatin1String("report")) {
        w->lock();
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    } else if (end == QLatin1String("newer")) {
        // The user's own copy replaces the picture. The guard then holds nothing, and the lock
        // leaves "mine" in place.
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
        QVERIFY(!w->clipboardGuard().holdsCopy());
        w->lock();
        QCOMPARE(clipboardText(), QStringLiteral("mine"));
    }
    delete w;
    // Except in the "newer" row, the picture is gone once the window is deleted.
    if (end != QLatin1String("newer"))
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(f.messages.shown.isEmpty());
}

void tst_MainWindow::headerSortLastsThroughNewListings_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("names"); // column 2 afterwards
    // Home lists Forum before Bank, still in descending order.
    QTest::newRow("category clicked") << "node:Home" << QStringList {"Forum", "Bank"};
    QTest::newRow("root clicked") << "node:root" << QStringList {"Mail", "Forum", "Bank"};
    QTest::newRow("search") << "search:example" << QStringList {"Mail", "Forum", "Bank"};
    QTest::newRow("search ended by Escape")
        << "search-escape:example" << QStringList {"Mail", "Forum", "Bank"};
    // The account added to Home appears among all the listed rows, placed by the same descending
    // sort.
    QTest::newRow("account added") << "add:Home/Cinema" << QStringList {"Mail", "Forum", "Cinema", "Bank"};
}

void tst_MainWindow::headerSortLastsThroughNewListings()
{
    QFETCH(QString, action);
    QFETCH(QStringList, names);
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    QHeaderView* header = list(w)->header();
    // No sort indicator before the first click: the rows are in file order.
    QVERIFY(!header->isSortIndicatorShown()); // file order

    clickHeader(w, 1); // descending
    QCOMPARE(column(w, 1), (QStringList {"Mail", "Forum", "Bank"}));
    // Worked example: "add:Home/Cinema" gives verb "add" and what "Home/Cinema", which is split
    // again at "/" into category and name.
    const QString verb = action.section(QLatin1Char(':'), 0, 0);
    const QString what = action.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("node")) {
        QTreeWidgetItem* node = root(w);
        // Looks among the root's children for the named node; "root" keeps the root itself.
        for (int i = 0; what != QLatin1String("root") && i < root(w)->childCount(); ++i) {
            if (root(w)->child(i)->text(0) == what)
                node = root(w)->child(i);
        }
        clickNode(w, node);
    } else if (verb.startsWith(QLatin1String("search"))) {
        QTest::keyClicks(searchBox(w), what);
        if (verb.endsWith(QLatin1String("escape")))
            QTest::keyClick(searchBox(w), Qt::Key_Escape);
    } else {
        trigger(w, QStringLiteral("mnuAccountsAddAccount"));
        auto* form = qobject_cast<frmPasswordDataEntry*>(openWindow("frmPasswordDataEntry"));
        QVERIFY(form);
        emit form->accountAdded(
            savedEntry(what.section(QLatin1Char('/'), 0, 0), what.section(QLatin1Char('/'), 1), {}, {}));
        form->close();
    }
    QCOMPARE(column(w, 1), names);
    // The arrow says what the rows show.
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The next click flips the direction, on the rows now listed.
    clickHeader(w, 1);
    // The flipped sort should give exactly the reverse order.
    std::reverse(names.begin(), names.end());
    QCOMPARE(column(w, 1), names);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void tst_MainWindow::openUrl_data()
{
    QTest::addColumn<QString>("url"); // as stored
    QTest::addColumn<bool>("browserWorks");
    QTest::addColumn<QString>("opened"); // the address handed to the browser; empty when refused
    QTest::addColumn<QString>("says"); // part of the message; empty when none
    // Web addresses go to the browser as they are stored.
    QTest::newRow("https") << "https://mail.example.com/login?x=1" << true
                           << "https://mail.example.com/login?x=1"
                           << "";
    QTest::newRow("http") << "http://bank.example.org" << true << "http://bank.example.org"
                          << "";
    QTest::newRow("scheme in capitals") << "HTTPS://Example.COM/Path" << true << "https://example.com/Path"
                                        << "";
    // Blanks around the address are trimmed.
    QTest::newRow("blanks around") << "  https://example.com/a  " << true << "https://example.com/a"
                                   << "";
    // Every scheme other than http and https is refused with "Only web addresses", in any letter
    // case.
    QTest::newRow("ftp") << "ftp://files.example.net" << true << ""
                         << "Only web addresses";
    QTest::newRow("file") << "file:///etc/passwd" << true << ""
                          << "Only web addresses";
    QTest::newRow("javascript") << "javascript:alert(1)" << true << ""
                                << "Only web addresses";
    QTest::newRow("mail") << "mailto:al@example.com" << true << ""
                          << "Only web addresses";
    QTest::newRow("javascript in capitals") << "JavaScript:alert(1)" << true << ""
                                            << "Only web addresses";
    QTest::newRow("file without slashes") << "file:/etc/passwd" << true << ""
                                          << "Only web addresses";
    QTest::newRow("data") << "data:text/html,<b>x</b>" << true << ""
                          << "Only web addresses";
    // A bare path has no scheme and no host, so it is not a valid web address.
    QTest::newRow("program") << "/usr/bin/xterm" << true << ""
                             << "not a valid web address";
    QTest::newRow("no scheme: https") << "www.example.com" << true << "https://www.example.com"
                                      << "";
    QTest::newRow("bare name: https") << "netflix.com" << true << "https://netflix.com"
                                      << "";
    QTest::newRow("port and path, no scheme: https")
        << "site.example:8080/login" << true << "https://site.example:8080/login"
        << "";
    QTest::newRow("port alone, no scheme: https") << "localhost:3000" << true << "https://localhost:3000"
                                                  << "";
    QTest::newRow("an address later in the text is no scheme")
        << "a.example/?next=https://b.example" << true << "https://a.example/?next=https://b.example"
        << "";
    // A web scheme without "//" has no host and is refused.
    QTest::newRow("web scheme without a host") << "https:example.com" << true << ""
                                               << "not a valid web address";
    // Letters after the colon make "site.example" a scheme, which is then refused.
    QTest::newRow("not a port: a scheme") << "site.example:80x" << true << ""
                                          << "Only web addresses";
    QTest::newRow("no host") << "https://" << true << ""
                             << "not a valid web address";
    QTest::newRow("empty") << "" << true << ""
                           << "has no URL";
    QTest::newRow("blanks only") << "   " << true << ""
                                 << "has no URL";
    // The opener reports failure: the address was handed over once and a message follows.
    QTest::newRow("no browser") << "https://example.com" << false << "https://example.com"
                                << "could not be opened";
}

void tst_MainWindow::openUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, browserWorks);
    QFETCH(QString, opened);
    QFETCH(QString, says);
    Fixture f;
    f.fullAccount(
        QStringLiteral("Web"), QStringLiteral("Site"), QStringLiteral("me"), QStringLiteral("pw"), url);
    frmMain w(f.session, f.messages);
    QList<QUrl> handed;
    // Records each address and returns the row's browserWorks value.
    w.setUrlOpener([&](const QUrl& address) {
        handed << address;
        return browserWorks;
    });
    showWithListFocused(w);
    chooseRow(w, QStringLiteral("Site"));
    run(w, QStringLiteral("keys:Ctrl+U"));
    // The address is handed over once when an expected address is given, and never otherwise.
    QCOMPARE(handed.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(handed[0].toString(), opened);
    if (says.isEmpty()) {
        QVERIFY(f.messages.shown.isEmpty());
        // On success, the status text contains the address.
        QVERIFY(statusText(w).contains(opened));
        return;
    }
    QCOMPARE(f.messages.shown.size(), 1);
    // Every refusal uses the title "Open URL".
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Open URL"));
    QVERIFY2(f.messages.shown[0].text.contains(says), qPrintable(f.messages.shown[0].text));
}

void tst_MainWindow::searchListsEveryCategoryThenGoesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("escape"); // ended by Escape, else by emptying the box
    QTest::newRow("account name, letter case aside") << "BANK" << QStringList {"Bank"} << true;
    // "n-for" matches the account number "n-Forum".
    QTest::newRow("account no") << "n-for" << QStringList {"Forum"} << false;
    QTest::newRow("user id") << "AL@WORK" << QStringList {"Mail"} << true;
    QTest::newRow("URL") << "example.org" << QStringList {"Bank"} << false;
    QTest::newRow("notes") << "2fa" << QStringList {"Mail"} << true;
    QTest::newRow("every category, file order")
        << "example" << QStringList {"Mail", "Bank", "Forum"} << false;
    // Passwords are not searched, so "Pw2" finds nothing.
    QTest::newRow("password not searched") << "Pw2" << QStringList {} << true;
    QTest::newRow("category name, letter case aside") << "hOME" << QStringList {"Bank", "Forum"} << false;
    // "Bob" matches the other owner's account by name and user id, yet that account is never
    // listed.
    QTest::newRow("other users' accounts never") << "Bob" << QStringList {} << true;
}

void tst_MainWindow::searchListsEveryCategoryThenGoesBack()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(bool, escape);
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    QLineEdit* box = searchBox(w);
    QVERIFY(box);
    QCOMPARE(box->accessibleName(), QStringLiteral("Search"));
    QCOMPARE(box->placeholderText(), QStringLiteral("Search (Ctrl+F)"));
    // At the right end of the toolbar, after a space that takes what room there is.
    auto* bar = w.findChild<QToolBar*>(QStringLiteral("tbToolBar"));
    const QList<QAction*> items = bar->actions();
    QCOMPARE(bar->widgetForAction(items.last()), box);
    // The second-last toolbar item expands and pushes the box to the bar's right end.
    QCOMPARE(bar->widgetForAction(items.value(items.size() - 2))->sizePolicy().horizontalPolicy(),
        QSizePolicy::Expanding);
    // The box's right edge lies within 40 pixels of the bar's width.
    QVERIFY(box->geometry().right() > bar->width() - 40);

    clickNode(w, root(w)->child(0));
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    // Ctrl+F puts the keyboard in the box, its text chosen to be typed over.
    box->setText(QStringLiteral("old"));
    list(w)->setFocus(Qt::OtherFocusReason);
    // Ctrl+F from the list moves focus into the box and selects "old", so typing replaces it.
    QTest::keyClick(list(w), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("old"));
    QTest::keyClicks(box, text);
    QCOMPARE(box->text(), text);
    QCOMPARE(column(w, 1), found);
    // SelectedCategory stays Work while the search lists other categories.
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Work"));

    if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    QVERIFY(box->text().isEmpty());
    // Ending the search either way lists Work again.
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    QVERIFY(f.messages.shown.isEmpty());
}

void tst_MainWindow::searchRowsTakeTheCommands()
{
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    // Set so the delete question samples the window's enabled state.
    f.messages.window = &w;
    showWithListFocused(w);
    clickNode(w, root(w)->child(0));
    QTest::keyClicks(searchBox(w), QStringLiteral("example"));
    // Rows found across categories, in file order.
    QCOMPARE(column(w, 0), (QStringList {"Work", "Home", "Home"}));
    // The down arrow goes from the box to the first row found.
    QTest::keyClick(searchBox(w), Qt::Key_Down);
    QVERIFY(list(w)->hasFocus());
    QVERIFY(isRowSelected(w, 0));

    // A double click opens the account found, in its own category.
    doubleClick(list(w)->viewport(), rowRect(w, 2).center());
    QWidget* form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    // EntryMode is "ListView", as with a normal double click, and the form shows Forum in its own
    // category, Home.
    QCOMPARE(f.session.EntryMode, QStringLiteral("ListView"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("AccountNameText"))->text(), QStringLiteral("Forum"));
    QCOMPARE(
        form->findChild<QComboBox*>(QStringLiteral("CategoryList"))->currentText(), QStringLiteral("Home"));
    form->close();
    QVERIFY(w.isEnabled());

    // Edit, by the menu.
    chooseRow(w, QStringLiteral("Bank"));
    trigger(w, QStringLiteral("mnuAccountsEditAccount"));
    form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("AccountNameText"))->text(), QStringLiteral("Bank"));
    form->close();

    // Delete removes the account found from the file and from the rows.
    chooseRow(w, QStringLiteral("Bank"));
    f.messages.answers = {Answer::Yes};
    // Deleting from the search rows asks about Bank, removes its row and its record, and keeps
    // Forum's record.
    trigger(w, QStringLiteral("mnuAccountsDeleteAccount"));
    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, DeleteAccountQuestion(QStringLiteral("Bank")).text);
    QCOMPARE(column(w, 1), (QStringList {"Mail", "Forum"}));
    QVERIFY(!LoadAccount(f.session, QStringLiteral("Home"), QStringLiteral("Bank")).found);
    QVERIFY(LoadAccount(f.session, QStringLiteral("Home"), QStringLiteral("Forum")).found);

    // Escape returns to Work's list; Home then lists only Forum.
    QTest::keyClick(searchBox(w), Qt::Key_Escape);
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    clickNode(w, root(w)->child(1));
    QCOMPARE(column(w, 1), QStringList {"Forum"});
}

void tst_MainWindow::searchFindsWhatTheFormsSaved()
{
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    clickNode(w, root(w)->child(0));

    // Added in the account form: found by its notes and URL.
    trigger(w, QStringLiteral("mnuAccountsAddAccount"));
    QWidget* form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    QTest::keyClicks(
        form->findChild<QLineEdit*>(QStringLiteral("AccountNameText")), QStringLiteral("Airline"));
    QTest::keyClicks(
        form->findChild<QLineEdit*>(QStringLiteral("URLText")), QStringLiteral("https://air.test"));
    form->findChild<QPlainTextEdit*>(QStringLiteral("NotesText"))
        ->setPlainText(QStringLiteral("Gold status"));
    // OK saves through the form and shows one message, kAccountAdded.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].text, QString::fromLatin1(kAccountAdded));
    form->close();
    // "gold" finds the notes "Gold status" with letter case set aside.
    QTest::keyClicks(searchBox(w), QStringLiteral("gold"));
    QCOMPARE(column(w, 1), QStringList {"Airline"});
    searchBox(w)->clear();
    QTest::keyClicks(searchBox(w), QStringLiteral("air.test"));
    QCOMPARE(column(w, 1), QStringList {"Airline"});

    // Changed in the account form: found by its new notes, no longer by the old ones.
    QTest::keyClick(searchBox(w), Qt::Key_Escape);
    // After Escape, Work's list shows Mail first, and its notes are changed.
    doubleClick(list(w)->viewport(), rowRect(w, 0).center());
    form = openWindow("frmPasswordDataEntry");
    QVERIFY(form);
    form->findChild<QPlainTextEdit*>(QStringLiteral("NotesText"))
        ->setPlainText(QStringLiteral("Hardware key"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    form->close();
    QTest::keyClicks(searchBox(w), QStringLiteral("hardware"));
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    searchBox(w)->clear();
    QTest::keyClicks(searchBox(w), QStringLiteral("2fa"));
    // The old notes "2FA on phone" no longer match: the search sees the saved notes, not those
    // read when the list was filled.
    QCOMPARE(column(w, 1), QStringList {});
}

void tst_MainWindow::nodeClickEndsTheSearch()
{
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    QTest::keyClicks(searchBox(w), QStringLiteral("example"));
    QCOMPARE(rowCount(w), 3);
    // Clicking Home empties the search box and lists Home's two accounts.
    clickNode(w, root(w)->child(1));
    QVERIFY(searchBox(w)->text().isEmpty());
    QCOMPARE(column(w, 1), (QStringList {"Bank", "Forum"}));
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Home"));

    // So does a restore, which lists everything again.
    QTest::keyClicks(searchBox(w), QStringLiteral("2fa"));
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    // The rebuild empties the box and lists all three accounts.
    w.rebuildTreeAndList();
    QVERIFY(searchBox(w)->text().isEmpty());
    QCOMPARE(column(w, 1), (QStringList {"Mail", "Bank", "Forum"}));
}

void tst_MainWindow::deletedCategoryIsNoLongerFound()
{
    Fixture f;
    dailyAccounts(f);
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    clickNode(w, root(w)->child(1));
    // Deleted while a search shows rows: the search ends and the list is empty.
    QTest::keyClicks(searchBox(w), QStringLiteral("example"));
    QVERIFY(rowCount(w) > 0);
    f.messages.answers = {Answer::Yes};
    // Home is deleted while the search shows rows.
    trigger(w, QStringLiteral("mnuCategoryDeleteCategory"));
    QVERIFY(searchBox(w)->text().isEmpty());
    QCOMPARE(rowCount(w), 0);
    QTest::keyClicks(searchBox(w), QStringLiteral("example"));
    // A new search finds only Mail, because Home's accounts went with the category.
    QCOMPARE(column(w, 1), QStringList {"Mail"});
    QTest::keyClick(searchBox(w), Qt::Key_Escape);
    QCOMPARE(rowCount(w), 0); // the deleted category's list, as the delete left it
}

// The account file was replaced, the category file could not be, and the account file could not be
// put back: the window shows what the files now hold, not what it showed before.
void tst_MainWindow::halfDoneDeleteCategoryShowsTheFiles()
{
    Fixture f;
    dailyAccounts(f);
    int accountRenames = 0;
    // Decides each file replacement: the category file always fails, and the account file succeeds
    // only on its first attempt. Worked example: the first account-file call raises the count to 1
    // and passes; the second raises it to 2 and fails.
    f.session.store().setReplaceCheck([&](const QString& path) {
        if (path.endsWith(QLatin1String("/categories.enc")))
            return false;
        return !path.endsWith(QLatin1String("/secured_db.enc")) || ++accountRenames == 1;
    });
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    clickNode(w, root(w)->child(1));
    QCOMPARE(column(w, 1), (QStringList {"Bank", "Forum"}));
    f.messages.answers = {Answer::Yes};
    trigger(w, QStringLiteral("mnuCategoryDeleteCategory"));
    QCOMPARE(f.messages.shown.size(), 1);
    // The message names the account file.
    QVERIFY(f.messages.shown[0].text.contains(QLatin1String("secured_db.enc")));
    QCOMPARE(root(w)->childCount(), 2); // the category file is as it was
    QCOMPARE(column(w, 1), QStringList {"Mail"}); // the Home accounts are gone from the file
}

void tst_MainWindow::listKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("yes"); // the answer to Delete Account's question
    // Return and keypad Enter edit the current row; Delete asks first.
    QTest::newRow("Return edits") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    QTest::newRow("keypad Enter edits")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("Delete asks; No keeps the account")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Delete asks; Yes deletes it") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << true;
}

void tst_MainWindow::listKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, yes);
    Fixture f;
    dailyAccounts(f);
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    f.messages.window = &w;
    showWithListFocused(w);
    // Down moves from row 0 to Bank, row 1.
    QTest::keyClick(list(w), Qt::Key_Down); // from the first row to Bank
    QVERIFY(isRowSelected(w, 1));
    f.messages.answers = {yes ? Answer::Yes : Answer::No};
    // The key is sent with its modifiers, the keypad flag included for keypad Enter.
    QTest::keyClick(list(w), Qt::Key(key), modifiers);

    // The edit keys open the form on Bank with the window disabled. After closing, the keyboard
    // returns to the list and no question was asked.
    if (key != Qt::Key_Delete) {
        QWidget* form = openWindow("frmPasswordDataEntry");
        QVERIFY(form);
        QCOMPARE(f.session.EntryMode, QStringLiteral("ListView"));
        QCOMPARE(
            form->findChild<QLineEdit*>(QStringLiteral("AccountNameText"))->text(), QStringLiteral("Bank"));
        QVERIFY(!w.isEnabled());
        form->close();
        QVERIFY(w.isEnabled());
        // QTRY waits because focus comes back through the event loop after the form closes.
        QTRY_VERIFY(list(w)->hasFocus());
        QVERIFY(f.messages.asked.isEmpty());
        return;
    }
    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].title, DeleteAccountQuestion(QStringLiteral("Bank")).title);
    QCOMPARE(f.messages.asked[0].text, DeleteAccountQuestion(QStringLiteral("Bank")).text);
    // The question was asked while the main window was disabled.
    QCOMPARE(f.messages.enabledWhenAsked, QList<bool> {false});
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
    QVERIFY(list(w)->hasFocus()); // ready for the next key
    QCOMPARE(column(w, 1), yes ? (QStringList {"Mail", "Forum"}) : (QStringList {"Mail", "Bank", "Forum"}));
    // The file changes exactly when the answer was Yes.
    QCOMPARE(f.bytes(DataFile::Accounts) == accounts, !yes);
}

void tst_MainWindow::f1OpensHelp()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWithListFocused(w);
    // F1 pressed in the list reaches the Help command.
    QTest::keyClick(list(w), Qt::Key_F1);
    // The test's data directory has no help file: the Help command says so.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Help"));
    QVERIFY(f.messages.shown[0].text.contains(QLatin1String(kHelpFileName)));
}

void tst_MainWindow::fileDialogsOpenInTheLastFolder()
{
    Fixture f;
    QVERIFY(f.session.store().AppendRecord(DataFile::Users, JoinFields({"alice", "secret"})).ok());
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("backups")));
    FixedFile files;
    // The export target lies in the backups folder.
    files.path = f.dir.filePath(QStringLiteral("backups/alice.exp"));
    {
        frmMain w(f.session, f.messages);
        w.setFileDialogs(files);
        // Yes is queued for the export, and No before the two commands that follow.
        f.messages.answers = {Answer::Yes};
        trigger(w, QStringLiteral("mnuFileExport"));
        f.messages.answers = {Answer::No};
        // With no row chosen this gives a message and opens no dialog, so it adds nothing to
        // folders.
        trigger(w, QStringLiteral("tbDeleteAccount")); // no row: a message, no dialog
        trigger(w, QStringLiteral("mnuFileImport"));
    }
    // The next run too.
    frmMain later(f.session, f.messages);
    // A new window reads the last folder back from the settings.
    later.setFileDialogs(files);
    f.messages.answers = {Answer::No};
    trigger(later, QStringLiteral("mnuFileImport"));
    const QString backups = f.dir.filePath(QStringLiteral("backups"));
    // Worked example: the first dialog, before any folder was saved, opens at home. The export's
    // path sets backups, which both the import and the next window's import then use, giving three
    // entries.
    QCOMPARE(files.folders, (QStringList {QDir::homePath(), backups, backups}));
    QCOMPARE(f.saved(QStringLiteral("LastFolder")), backups);
}
