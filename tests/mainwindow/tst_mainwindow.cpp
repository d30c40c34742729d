#include "common/FileDialogService.h"
#include "common/FormSupport.h"
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Notes whether the main window took input at the moment each question was asked.
class WatchingMessages : public ScriptedMessages
{
public:
    QWidget* window = nullptr;
    QList<bool> enabledWhenAsked;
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
    void account(const QString& owner, const QString& category, const QString& name,
        const QString& number = {}, const QString& userId = {})
    {
        const QString record = JoinFields(
            {owner, category, name, number, userId, QStringLiteral("pw"), QStringLiteral("1/1/2026"),
                QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), QString(), QString()});
        QVERIFY(session.store().AppendRecord(DataFile::Accounts, record).ok());
    }
    void damagedLine(DataFile file)
    {
        QFile f(session.store().path(file));
        QVERIFY(f.open(QIODevice::Append));
        f.write("NOT-A-CIPHER-LINE\r\n");
    }
    QByteArray bytes(DataFile file) const
    {
        QFile f(session.store().path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setPlacement(int left, int top, int width, int height)
    {
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("MainLeft"), QString::number(left));
        settings.setValue(QStringLiteral("MainTop"), QString::number(top));
        settings.setValue(QStringLiteral("MainWidth"), QString::number(width));
        settings.setValue(QStringLiteral("MainHeight"), QString::number(height));
    }
    QString saved(const QString& key) const
    {
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return settings.value(QStringLiteral("Settings/") + key).toString();
    }
};

QTreeWidget* tree(frmMain& w)
{
    return w.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
}
QTreeWidget* list(frmMain& w)
{
    return w.findChild<QTreeWidget*>(QStringLiteral("lvListView"));
}
QTreeWidgetItem* root(frmMain& w)
{
    return tree(w)->topLevelItem(0);
}

QStringList nodeTexts(frmMain& w)
{
    QStringList texts;
    for (int i = 0; i < root(w)->childCount(); ++i)
        texts << root(w)->child(i)->text(0);
    return texts;
}

QStringList column(frmMain& w, int c)
{
    QStringList texts;
    for (int i = 0; i < list(w)->topLevelItemCount(); ++i)
        texts << list(w)->topLevelItem(i)->text(c);
    return texts;
}

void clickNode(frmMain& w, QTreeWidgetItem* node)
{
    QTest::mouseClick(tree(w)->viewport(), Qt::LeftButton, {}, tree(w)->visualItemRect(node).center());
}

void clickHeader(frmMain& w, int section)
{
    QHeaderView* header = list(w)->header();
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

QWidget* openWindow(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String(className))
            return w;
    }
    return nullptr;
}

