#include "mainwindow/frmMain.h"

#include "common/FormSupport.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "editing/DeleteOperations.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
#include "mainwindow/AccountForms.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/AccountListView.h"
#include "mainwindow/CategoryTree.h"
#include "mainwindow/DeleteCommands.h"
#include "mainwindow/FileAndReportCommands.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainToolBar.h"
#include "mainwindow/ProgramIcons.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/frmAbout.h"
#include "reports/PasswordHealth.h"
#include "reports/frmPasswordHealth.h" // complete for the report carried by a signal
#include "store/ProtectedRecords.h"
#include "users/frmChangePassword.h"
#include "users/frmProtectVault.h"
#include "users/frmRemoveProtection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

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

} // namespace

frmMain::frmMain(Session& session, MessageService& messages, QWidget* parent, ClipboardGuard* clipboard)
    : QMainWindow(parent)
    , m_session(session)
    , m_messages(messages)
    , m_ownClipboard(clipboard ? nullptr : std::make_unique<ClipboardGuard>())
    , m_clipboard(clipboard ? *clipboard : *m_ownClipboard)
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
    showVaultNotices();
}

void frmMain::showVaultNotices()
{
    // Counted by the reads that filled the tree and the list; a line in the status bar, never a message
    // to answer.
    QStringList notices;
    if (const int unopened = tvTreeView->unopenedCount() + lvListView->accounts()->unopenedCount())
        notices << UnopenedNotice(unopened);
    notices << ExpiryNotice(lvListView->accounts()->expiryCounts());
    notices.removeAll(QString());
    showStatus(notices.isEmpty() ? tr("Status") : notices.join(QLatin1Char(' ')));
}

void frmMain::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    lvListView->setUrlOpener(std::move(opener));
}

void frmMain::setFileDialogs(FileDialogService& files)
{
    m_fileCommands->setFileDialogs(files);
}

void frmMain::setPrinters(PrinterProvider& printers)
{
    m_fileCommands->setPrinters(printers);
}

