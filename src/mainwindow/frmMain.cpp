#include "mainwindow/frmMain.h"

#include "backup/BackupCommands.h"
#include "backup/frmImportPassword.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/Session.h"
#include "editing/AccountCommands.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/ChmArchive.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/ProgramIcons.h"
#include "mainwindow/frmAbout.h"
#include "reports/Reports.h"
#include "store/DateText.h"
#include "users/frmChangePassword.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

const QString kRootKey = QStringLiteral("r");
const QString kRootText = QString::fromLatin1(kRootCategory);

bool isRoot(const QTreeWidgetItem* node)
{
    return node && node->data(0, Qt::UserRole).toString() == kRootKey;
}

QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return menu;
}

// The account list. Enter opens the chosen row for editing and Delete deletes it, and the context menu
// opens over the row clicked, or from the keyboard over the current row.
class AccountListView : public QTreeView
{
public:
    using QTreeView::QTreeView;
    std::function<void()> enterPressed;
    std::function<void()> deletePressed;
    std::function<void(const QPoint&)> menuRequested; // at a global position

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const int key = event->key();
            const std::function<void()>& command = key == Qt::Key_Return || key == Qt::Key_Enter
                ? enterPressed
                : key == Qt::Key_Delete ? deletePressed
                                        : std::function<void()>();
            if (command) {
                event->accept();
                command();
                return;
            }
        }
        QTreeView::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        event->accept();
        if (!menuRequested)
            return;
        if (event->reason() == QContextMenuEvent::Mouse) {
            // A right click chooses the row under it first; beside the rows the choice stays.
            const QModelIndex index = indexAt(event->pos());
            if (index.isValid())
                setCurrentIndex(index);
            menuRequested(event->globalPos());
            return;
        }
        const QRect row = visualRect(currentIndex());
        menuRequested(viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0)));
    }
};

// The search box: Escape empties it, which lists the chosen node again; the down arrow goes on to the
// rows found.
class SearchBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::function<void()> downPressed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() == Qt::NoModifier) {
            if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
                clear();
                event->accept();
                return;
            }
            if (event->key() == Qt::Key_Down && downPressed) {
                event->accept();
                downPressed();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }
};

// The category tree. Only the user chooses a node, by a click or by moving to it with the keyboard;
// the current node that the tree sets itself when it first takes the focus chooses nothing.
class CategoryTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem*)> movedByKeyboard;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(event);
        QTreeWidgetItem* now = currentItem();
        if (now && now != before && movedByKeyboard)
            movedByKeyboard(now);
    }
};

} // namespace

frmMain::frmMain(Session& session, MessageService& messages, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_messages(messages)
    , m_systemFiles(std::make_unique<QtFileDialogService>())
    , m_systemPrinters(std::make_unique<DefaultPrinter>())
    , m_files(m_systemFiles.get())
    , m_printers(m_systemPrinters.get())
    , m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Torvanel Password Manager 1.3"));
    setWindowIcon(ProgramIcon());

    buildControls();
    buildMenus();
    buildToolBar();
    buildShortcuts();
    restorePlacement();
    rebuildTreeAndList();
}

frmMain::~frmMain()
{
    // The forms tell this window when they close; they must do so while it is whole.
    m_forms.closeAll();
}