void showWindow(frmMain& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Answers every file dialog with one path.
class FixedFile : public FileDialogService
{
public:
    QString path;
    QString saveFileName(const QString&, const QString&) override { return path; }
    QString openFileName(const QString&, const QString&) override { return path; }
};

// Prints to a PDF file instead of a real printer.
class PdfPrinter : public PrinterProvider
{
public:
    QString path;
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
    void keepsMinimumWidth();
    void treeWidthClamp_data();
    void treeWidthClamp();
    void splitDragIsClampedOnRelease_data();
    void splitDragIsClampedOnRelease();
    void resizesKeepTheSplit();

    void fillsTreeAndListOfSignedInUserOnly();
    void nodeClickListsExactlyThatCategory();
    void headerClicksFlipOneSortDirection();
    void doubleClickOpensAccountForEditing();
    void doubleClickBesideRowsDoesNothing();
    void rebuildReadsFilesAgain();
    void largeListFillsQuickly();

    void menuAndToolbarNames();
    void secondaryFormDisablesMainWindow_data();
    void secondaryFormDisablesMainWindow();
    void aboutOkEnablesMainWindow();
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
    void backupAndRestoreRebuildTheViews();
    void reportDisablesMainWindowUntilCancelled_data();
    void reportDisablesMainWindowUntilCancelled();
};

void tst_MainWindow::cleanup()
{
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
    QCOMPARE(w.pos(), QPoint(TwipsToPixels(1000, &w), TwipsToPixels(1000, &w)));
    QCOMPARE(w.size(), QSize(TwipsToPixels(6500, &w), TwipsToPixels(6500, &w)));
    QCOMPARE(tree(w)->width(), TwipsToPixels(1965, &w));
}

void tst_MainWindow::closeSavesPlacementAndViewMode()
{
    Fixture f;
    f.setPlacement(1500, 1200, 7500, 6000);
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(w.pos(), QPoint(100, 80));
    QCOMPARE(w.size(), QSize(500, 400));
    w.move(60, 30);
    w.resize(480, 420);
    trigger(w, QStringLiteral("mnuFileClose"));
    QVERIFY(!w.isVisible());
    // 15 twips to the pixel at 96 dots per inch; stored as decimal text.
    QCOMPARE(f.saved(QStringLiteral("MainLeft")), QStringLiteral("900"));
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
    w.showMinimized();
    QVERIFY(w.isMinimized());
    w.close();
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
    QTest::newRow("mostly off the right edge but reachable") << 10000 << 2000 << true;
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
    const QRect expected = kept
        ? QRect(TwipsToPixels(left, &w), TwipsToPixels(top, &w), 400, TwipsToPixels(5000, &w))
        : QRect(TwipsToPixels(1000, &w), TwipsToPixels(1000, &w), TwipsToPixels(6500, &w),
            TwipsToPixels(6500, &w));
    QCOMPARE(QRect(w.pos(), w.size()), expected);
}

void tst_MainWindow::keepsMinimumWidth()
{
    Fixture f;
    f.setPlacement(1000, 1000, 1200, 5000);
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(w.width(), TwipsToPixels(3000, &w));
    w.resize(100, 300);
    QCOMPARE(w.width(), TwipsToPixels(3000, &w));
    QCOMPARE(tree(w)->width(), TwipsToPixels(1500, &w));
}

void tst_MainWindow::treeWidthClamp_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("design split") << 1965 << 6500 << 1965;
    QTest::newRow("too near the left edge") << 600 << 6500 << 1500;
    QTest::newRow("at the left limit") << 1500 << 6500 << 1500;
    QTest::newRow("too near the right edge") << 6000 << 6500 << 5000;
    QTest::newRow("at the right limit") << 5000 << 6500 << 5000;
    QTest::newRow("narrowest window") << 2000 << 3000 << 1500;
    QTest::newRow("narrower than both edges: right edge wins") << 100 << 2500 << 1000;
}

void tst_MainWindow::treeWidthClamp()
{
    QFETCH(int, x);
    QFETCH(int, windowWidth);
    QFETCH(int, expected);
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
    QVERIFY(!splitter->opaqueResize());
    QSplitterHandle* handle = splitter->handle(1);
    const auto px = [&](int twips) {
        return twips >= 0 ? TwipsToPixels(twips, &w) : w.width() - TwipsToPixels(-twips, &w);
    };

    const int y = handle->height() / 2;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(0, y));
    QTest::mouseMove(handle, QPoint(px(fromLeft) - handle->x(), y));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(px(fromLeft) - handle->x(), y));
    QCOMPARE(tree(w)->width(), px(treeWidth));
    QCOMPARE(w.findChild<QWidget*>(QStringLiteral("lblTitle0"))->width(), px(treeWidth));
}

void tst_MainWindow::resizesKeepTheSplit()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showWindow(w);
    int x = TwipsToPixels(2500, &w);
    w.SizeControls(x);
    for (int width : {600, 700, 350, 480}) {
        w.resize(width, w.height());
        QCOMPARE(tree(w)->width(), TwipsToPixels(2500, &w));
    }
    // Narrowing past the split moves it, and it stays moved.
    w.resize(TwipsToPixels(3500, &w), w.height());
    QCOMPARE(tree(w)->width(), TwipsToPixels(2000, &w));
    w.resize(600, w.height());
    QCOMPARE(tree(w)->width(), TwipsToPixels(2000, &w));
}

// --- tree and list ---------------------------------------------------------------------------