frmMain::~frmMain()
{
    // The forms tell this window when they close; they must do so while it is whole, and without a
    // question now.
    if (auto* entry = m_accountForms->entryForm())
        entry->closeWithoutAsking();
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

    tvTreeView = new CategoryTree(m_session, m_messages, imgSplitter);
    lvListView = new AccountListView(m_session, m_messages, m_clipboard, imgSplitter);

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

    sbStatusBar = new MainStatusBar(m_session, this);
    setStatusBar(sbStatusBar);

    setMinimumWidth(TwipsToPixels(kMinimumMainWidth, this));

    imgSplitter->installEventFilter(this);
    // The layout may size the split before the title strip, so the titles follow either.
    picTitles->installEventFilter(this);
    connect(imgSplitter, &QSplitter::splitterMoved, this, [this](int pos) {
        int x = pos;
        SizeControls(x);
    });
    connect(tvTreeView, &CategoryTree::nodeChosen, this, &frmMain::listNode);
    connect(tvTreeView, &CategoryTree::categoryDeleted, this, &frmMain::dropCategory);
    connect(tvTreeView, &CategoryTree::filesChanged, this, &frmMain::rebuildTreeAndList);
    m_deleteCommands = new DeleteCommands(m_session, m_messages, m_forms, tvTreeView, lvListView, this);
    connect(m_deleteCommands, &DeleteCommands::listRequested, this, &frmMain::listNode);
    connect(m_deleteCommands, &DeleteCommands::filesChanged, this, &frmMain::rebuildTreeAndList);
    connect(m_deleteCommands, &DeleteCommands::statusMessage, this, &frmMain::showStatus);
    m_accountForms = new AccountForms(m_session, m_messages, m_forms, lvListView, m_clipboard, this);
    m_fileCommands = new FileAndReportCommands(m_session, m_messages, m_forms, m_clipboard, this);
    connect(m_fileCommands, &FileAndReportCommands::csvImported, this, &frmMain::rebuildTreeAndList);
    connect(m_fileCommands, &FileAndReportCommands::restored, this, [this] {
        // The restored files hold what the backup held; a delete from before is not theirs to undo.
        m_deleteCommands->forgetDeletes();
        rebuildTreeAndList();
    });
    connect(m_fileCommands, &FileAndReportCommands::editAccountRequested, m_accountForms,
        &AccountForms::editFromHealthReport);
    connect(lvListView, &AccountListView::editRequested, m_accountForms, &AccountForms::editAccount);
    connect(lvListView, &AccountListView::deleteRequested, m_deleteCommands, &DeleteCommands::deleteAccount);
    connect(lvListView, &AccountListView::statusMessage, this, &frmMain::showStatus);
    connect(&m_clipboard, &ClipboardGuard::statusChanged, this, &frmMain::showStatus);
    // A newer copy by someone else is left alone, so the promise to clear it no longer holds.
    connect(&m_clipboard, &ClipboardGuard::superseded, sbStatusBar, [this] { showStatus(tr("Status")); });
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = addMenu(bar, "mnuFile", tr("&File"));
    connect(addMenuItem(file, "mnuFileChangePassword", tr("Change &Master Password")), &QAction::triggered,
        this, &frmMain::changePassword);
    FileAndReportCommands* files = m_fileCommands;
    connect(addMenuItem(file, "mnuFilePrints", tr("&Print")), &QAction::triggered, files,
        &FileAndReportCommands::printScreen);
    connect(addMenuItem(file, "mnuFileExport", tr("&Backup/Export")), &QAction::triggered, files,
        &FileAndReportCommands::exportData);
    connect(addMenuItem(file, "mnuFileImport", tr("&Restore/Import")), &QAction::triggered, files,
        &FileAndReportCommands::importData);
    connect(addMenuItem(file, "mnuFileImportCsv", tr("Import &CSV...")), &QAction::triggered, files,
        &FileAndReportCommands::importCsv);
    connect(addMenuItem(file, "mnuFileExportCsv", tr("Export C&SV...")), &QAction::triggered, files,
        &FileAndReportCommands::exportCsv);
    connect(addMenuItem(file, "mnuFileClose", tr("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* accounts = addMenu(bar, "mnuAccounts", tr("&Accounts"));
    connect(addMenuItem(accounts, "mnuAccountsAddAccount", tr("&Add Account")), &QAction::triggered,
        m_accountForms, &AccountForms::addAccount);
    QAction* deleteAccountItem = addMenuItem(accounts, "mnuAccountsDeleteAccount", tr("&Delete Account"));
    connect(deleteAccountItem, &QAction::triggered, m_deleteCommands, &DeleteCommands::deleteAccount);
    m_deleteCommands->bindUndo(addMenuItem(accounts, "mnuAccountsUndoDelete", tr("U&ndo Delete")));
    lvListView->addCommands(accounts, deleteAccountItem);

    QMenu* category = addMenu(bar, "mnuCategory", tr("&Category"));
    connect(addMenuItem(category, "mnuCategoryAddCategory", tr("Add &Category")), &QAction::triggered, this,
        &frmMain::addCategory);
    connect(addMenuItem(category, "mnuCategoryDeleteCategory", tr("Delete Cate&gory")), &QAction::triggered,
        m_deleteCommands, &DeleteCommands::deleteCategory);
    m_deleteCommands->bindRename(
        addMenuItem(category, "mnuCategoryRenameCategory", tr("&Rename Category...")));

    QMenu* reports = addMenu(bar, "mnuReports", tr("&Reports"));
    connect(addMenuItem(reports, "mnuPasswordExpiry", tr("Password &Expiry Report")), &QAction::triggered,
        files, &FileAndReportCommands::openPasswordExpiryReport);
    connect(addMenuItem(reports, "mnuAccountUpdated", tr("Account &Updated Report")), &QAction::triggered,
        files, &FileAndReportCommands::openAccountUpdatedReport);
    connect(addMenuItem(reports, "mnuReportsPasswordHealth", tr("Password &Health")), &QAction::triggered,
        files, &FileAndReportCommands::openPasswordHealthReport);

    QMenu* system = addMenu(bar, "mnuSystem", tr("&System"));
    connect(addMenuItem(system, "mnuSystemHelp", tr("&Help")), &QAction::triggered, this, &frmMain::showHelp);
    connect(
        addMenuItem(system, "mnuSystemAbout", tr("&About")), &QAction::triggered, this, &frmMain::showAbout);
    system->addSeparator();
    m_protectItem = addMenuItem(system, "mnuSystemProtectVault", tr("&Protect Vault..."));
    connect(m_protectItem, &QAction::triggered, this, &frmMain::protectVault);
    m_removeProtectionItem = addMenuItem(system, "mnuSystemRemoveProtection", tr("&Remove Protection..."));
    connect(m_removeProtectionItem, &QAction::triggered, this, &frmMain::removeProtection);
    showVaultItems();
    QAction* lockItem = addMenuItem(system, "mnuSystemLock", tr("&Lock"));
    lockItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(lockItem, &QAction::triggered, this, &frmMain::lock);
    // While a form is open this window takes no keys, so the forms take the shortcut too.
    m_forms.addSharedAction(lockItem);
}

void frmMain::buildToolBar()
{
    tbToolBar = new MainToolBar(this);
    connect(tbToolBar, &MainToolBar::addAccountClicked, m_accountForms, &AccountForms::addAccount);
    connect(
        tbToolBar, &MainToolBar::deleteCategoryClicked, m_deleteCommands, &DeleteCommands::deleteCategory);
    connect(tbToolBar, &MainToolBar::deleteAccountClicked, m_deleteCommands, &DeleteCommands::deleteAccount);
    connect(tbToolBar, &MainToolBar::printClicked, m_fileCommands, &FileAndReportCommands::printScreen);
    connect(tbToolBar, &MainToolBar::helpClicked, this, &frmMain::showHelp);
    connect(tbToolBar, &MainToolBar::closeClicked, this, &QWidget::close);
    m_search = tbToolBar->searchBox();
    connect(m_search, &SearchBox::downPressed, lvListView, &AccountListView::takeFocusFromSearch);
    connect(m_search, &QLineEdit::textChanged, lvListView, &AccountListView::search);
    addToolBar(Qt::TopToolBarArea, tbToolBar);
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
    // The account form asks before it lets unsaved changes go; kept, they keep this window open too.
    if (!closeOtherForms()) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

void frmMain::lock()
{
    m_deleteCommands->forgetDeletes();
    // A copied password must not outlive the vault on screen.
    m_clipboard.clearNow();
    emit locking();
    // What was typed in the account form waits for the same user's next sign-in; a lock never asks.
    if (auto* entry = m_accountForms->entryForm())
        entry->keepDraft();
    close();
    emit locked();
}

void frmMain::resumeAccountDraft()
{
    m_accountForms->resumeAccountDraft();
}

bool frmMain::closeOtherForms()
{
    if (!m_forms.closeAll())
        return false;
    // Forms opened beside the sign-in screen (new user, delete user) end with the program too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != this && window->isVisible() && type != Qt::Popup && type != Qt::ToolTip) {
            WorkerTask::finishWorkIn(window);
            window->close();
        }
    }
    return true;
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
    sbStatusBar->showStatus(text);
}

// --- tree and list ---------------------------------------------------------------------------

void frmMain::rebuildTreeAndList()
{
    lvListView->forgetEditedRow();
    endSearch();
    tvTreeView->fill();
    lvListView->fill(QString::fromLatin1(kRootCategory));
}

void frmMain::listNode(const QString& name)
{
    m_session.SelectedCategory = name;
    lvListView->forgetEditedRow();
    // A node chosen ends a search: the list shows that node's accounts.
    endSearch();
    // The root, and a category named like it, list every account; any other node, the empty name
    // included, lists the accounts of exactly its name.
    lvListView->fill(name);
}

void frmMain::dropCategory(const QString& name)
{
    lvListView->forgetEditedRow();
    // The list empties, and a search no longer finds the accounts deleted with the category.
    endSearch();
    lvListView->accounts()->removeCategory(name);
}

void frmMain::endSearch()
{
    m_search->clearQuietly();
    lvListView->search(QString());
}

// --- commands --------------------------------------------------------------------------------

void frmMain::changePassword()
{
    setEnabled(false);
    auto* form = new frmChangePassword(m_session, m_messages);
    connect(form, &frmChangePassword::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::protectVault()
{
    setEnabled(false);
    auto* form = new frmProtectVault(m_session, m_messages);
    connect(form, &frmProtectVault::vaultChanged, this, &frmMain::changeVault);
    connect(form, &frmProtectVault::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::removeProtection()
{
    setEnabled(false);
    auto* form = new frmRemoveProtection(m_session, m_messages);
    connect(form, &frmRemoveProtection::vaultChanged, this, &frmMain::changeVault);
    connect(form, &frmRemoveProtection::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::changeVault(std::shared_ptr<OpenVault> vault, const QString& password, const Message& message)
{
    m_session.setVault(std::move(vault), password);
    // The lines an Undo Delete would put back are in the vault's earlier form.
    m_deleteCommands->forgetDeletes();
    rebuildTreeAndList();
    // What the sign-in said of lines that did not open holds no longer.
    showVaultNotices();
    showVaultItems();
    m_messages.show(message);
}

void frmMain::showVaultItems()
{
    const OpenVault* vault = m_session.store().vault();
    // A change of form that stopped half-way can be finished either way: both commands show.
    m_protectItem->setVisible(!vault || !vault->finished);
    m_removeProtectionItem->setVisible(vault != nullptr);
}

void frmMain::addCategory()
{
    setEnabled(false);
    auto* form = new frmAddCategory(m_session, m_messages);
    connect(form, &frmAddCategory::categoryAdded, tvTreeView, &CategoryTree::addCategoryNode);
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

void frmMain::buildShortcuts()
{
    if (auto* help = menuBar()->findChild<QAction*>(QStringLiteral("mnuSystemHelp")))
        help->setShortcut(QKeySequence(Qt::Key_F1));
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setObjectName(QStringLiteral("SearchShortcut"));
    connect(find, &QShortcut::activated, m_search, &SearchBox::takeFocus);
}