void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));

    picTitles = new QWidget(central);
    picTitles->setObjectName(QStringLiteral("picTitles"));
    lblTitle0 = new QLabel(tr("Categories"), picTitles);
    lblTitle0->setObjectName(QStringLiteral("lblTitle0"));
    lblTitle1 = new QLabel(tr("Accounts"), picTitles);
    lblTitle1->setObjectName(QStringLiteral("lblTitle1"));
    for (QLabel* title : {lblTitle0, lblTitle1}) {
        title->setFrameShape(QFrame::Panel);
        title->setFrameShadow(QFrame::Raised);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setIndent(4);
    }
    picTitles->setFixedHeight(lblTitle0->sizeHint().height() + 4);

    imgSplitter = new QSplitter(Qt::Horizontal, central);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    // The bar follows the mouse while dragging and the panes move on release, as in the design.
    imgSplitter->setOpaqueResize(false);
    imgSplitter->setChildrenCollapsible(false);

    auto* categoryTree = new CategoryTree(imgSplitter);
    categoryTree->movedByKeyboard = [this](QTreeWidgetItem* node) { listNode(node); };
    tvTreeView = categoryTree;
    tvTreeView->setObjectName(QStringLiteral("tvTreeView"));
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setColumnCount(1);
    tvTreeView->setAccessibleName(tr("Categories"));
    // Long names scroll sideways rather than being cut short.
    tvTreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvTreeView->header()->setStretchLastSection(false);

    auto* accountList = new AccountListView(imgSplitter);
    accountList->enterPressed = [this] { editChosenAccount(); };
    accountList->deletePressed = [this] { deleteAccount(); };
    accountList->menuRequested = [this](const QPoint& at) { showListMenu(at); };
    lvListView = accountList;
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setAccessibleName(tr("Accounts"));
    m_accounts = new AccountListModel(this);
    m_accounts->setObjectName(QStringLiteral("lvListViewModel"));
    lvListView->setModel(m_accounts);
    lvListView->setRootIsDecorated(false);
    lvListView->setItemsExpandable(false);
    lvListView->setUniformRowHeights(true); // keeps a list of many thousand rows quick
    lvListView->setAllColumnsShowFocus(true);
    lvListView->setSelectionMode(QAbstractItemView::SingleSelection);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvListView->setSortingEnabled(false); // the model sorts, by its own rule
    lvListView->header()->setSectionsClickable(true);
    lvListView->header()->setSortIndicatorShown(false);
    lvListView->header()->setStretchLastSection(true);
    for (int column = 0; column < 3; ++column)
        lvListView->setColumnWidth(column, TwipsToPixels(1440, this));

    imgSplitter->addWidget(tvTreeView);
    imgSplitter->addWidget(lvListView);
    imgSplitter->setStretchFactor(0, 0);
    imgSplitter->setStretchFactor(1, 1);
    // The drag bar may come within 500 twips of either edge; the release then keeps 1500.
    tvTreeView->setMinimumWidth(TwipsToPixels(kSplitDragEdge, this));
    lvListView->setMinimumWidth(qMax(1, TwipsToPixels(kSplitDragEdge, this) - imgSplitter->handleWidth()));
    m_treeWidth = TwipsToPixels(kDesignTreeWidth, this);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picTitles);
    layout->addWidget(imgSplitter, 1);
    setCentralWidget(central);

    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    m_statusPanel = new QLabel(tr("Status"), sbStatusBar);
    m_statusPanel->setObjectName(QStringLiteral("sbStatusText"));
    m_datePanel = new QLabel(sbStatusBar);
    m_datePanel->setObjectName(QStringLiteral("sbStatusDate"));
    m_timePanel = new QLabel(sbStatusBar);
    m_timePanel->setObjectName(QStringLiteral("sbStatusTime"));
    for (QLabel* panel : {m_statusPanel, m_datePanel, m_timePanel}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    // A long status text is cut at the right instead of pushing the date and time out of sight; the
    // tool tip holds it whole.
    m_statusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sbStatusBar->addWidget(m_statusPanel, 1);
    sbStatusBar->addPermanentWidget(m_datePanel);
    sbStatusBar->addPermanentWidget(m_timePanel);
    setStatusBar(sbStatusBar);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmMain::updateClock);
    m_clock->start();
    updateClock();

    setMinimumWidth(TwipsToPixels(kMinimumMainWidth, this));

    imgSplitter->installEventFilter(this);
    // The layout may size the split before the title strip, so the titles follow either.
    picTitles->installEventFilter(this);
    connect(imgSplitter, &QSplitter::splitterMoved, this, [this](int pos) {
        int x = pos;
        SizeControls(x);
    });
    // Every click lists, the node already chosen included (the file is read again).
    connect(tvTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { listNode(node); });
    connect(lvListView->header(), &QHeaderView::sectionClicked, this, &frmMain::sortByColumn);
    connect(lvListView, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { editAccount(index.row()); });
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = addMenu(bar, "mnuFile", tr("&File"));
    connect(addMenuItem(file, "mnuFileChangePassword", tr("Change &Master Password")), &QAction::triggered,
        this, &frmMain::changePassword);
    connect(
        addMenuItem(file, "mnuFilePrints", tr("&Print")), &QAction::triggered, this, &frmMain::printScreen);
    connect(addMenuItem(file, "mnuFileExport", tr("&Backup/Export")), &QAction::triggered, this,
        &frmMain::exportData);
    connect(addMenuItem(file, "mnuFileImport", tr("&Restore/Import")), &QAction::triggered, this,
        &frmMain::importData);
    connect(addMenuItem(file, "mnuFileClose", tr("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* accounts = addMenu(bar, "mnuAccounts", tr("&Accounts"));
    connect(addMenuItem(accounts, "mnuAccountsAddAccount", tr("&Add Account")), &QAction::triggered, this,
        &frmMain::addAccount);
    QAction* deleteAccountItem = addMenuItem(accounts, "mnuAccountsDeleteAccount", tr("&Delete Account"));
    connect(deleteAccountItem, &QAction::triggered, this, &frmMain::deleteAccount);
    buildListCommands(accounts, deleteAccountItem);

    QMenu* category = addMenu(bar, "mnuCategory", tr("&Category"));
    connect(addMenuItem(category, "mnuCategoryAddCategory", tr("Add &Category")), &QAction::triggered, this,
        &frmMain::addCategory);
    connect(addMenuItem(category, "mnuCategoryDeleteCategory", tr("Delete Cate&gory")), &QAction::triggered,
        this, &frmMain::deleteCategory);

    QMenu* reports = addMenu(bar, "mnuReports", tr("&Reports"));
    connect(addMenuItem(reports, "mnuPasswordExpiry", tr("Password &Expiry Report")), &QAction::triggered,
        this, &frmMain::openPasswordExpiryReport);
    connect(addMenuItem(reports, "mnuAccountUpdated", tr("Account &Updated Report")), &QAction::triggered,
        this, &frmMain::openAccountUpdatedReport);

    QMenu* system = addMenu(bar, "mnuSystem", tr("&System"));
    connect(addMenuItem(system, "mnuSystemHelp", tr("&Help")), &QAction::triggered, this, &frmMain::showHelp);
    connect(
        addMenuItem(system, "mnuSystemAbout", tr("&About")), &QAction::triggered, this, &frmMain::showAbout);
    system->addSeparator();
    QAction* lockItem = addMenuItem(system, "mnuSystemLock", tr("&Lock"));
    lockItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(lockItem, &QAction::triggered, this, &frmMain::lock);
    // While a form is open this window takes no keys, so the forms take the shortcut too.
    m_forms.addSharedAction(lockItem);
}

void frmMain::buildToolBar()
{
    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setWindowTitle(tr("Toolbar"));
    tbToolBar->setMovable(false);
    tbToolBar->setFloatable(false);
    tbToolBar->setIconSize(QSize(24, 24));
    tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    struct Button
    {
        const char* name;
        const char* key;
        const char* tip;
    };
    static const Button buttons[] = {
        {"tbAddAccount", "Add Account", "Add Account"},
        {"tbDeleteCategory", "Delete Category", "Delete Category"},
        {"tbDeleteAccount", "Delete Account", "Delete Account"},
        {"tbPrint", "Print", "Print"},
        {"tbHelp", "Help", "Help"},
        {"tbClose", "Close", "Exit"},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* action = tbToolBar->addAction(ToolbarIcon(key), tr(b.tip));
        action->setObjectName(QString::fromLatin1(b.name));
        action->setData(key);
        action->setToolTip(tr(b.tip));
    }
    connect(tbToolBar, &QToolBar::actionTriggered, this, &frmMain::onToolbarButton);

    // The search box at the right end.
    auto* spacer = new QWidget(tbToolBar);
    spacer->setObjectName(QStringLiteral("tbSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbToolBar->addWidget(spacer);
    auto* searchBox = new SearchBox(tbToolBar);
    searchBox->downPressed = [this] {
        lvListView->setFocus(Qt::TabFocusReason);
        if (!lvListView->selectionModel()->hasSelection() && m_accounts->rowCount() > 0)
            lvListView->setCurrentIndex(m_accounts->index(0, 0));
    };
    m_search = searchBox;
    m_search->setObjectName(QStringLiteral("SearchText"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setAccessibleDescription(
        tr("Lists the accounts of every category whose account name, account no, user id, URL or notes "
           "hold the text. Escape lists the chosen category again."));
    m_search->setPlaceholderText(tr("Search (Ctrl+F)"));
    m_search->setToolTip(tr("Search the account name, account no, user id, URL and notes of every account"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(TwipsToPixels(1800, this));
    m_search->setMaximumWidth(TwipsToPixels(3600, this));
    tbToolBar->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &frmMain::search);
    addToolBar(Qt::TopToolBarArea, tbToolBar);
}

void frmMain::onToolbarButton(QAction* button)
{
    const QString key = button->data().toString();
    if (key == QLatin1String("Add Account"))
        addAccount();
    else if (key == QLatin1String("Delete Category"))
        deleteCategory();
    else if (key == QLatin1String("Delete Account"))
        deleteAccount();
    else if (key == QLatin1String("Print"))
        printScreen();
    else if (key == QLatin1String("Help"))
        showHelp();
    else if (key == QLatin1String("Close"))
        close();
}

// --- placement -------------------------------------------------------------------------------

void frmMain::restorePlacement()
{
    const auto settings = m_session.settings();
    settings->beginGroup(QStringLiteral("Settings"));
    const auto twips = [&](const char* key, int fallback) {
        bool ok = false;
        const float value = settings->value(QString::fromLatin1(key)).toString().toFloat(&ok);
        return ok ? double(value) : double(fallback);
    };
    const double left = twips("MainLeft", kDefaultMainLeft);
    const double top = twips("MainTop", kDefaultMainTop);
    const double width = twips("MainWidth", kDefaultMainWidth);
    const double height = twips("MainHeight", kDefaultMainHeight);

    // The placement is the window's outer rectangle, its frame and title bar included.
    const QRect saved(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
        TwipsToPixels(height, this));
    const QRect fallback(TwipsToPixels(kDefaultMainLeft, this), TwipsToPixels(kDefaultMainTop, this),
        TwipsToPixels(kDefaultMainWidth, this), TwipsToPixels(kDefaultMainHeight, this));
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    m_placement = RestoredPlacement(saved, fallback, areas);
    m_placementPending = true;
    // A window places its frame where it is moved; its size leaves the frame out, and the frame's
    // size is known only once the window is shown (fitFrame).
    move(m_placement.topLeft());
    resize(m_placement.size());
}

void frmMain::fitFrame()
{
    const QWindow* handle = windowHandle();
    if (!handle || !isVisible())
        return;
    const QMargins margins = handle->frameMargins();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (extra == m_frameExtra)
        return;
    m_frameExtra = extra;
    // The least width is that of the whole window.
    setMinimumWidth(qMax(1, TwipsToPixels(kMinimumMainWidth, this) - extra.width()));
    if (m_placementPending && !extra.isNull()) {
        m_placementPending = false;
        if (!isMaximized() && !isFullScreen() && !isMinimized()) {
            resize(m_placement.size() - extra);
            move(m_placement.topLeft());
        }
    }
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    fitFrame();
}

// A click on this window while a form keeps it disabled hands the keyboard back to that form.
void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || isEnabled()
        || QApplication::activeModalWidget())
        return;
    const QList<QWidget*> open = m_forms.openForms();
    if (!open.isEmpty())
        SecondaryForms::bringToFront(open.last());
}

// The window manager adds its frame after the window is shown; the window is moved then.
void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    fitFrame();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitFrame();
}

void frmMain::saveSettings()
{
    const auto settings = m_session.settings();
    settings->beginGroup(QStringLiteral("Settings"));
    const auto save = [&](const char* key, int pixels) {
        settings->setValue(QString::fromLatin1(key), QString::number(qRound(PixelsToTwips(pixels, this))));
    };
    if (!isMinimized()) {
        const QRect frame = frameGeometry();
        save("MainLeft", frame.x());
        save("MainTop", frame.y());
        save("MainWidth", frame.width());
        save("MainHeight", frame.height());
    }
    // The list always shows as a report.
    settings->setValue(QStringLiteral("ViewMode"), QStringLiteral("3"));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    closeOtherForms();
    saveSettings();
    event->accept();
}

void frmMain::lock()
{
    // A copied password must not outlive the vault on screen.
    m_clipboard.clearNow();
    emit locking();
    close();
    emit locked();
}

void frmMain::closeOtherForms()
{
    m_forms.closeAll();
    // Forms opened beside the sign-in screen (new user, delete user) end with the program too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != this && window->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
            window->close();
    }
}

// --- layout ----------------------------------------------------------------------------------

void frmMain::SizeControls(int& x)
{
    // Measured, like the placement, on the whole window with its frame.
    x = ClampTreeWidth(x, frameGeometry().width(), TwipsToPixels(kSplitEdge, this));
    m_treeWidth = x;
    const int handle = imgSplitter->handleWidth();
    const int listWidth = qMax(0, imgSplitter->width() - handle - x);
    imgSplitter->setSizes({x, listWidth});

    const int titleHeight = picTitles->height();
    const int listLeft = x + handle;
    lblTitle0->setGeometry(0, 0, x, titleHeight);
    const int inset = TwipsToPixels(20, this);
    lblTitle1->setGeometry(
        listLeft + inset, 0, qMax(0, picTitles->width() - listLeft - 2 * inset), titleHeight);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == imgSplitter || watched == picTitles) && event->type() == QEvent::Resize) {
        // The window's own resize reaches the split here, once its new size is known.
        int x = m_treeWidth;
        SizeControls(x);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::showStatus(const QString& text)
{
    m_statusPanel->setText(text);
    m_statusPanel->setToolTip(text);
}

void frmMain::updateClock()
{
    m_datePanel->setText(DateToText(m_session.today()));
    m_timePanel->setText(QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(QTime::currentTime(), QStringLiteral("h:mm AP")));
}

// --- tree and list ---------------------------------------------------------------------------

void frmMain::rebuildTreeAndList()
{
    m_editedRow = QPersistentModelIndex();
    endSearch();
    fillTree();
    fillList(kRootText);
}

void frmMain::fillTree()
{
    tvTreeView->clear();
    auto* root = new QTreeWidgetItem(QStringList {kRootText});
    root->setData(0, Qt::UserRole, kRootKey);
    tvTreeView->addTopLevelItem(root);

    const QString& user = m_session.SignedInUser.id;
    QList<QTreeWidgetItem*> nodes;
    const StoreResult read = m_session.store().ReadRecords(DataFile::Categories, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, user, kCategoryFields);
        if (fields.isEmpty())
            return;
        nodes.append(new QTreeWidgetItem(QStringList {fields[1].toString()}));
    });
    root->addChildren(nodes);
    if (!nodes.isEmpty()) {
        root->setExpanded(true);
        tvTreeView->scrollToItem(nodes.last());
    }
    if (!read.ok())
        m_messages.show(StoreFailure(QString(), read.error));
}

void frmMain::fillList(const QString& category)
{
    // The file is read again; the model keeps every account of the user for the search box.
    const StoreResult read = m_accounts->load(m_session, category);
    if (!read.ok())
        m_messages.show(StoreFailure(QString(), read.error));
}

void frmMain::listNode(QTreeWidgetItem* node)
{
    const QString text = node->text(0);
    m_session.SelectedCategory = text;
    m_editedRow = QPersistentModelIndex();
    // A node chosen ends a search: the list shows that node's accounts.
    endSearch();
    // The root, and a category named like it, list every account; any other node, the empty name
    // included, lists the accounts of exactly its name.
    fillList(text);
}

void frmMain::sortByColumn(int column)
{
    const Qt::SortOrder order = m_accounts->sortByHeaderClick(column);
    lvListView->header()->setSortIndicatorShown(true);
    lvListView->header()->setSortIndicator(column, order);
}

void frmMain::appendAccountRow(const AccountEntry& entry)
{
    m_accounts->appendAccount(entry);
}

void frmMain::updateEditedRow(const AccountEntry& entry)
{
    if (m_editedRow.isValid())
        m_accounts->updateAccount(m_editedRow.row(), entry);
}

void frmMain::addCategoryNode(const QString& name)
{
    for (int i = 0; i < tvTreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tvTreeView->topLevelItem(i);
        if (isRoot(root)) {
            root->addChild(new QTreeWidgetItem(QStringList {name}));
            root->setExpanded(true);
            return;
        }
    }
}

// --- commands --------------------------------------------------------------------------------

void frmMain::changePassword()
{
    setEnabled(false);
    auto* form = new frmChangePassword(m_session, m_messages);
    connect(form, &frmChangePassword::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::addAccount()
{
    setEnabled(false);
    m_session.EntryMode = QStringLiteral("Add_Accounts");
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    connect(form, &frmPasswordDataEntry::accountAdded, this, &frmMain::appendAccountRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::editAccount(int row)
{
    if (row < 0 || row >= m_accounts->rowCount())
        return;
    const QModelIndex index = m_accounts->index(row, 0);
    lvListView->setCurrentIndex(index);
    const AccountRow account = m_accounts->account(row);
    m_session.SelectedAccount = account.name;
    m_session.SelectedCategory = account.category;
    m_session.EntryMode = QStringLiteral("ListView");
    m_editedRow = index;
    // Opened from the list with the keyboard, the keyboard goes back to the list afterwards.
    const bool fromList = lvListView->hasFocus();
    setEnabled(false);
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    // A form opened to edit only ever changes the account it opened.
    connect(form, &frmPasswordDataEntry::accountChanged, this, &frmMain::updateEditedRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this, fromList] {
        setEnabled(true);
        if (fromList)
            lvListView->setFocus(Qt::OtherFocusReason);
    });
    m_forms.open(form);
}

void frmMain::addCategory()
{
    setEnabled(false);
    auto* form = new frmAddCategory(m_session, m_messages);
    connect(form, &frmAddCategory::categoryAdded, this, &frmMain::addCategoryNode);
    connect(form, &frmAddCategory::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::showAbout()
{
    setEnabled(false);
    auto* form = new frmAbout;
    connect(form, &frmAbout::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::deleteCategory()
{
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });

    const QList<QTreeWidgetItem*> selected = tvTreeView->selectedItems();
    QTreeWidgetItem* node = selected.value(0);
    // Told by the text: a category named like the root is refused as the root is, before any question.
    if (!node || node->text(0) == kRootText) {
        m_messages.show(SelectCategoryMessage());
        return;
    }
    const QString name = node->text(0);
    if (m_messages.ask(DeleteCategoryQuestion(name)) != Answer::Yes)
        return;
    const Outcome outcome = DeleteCategory(m_session, name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        // Half done and not put back: show what the files now hold.
        if (outcome.filesChanged)
            rebuildTreeAndList();
        return;
    }

    delete node;
    m_editedRow = QPersistentModelIndex();
    // The list empties, and a search no longer finds the accounts deleted with the category.
    endSearch();
    m_accounts->removeCategory(name);
}

void frmMain::deleteAccount()
{
    // Started from the list with the Delete key, the keyboard stays in the list.
    const bool fromList = lvListView->hasFocus();
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this, fromList] {
        setEnabled(true);
        if (fromList)
            lvListView->setFocus(Qt::OtherFocusReason);
    });

    const QModelIndexList selected = lvListView->selectionModel()->selectedRows();
    // With rows but none chosen there is nothing to name in the question, so ask for a choice.
    if (m_accounts->rowCount() == 0 || selected.isEmpty()) {
        m_messages.show(SelectAccountMessage());
        return;
    }
    // Kept across the question: the row it names is the row removed.
    const QPersistentModelIndex row = selected.first();
    const AccountRow account = m_accounts->account(row.row());
    if (m_messages.ask(DeleteAccountQuestion(account.name)) != Answer::Yes)
        return;
    const Outcome outcome = DeleteAccount(m_session, account.category, account.name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded() || !row.isValid())
        return;
    m_accounts->removeAccount(row.row());
}

void frmMain::showHelp()
{
    HelpWindow* help = OpenHelpWindow(m_session, m_messages);
    if (!help)
        return;
    if (m_help)
        m_help->close();
    m_help = help;
    m_forms.open(m_help);
}

void frmMain::printScreen()
{
    if (m_messages.ask(PrintScreenQuestion()) != Answer::Ok)
        return;
    m_messages.show(PrintWindowImage(this, *m_printers).message);
}

void frmMain::exportData()
{
    RunExport(m_session, m_messages, *m_files);
}

void frmMain::importData()
{
    ImportPasswordDialog passwords;
    if (RunImport(m_session, m_messages, *m_files, passwords))
        rebuildTreeAndList();
}

void frmMain::openPasswordExpiryReport()
{
    OpenPasswordExpiryReport(m_session, m_messages, *m_printers, m_forms);
}

void frmMain::openAccountUpdatedReport()
{
    OpenAccountUpdateReport(m_session, m_messages, *m_printers, m_forms);
}

// --- commands on the chosen row, search ------------------------------------------------------------

void frmMain::buildListCommands(QMenu* accounts, QAction* deleteAccountItem)
{
    QAction* edit = addMenuItem(accounts, "mnuAccountsEditAccount", tr("&Edit Account"));
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(edit, &QAction::triggered, this, &frmMain::editChosenAccount);

    QAction* copyUserId = addMenuItem(accounts, "mnuAccountsCopyUserId", tr("Copy &User Id"));
    copyUserId->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(
        copyUserId, &QAction::triggered, this, [this] { copyFromChosenAccount(ListCommand::CopyUserId); });

    QAction* copyPassword = addMenuItem(accounts, "mnuAccountsCopyPassword", tr("Copy &Password"));
    copyPassword->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Only while the list has the keyboard: in a text box Ctrl+C goes on copying the selected text.
    copyPassword->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    lvListView->addAction(copyPassword);
    connect(copyPassword, &QAction::triggered, this,
        [this] { copyFromChosenAccount(ListCommand::CopyPassword); });

    QAction* openUrl = addMenuItem(accounts, "mnuAccountsOpenUrl", tr("&Open URL"));
    openUrl->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(openUrl, &QAction::triggered, this, &frmMain::openChosenUrl);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("mnuAccountsContext"));
    m_listMenu->setTitle(tr("Account"));
    m_listMenu->setAccessibleName(tr("Account commands"));
    m_listMenu->addActions({edit, copyUserId, copyPassword, openUrl});
    m_listMenu->addSeparator();
    m_listMenu->addAction(deleteAccountItem);

    connect(&m_clipboard, &ClipboardGuard::statusChanged, this, &frmMain::showStatus);
    // A newer copy by someone else is left alone, so the promise to clear it no longer holds.
    connect(&m_clipboard, &ClipboardGuard::superseded, m_statusPanel, [this] { showStatus(tr("Status")); });
}

void frmMain::buildShortcuts()
{
    if (auto* help = menuBar()->findChild<QAction*>(QStringLiteral("mnuSystemHelp")))
        help->setShortcut(QKeySequence(Qt::Key_F1));
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setObjectName(QStringLiteral("SearchShortcut"));
    connect(find, &QShortcut::activated, this, &frmMain::focusSearch);
}

int frmMain::chosenRow(ListCommand command)
{
    const QModelIndexList selected = lvListView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        m_messages.show(SelectAccountFor(command));
        return -1;
    }
    return selected.first().row();
}

void frmMain::editChosenAccount()
{
    const int row = chosenRow(ListCommand::Edit);
    if (row >= 0)
        editAccount(row);
}

void frmMain::copyFromChosenAccount(ListCommand command)
{
    const int row = chosenRow(command);
    if (row < 0)
        return;
    // The list shows no password: it is read from the file, found as the account form finds it.
    const AccountRow account = m_accounts->account(row);
    const AccountCopy copy = AccountTextToCopy(m_session, account.category, account.name, command);
    if (!copy.message.isEmpty()) {
        m_messages.show(copy.message);
        return;
    }
    m_clipboard.copy(copy.text, copy.what);
}

void frmMain::openChosenUrl()
{
    const int row = chosenRow(ListCommand::OpenUrl);
    if (row < 0)
        return;
    const AccountRow account = m_accounts->account(row);
    const AccountUrl address = AccountUrlToOpen(m_session, account.category, account.name);
    if (!address.message.isEmpty()) {
        m_messages.show(address.message);
        return;
    }
    if (!m_openUrl || !m_openUrl(address.url)) {
        m_messages.show(UrlNotOpenedMessage(address.url));
        return;
    }
    showStatus(tr("%1 opened in the web browser.").arg(address.url.toDisplayString()));
}

void frmMain::showListMenu(const QPoint& globalPos)
{
    m_listMenu->popup(globalPos);
}

void frmMain::search(const QString& text)
{
    m_accounts->setSearchText(text);
}

void frmMain::endSearch()
{
    const QSignalBlocker quiet(m_search);
    m_search->clear();
    m_accounts->setSearchText(QString());
}

void frmMain::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}