void tst_MainWindow::fillsTreeAndListOfSignedInUserOnly()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.category(QStringLiteral("bob"), QStringLiteral("Bob's"));
    f.damagedLine(DataFile::Categories);
    f.category(QStringLiteral("Alice"), QStringLiteral("Other case owner"));
    f.category(QStringLiteral("alice"), QStringLiteral("work"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"), QStringLiteral("42"),
        QStringLiteral("al"));
    f.account(QStringLiteral("bob"), QStringLiteral("Work"), QStringLiteral("Bob mail"));
    f.damagedLine(DataFile::Accounts);
    f.account(QStringLiteral("alice"), QStringLiteral("Gone"), QStringLiteral("Orphan"));

    frmMain w(f.session, f.messages);
    QCOMPARE(tree(w)->topLevelItemCount(), 1);
    QCOMPARE(root(w)->text(0), QStringLiteral("Password Categories"));
    QCOMPARE(root(w)->data(0, Qt::UserRole).toString(), QStringLiteral("r"));
    QVERIFY(root(w)->isExpanded());
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("work")}));
    QVERIFY(tree(w)->isHeaderHidden());

    QCOMPARE(list(w)->headerItem()->text(0), QStringLiteral("Category Name"));
    QCOMPARE(list(w)->headerItem()->text(1), QStringLiteral("Account Name"));
    QCOMPARE(list(w)->headerItem()->text(2), QStringLiteral("Account No"));
    QCOMPARE(list(w)->headerItem()->text(3), QStringLiteral("User Id"));
    QVERIFY(!list(w)->rootIsDecorated());
    QCOMPARE(column(w, 1), (QStringList {QStringLiteral("Mail"), QStringLiteral("Orphan")}));
    QCOMPARE(list(w)->topLevelItem(0)->text(0), QStringLiteral("Work"));
    QCOMPARE(list(w)->topLevelItem(0)->text(2), QStringLiteral("42"));
    QCOMPARE(list(w)->topLevelItem(0)->text(3), QStringLiteral("al"));
    QVERIFY(f.messages.shown.isEmpty());

    // A user with nothing sees the root alone and an empty list.
    f.session.SignedInUser = {QStringLiteral("carol"), QStringLiteral("x")};
    frmMain empty(f.session, f.messages);
    QCOMPARE(root(empty)->childCount(), 0);
    QCOMPARE(list(empty)->topLevelItemCount(), 0);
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
    clickNode(w, root(w));
    QCOMPARE(column(w, 1).size(), 5);

    // The keyboard chooses nodes too.
    tree(w)->setFocus();
    QTest::keyClick(tree(w), Qt::Key_Down);
    QCOMPARE(column(w, 1), (QStringList {QStringLiteral("a1"), QStringLiteral("a3"), QStringLiteral("a5")}));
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
    QCOMPARE(column(w, 1), (QStringList {"z", "y", "X"}));
    clickHeader(w, 1);
    QCOMPARE(column(w, 1), (QStringList {"X", "y", "z"}));
    // One direction for the whole list: another column continues the alternation.
    clickHeader(w, 0);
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
    QTreeWidgetItem* row = list(w)->topLevelItem(1);
    doubleClick(list(w)->viewport(), list(w)->visualItemRect(row).center());

    auto* form = qobject_cast<frmPasswordDataEntry*>(openWindow("frmPasswordDataEntry"));
    QVERIFY(form);
    QVERIFY(!w.isEnabled());
    QVERIFY(form->isEnabled());
    QCOMPARE(f.session.EntryMode, QStringLiteral("ListView"));
    // The form empties these once it has read them; what it found shows in its fields.
    QVERIFY(list(w)->topLevelItem(1)->isSelected());

    emit form->accountChanged(AccountRow {
        QStringLiteral("Savings"), QStringLiteral("Bank 2"), QStringLiteral("77"), QStringLiteral("me")});
    QCOMPARE(list(w)->topLevelItem(1)->text(0), QStringLiteral("Savings"));
    QCOMPARE(list(w)->topLevelItem(1)->text(1), QStringLiteral("Bank 2"));
    QCOMPARE(list(w)->topLevelItem(1)->text(3), QStringLiteral("me"));
    QCOMPARE(list(w)->topLevelItem(0)->text(1), QStringLiteral("Mail"));

    form->close();
    QVERIFY(w.isEnabled());
}

