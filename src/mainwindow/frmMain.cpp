#include "mainwindow/frmMain.h"

#include "backup/BackupCommands.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/Session.h"
#include "editing/DeleteOperations.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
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
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <array>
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

// A row of the account list. Its four texts live in the item itself instead of a list of variants,
// and rows compare those texts directly when sorted: a list of a hundred thousand rows then fills,
// sorts and weighs much less. Otherwise it behaves as a plain item.
class AccountItem : public QTreeWidgetItem
{
public:
    static constexpr int kColumns = 4;
    explicit AccountItem(std::array<QString, kColumns> texts)
        : QTreeWidgetItem(UserType)
        , m_texts(std::move(texts))
    { }

    QVariant data(int column, int role) const override
    {
        if (holdsText(column, role))
            return m_texts[column];
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (!holdsText(column, role)) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        QString text = value.toString();
        if (text == m_texts[column])
            return;
        m_texts[column] = std::move(text);
        emitDataChanged();
    }

    // The same order as a plain item's: the sorted column's texts, case-sensitive, not locale-aware.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QTreeWidget* view = treeWidget();
        const int column = view ? view->sortColumn() : 0;
        if (other.type() != UserType || column < 0 || column >= kColumns)
            return QTreeWidgetItem::operator<(other);
        // Sorted as text the way the reports sort, letter case aside.
        return m_texts[column].compare(
                   static_cast<const AccountItem&>(other).m_texts[column], Qt::CaseInsensitive)
            < 0;
    }

private:
    static bool holdsText(int column, int role)
    {
        return (role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < kColumns;
    }

    std::array<QString, kColumns> m_texts;
};

QTreeWidgetItem* accountItem(const AccountRow& row)
{
    return new AccountItem({row.category, row.name, row.number, row.userId});
}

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
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Torvanel Password Manager 1.3"));
    setWindowIcon(ProgramIcon());

    buildControls();
    buildMenus();
    buildToolBar();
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

    lvListView = new QTreeWidget(imgSplitter);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setAccessibleName(tr("Accounts"));
    lvListView->setColumnCount(4);
    lvListView->setHeaderLabels({tr("Category Name"), tr("Account Name"), tr("Account No"), tr("User Id")});
    lvListView->setRootIsDecorated(false);
    lvListView->setItemsExpandable(false);
    lvListView->setUniformRowHeights(true); // keeps a list of many thousand rows quick
    lvListView->setAllColumnsShowFocus(true);
    lvListView->setSelectionMode(QAbstractItemView::SingleSelection);
    lvListView->setSortingEnabled(false);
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
    connect(imgSplitter, &QSplitter::splitterMoved, this, [this](int pos) {
        int x = pos;
        SizeControls(x);
    });
    // Every click lists, the node already chosen included (the file is read again).
    connect(tvTreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { listNode(node); });
    connect(lvListView->header(), &QHeaderView::sectionClicked, this, &frmMain::sortByColumn);
    connect(lvListView, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* row) { editAccount(row); });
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
    connect(addMenuItem(accounts, "mnuAccountsDeleteAccount", tr("&Delete Account")), &QAction::triggered,
        this, &frmMain::deleteAccount);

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
    if (watched == imgSplitter && event->type() == QEvent::Resize) {
        // The window's own resize reaches the split here, once its new size is known.
        int x = m_treeWidth;
        SizeControls(x);
    }
    return QMainWindow::eventFilter(watched, event);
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
    m_editedRow = nullptr;
    fillTree();
    fillList(std::nullopt);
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

void frmMain::fillList(const std::optional<QString>& category)
{
    const bool all = !category.has_value();
    const QString& user = m_session.SignedInUser.id;
    QList<QTreeWidgetItem*> rows;
    QSet<QString> categories; // one shared text per category name, not one per row
    const auto categoryText = [&categories](QStringView name) { return *categories.insert(name.toString()); };
    const StoreResult read = m_session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, user, AccountField::UserId + 1);
        if (fields.isEmpty())
            return;
        if (!all && fields[AccountField::Category] != *category)
            return;
        rows.append(new AccountItem(
            {categoryText(fields[AccountField::Category]), fields[AccountField::Name].toString(),
                fields[AccountField::Number].toString(), fields[AccountField::UserId].toString()}));
    });
    lvListView->setUpdatesEnabled(false);
    lvListView->clear();
    lvListView->addTopLevelItems(rows);
    lvListView->setUpdatesEnabled(true);
    if (!read.ok())
        m_messages.show(StoreFailure(QString(), read.error));
}