void tst_MainWindow::doubleClickBesideRowsDoesNothing()
{
    Fixture f;
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    frmMain w(f.session, f.messages);
    showWindow(w);
    const QPoint below(10, list(w)->viewport()->height() - 5);
    doubleClick(list(w)->viewport(), below);
    QVERIFY(w.isEnabled());
    QVERIFY(!openWindow("frmPasswordDataEntry"));
    QVERIFY(f.session.EntryMode.isEmpty());
}

void tst_MainWindow::rebuildReadsFilesAgain()
{
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    frmMain w(f.session, f.messages);
    f.category(QStringLiteral("alice"), QStringLiteral("Restored"));
    f.account(QStringLiteral("alice"), QStringLiteral("Restored"), QStringLiteral("Mail"));
    w.rebuildTreeAndList();
    QCOMPARE(tree(w)->topLevelItemCount(), 1);
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("Restored")}));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("Mail")});
}

void tst_MainWindow::largeListFillsQuickly()
{
    Fixture f;
    QStringList records;
    for (int i = 0; i < 100000; ++i)
        records << JoinFields({QStringLiteral("alice"), QStringLiteral("Cat %1").arg(i % 7),
            QStringLiteral("Account %1").arg(i), QString::number(i), QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("1/1/2026"), QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), QString(),
            QString()});
    QVERIFY(f.session.store().AppendRecords({{DataFile::Accounts, records}}).ok());

    QElapsedTimer timer;
    timer.start();
    frmMain w(f.session, f.messages);
    showWindow(w);
    QCOMPARE(list(w)->topLevelItemCount(), 100000);
    clickHeader(w, 1);
    w.rebuildTreeAndList();
    QCOMPARE(list(w)->topLevelItemCount(), 100000);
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
    };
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
        keys << action->data().toString();
        tips << action->toolTip();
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
}

void tst_MainWindow::secondaryFormDisablesMainWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    QFETCH(QString, entryMode);
    Fixture f;
    f.session.EntryMode = QStringLiteral("ListView");
    frmMain w(f.session, f.messages);
    showWindow(w);
    trigger(w, command);
    QWidget* opened = openWindow(form.toLatin1().constData());
    QVERIFY(opened);
    QVERIFY(!w.isEnabled());
    QVERIFY(opened->isEnabled());
    if (!entryMode.isEmpty())
        QCOMPARE(f.session.EntryMode, entryMode);
    // The window's own close command, as the frame's close button sends it.
    opened->close();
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
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text().isEmpty());
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("lblDisclaimer"))->text().isEmpty());
    QVERIFY(about->findChild<QLabel*>(QStringLiteral("picIcon")));
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!about->isVisible());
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
    emit addCategory->categoryAdded(QStringLiteral("Travel"));
    QCOMPARE(nodeTexts(w), (QStringList {QStringLiteral("Work"), QStringLiteral("Travel")}));
    addCategory->close();

    trigger(w, QStringLiteral("mnuAccountsAddAccount"));
    auto* entry = qobject_cast<frmPasswordDataEntry*>(openWindow("frmPasswordDataEntry"));
    QVERIFY(entry);
    emit entry->accountAdded(AccountRow {
        QStringLiteral("Travel"), QStringLiteral("Airline"), QStringLiteral("9"), QStringLiteral("flyer")});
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
    auto* beside = new QWidget; // a form left open beside the sign-in screen
    beside->setAttribute(Qt::WA_DeleteOnClose);
    beside->show();
    auto* w = new frmMain(f.session, f.messages);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmMain> alive(w);
    showWindow(*w);
    trigger(*w, QStringLiteral("mnuSystemAbout"));
    QWidget* about = openWindow("frmAbout");
    QVERIFY(about);
    if (command.isEmpty())
        w->close();
    else
        w->findChild<QAction*>(command)->trigger();
    QVERIFY(!about->isVisible());
    QVERIFY(!beside->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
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
}

void tst_MainWindow::deleteCategoryRefusals()
{
    QFETCH(QString, command);
    QFETCH(bool, chooseRoot);
    Fixture f;
    f.category(QStringLiteral("alice"), QStringLiteral("Work"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    const QByteArray categories = f.bytes(DataFile::Categories);
    frmMain w(f.session, f.messages);
    showWindow(w);
    if (chooseRoot)
        clickNode(w, root(w));
    trigger(w, command);
    QCOMPARE(f.messages.shown, QList<Message> {SelectCategoryMessage()});
    QVERIFY(f.messages.asked.isEmpty());
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    QCOMPARE(root(w)->childCount(), 1);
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
    f.category(QStringLiteral("bob"), QStringLiteral("Work"));
    f.category(QStringLiteral("alice"), QStringLiteral("Home"));
    f.account(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("Mail"));
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Bank"));
    const QByteArray categories = f.bytes(DataFile::Categories);
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    f.messages.window = &w;
    showWindow(w);
    clickNode(w, root(w)->child(0));
    QCOMPARE(column(w, 1), QStringList {QStringLiteral("Mail")});
    f.messages.answers = {yes ? Answer::Yes : Answer::No};
    trigger(w, QStringLiteral("tbDeleteCategory"));

    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, DeleteCategoryQuestion(QStringLiteral("Work")).text);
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
    QCOMPARE(list(w)->topLevelItemCount(), 0);
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Work"));
    QVERIFY(f.bytes(DataFile::Categories) != categories);
    // Filled afresh from the files, the window shows what is left.
    frmMain again(f.session, f.messages);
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
    list(w)->clearSelection();
    trigger(w, QStringLiteral("mnuAccountsDeleteAccount"));
    QCOMPARE(f.messages.shown, QList<Message> {SelectAccountMessage()});
    QVERIFY(f.messages.asked.isEmpty());
    QCOMPARE(list(w)->topLevelItemCount(), withRows ? 1 : 0);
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
    f.account(QStringLiteral("alice"), QStringLiteral("Home"), QStringLiteral("Mail"));
    f.account(QStringLiteral("bob"), QStringLiteral("Home"), QStringLiteral("Mail"));
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    frmMain w(f.session, f.messages);
    f.messages.window = &w;
    showWindow(w);
    list(w)->topLevelItem(1)->setSelected(true);
    f.messages.answers = {yes ? Answer::Yes : Answer::No};
    trigger(w, QStringLiteral("tbDeleteAccount"));

    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, DeleteAccountQuestion(QStringLiteral("Mail")).text);
    QCOMPARE(f.messages.enabledWhenAsked, QList<bool> {false});
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
    if (!yes) {
        QCOMPARE(column(w, 0), (QStringList {QStringLiteral("Work"), QStringLiteral("Home")}));
        QCOMPARE(f.bytes(DataFile::Accounts), accounts);
        return;
    }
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
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.messages.answers = {ok ? Answer::Ok : Answer::Cancel};
    trigger(w, QStringLiteral("tbPrint"));

    QCOMPARE(f.messages.asked.size(), 1);
    QCOMPARE(f.messages.asked[0].text, PrintScreenQuestion().text);
    QCOMPARE(QFile::exists(printer.path), ok);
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
    files.path = f.dir.filePath(QStringLiteral("backup.exp"));
    frmMain w(f.session, f.messages);
    w.setFileDialogs(files);
    showWindow(w);

    f.messages.answers = {Answer::Yes};
    trigger(w, QStringLiteral("mnuFileExport"));
    QVERIFY(QFile::exists(files.path));

    // Changes made after the backup are gone once it is restored, from the files and the views.
    f.category(QStringLiteral("alice"), QStringLiteral("Later"));
    f.account(QStringLiteral("alice"), QStringLiteral("Later"), QStringLiteral("Bank"));
    w.rebuildTreeAndList();
    QCOMPARE(nodeTexts(w), (QStringList {"Work", "Later"}));
    f.messages.answers = {Answer::Yes};
    trigger(w, QStringLiteral("mnuFileImport"));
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
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == form)
            parameters = top;
    }
    QVERIFY(parameters);
    auto* cancel = parameters->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(w.isEnabled());
}