void frmMain::listNode(QTreeWidgetItem* node)
{
    const QString text = node->text(0);
    m_session.SelectedCategory = text;
    m_editedRow = nullptr;
    // The root, and a category named like it, list every account; any other node, the empty name
    // included, lists the accounts of exactly its name.
    fillList(text == kRootText ? std::nullopt : std::optional<QString>(text));
}

void frmMain::sortByColumn(int column)
{
    m_sortAscending = !m_sortAscending;
    const Qt::SortOrder order = m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    lvListView->sortItems(column, order);
    lvListView->header()->setSortIndicatorShown(true);
    lvListView->header()->setSortIndicator(column, order);
}

void frmMain::appendAccountRow(const AccountRow& row)
{
    lvListView->addTopLevelItem(accountItem(row));
}

void frmMain::updateEditedRow(const AccountRow& row)
{
    if (!m_editedRow || lvListView->indexOfTopLevelItem(m_editedRow) < 0)
        return;
    m_editedRow->setText(0, row.category);
    m_editedRow->setText(1, row.name);
    m_editedRow->setText(2, row.number);
    m_editedRow->setText(3, row.userId);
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

void frmMain::editAccount(QTreeWidgetItem* row)
{
    if (!row)
        return;
    lvListView->setCurrentItem(row);
    m_session.SelectedAccount = row->text(1);
    m_session.SelectedCategory = row->text(0);
    m_session.EntryMode = QStringLiteral("ListView");
    m_editedRow = row;
    setEnabled(false);
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    connect(form, &frmPasswordDataEntry::accountAdded, this, &frmMain::appendAccountRow);
    connect(form, &frmPasswordDataEntry::accountChanged, this, &frmMain::updateEditedRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this] { setEnabled(true); });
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
    if (!outcome.succeeded())
        return;

    delete node;
    m_editedRow = nullptr;
    lvListView->clear();
}

void frmMain::deleteAccount()
{
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });

    QTreeWidgetItem* row = lvListView->selectedItems().value(0);
    // With rows but none chosen there is nothing to name in the question, so ask for a choice.
    if (lvListView->topLevelItemCount() == 0 || !row) {
        m_messages.show(SelectAccountMessage());
        return;
    }
    const QString category = row->text(0);
    const QString name = row->text(1);
    if (m_messages.ask(DeleteAccountQuestion(name)) != Answer::Yes)
        return;
    const Outcome outcome = DeleteAccount(m_session, category, name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded())
        return;
    if (row == m_editedRow)
        m_editedRow = nullptr;
    delete row;
}

void frmMain::showHelp()
{
    const QString title = QStringLiteral("Help");
    const QStringList folders = m_session.helpFolders();
    QString path;
    for (const QString& folder : folders) {
        path = QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
        if (QFileInfo(path).isFile())
            break;
        path.clear();
    }
    if (path.isEmpty()) {
        QStringList shown;
        for (const QString& folder : folders)
            shown << QDir::toNativeSeparators(folder);
        m_messages.show({title,
            tr("The help file %1 was not found in %2.\nHelp cannot be shown.")
                .arg(QString::fromLatin1(kHelpFileName), shown.join(tr(" or ")))});
        return;
    }
    auto archive = std::make_unique<ChmArchive>(path);
    if (!archive->isOpen()) {
        m_messages.show({title,
            tr("The help file %1 could not be read.\nHelp cannot be shown.")
                .arg(QDir::toNativeSeparators(path))});
        return;
    }
    if (m_help)
        m_help->close();
    m_help = new HelpWindow(std::move(archive));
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
    if (RunImport(m_session, m_messages, *m_files))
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
