#include "mainwindow/frmMain.h"

#include "backup/BackupCommands.h"
#include "backup/frmImportPassword.h"
#include "backup/CsvExport.h"
#include "backup/frmImportCsv.h"
#include "common/FieldRules.h"
#include "common/FileDialogService.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
#include "editing/frmRenameCategory.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/AccountListView.h"
#include "mainwindow/CategoryTree.h"
#include "mainwindow/ChmArchive.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ProgramIcons.h"
#include "mainwindow/SearchBox.h"
#include "mainwindow/frmAbout.h"
#include "reports/PasswordHealth.h"
#include "reports/Reports.h"
#include "reports/frmPasswordHealth.h"
#include "users/frmChangePassword.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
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
    buildShortcuts();
    restorePlacement();
    rebuildTreeAndList();
    // Counted by the read that filled the list; a line in the status bar, never a message to answer.
    const QString notice = ExpiryNotice(lvListView->accounts()->expiryCounts());
    if (!notice.isEmpty())
        showStatus(notice);
}

void frmMain::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    lvListView->setUrlOpener(std::move(opener));
}

frmMain::~frmMain()
{
    // The forms tell this window when they close; they must do so while it is whole, and without a
    // question now.
    if (auto* entry = accountEntryForm())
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
    connect(tvTreeView, &CategoryTree::categoryDeleted, this,
        [this](const QString& name, const RemovedLines& removed) {
            m_deletes.pushCategory(m_session.SignedInUser.id, name, removed);
        });
    connect(lvListView, &AccountListView::accountDeleted, this,
        [this](const QString& category, const QString& name, const RemovedLines& removed) {
            m_deletes.pushAccount(m_session.SignedInUser.id, category, name, removed);
        });
    connect(lvListView, &AccountListView::editRequested, this, &frmMain::editAccount);
    connect(lvListView, &AccountListView::deleteRequested, this, &frmMain::deleteAccount);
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
    connect(
        addMenuItem(file, "mnuFilePrints", tr("&Print")), &QAction::triggered, this, &frmMain::printScreen);
    connect(addMenuItem(file, "mnuFileExport", tr("&Backup/Export")), &QAction::triggered, this,
        &frmMain::exportData);
    connect(addMenuItem(file, "mnuFileImport", tr("&Restore/Import")), &QAction::triggered, this,
        &frmMain::importData);
    connect(addMenuItem(file, "mnuFileImportCsv", tr("Import &CSV...")), &QAction::triggered, this, [this] {
        if (frmImportCsv* form = OpenImportCsv(m_session, m_messages, *m_files, m_forms))
            connect(form, &frmImportCsv::imported, this, &frmMain::rebuildTreeAndList);
    });
    connect(addMenuItem(file, "mnuFileExportCsv", tr("Export C&SV...")), &QAction::triggered, this,
        [this] { RunExportCsv(m_session, m_messages, *m_files); });
    connect(addMenuItem(file, "mnuFileClose", tr("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* accounts = addMenu(bar, "mnuAccounts", tr("&Accounts"));
    connect(addMenuItem(accounts, "mnuAccountsAddAccount", tr("&Add Account")), &QAction::triggered, this,
        &frmMain::addAccount);
    QAction* deleteAccountItem = addMenuItem(accounts, "mnuAccountsDeleteAccount", tr("&Delete Account"));
    connect(deleteAccountItem, &QAction::triggered, this, &frmMain::deleteAccount);
    QAction* undoItem = addMenuItem(accounts, "mnuAccountsUndoDelete", tr("U&ndo Delete"));
    // Heard in the tree and the list only: in a text box Ctrl+Z goes on undoing typing.
    undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tvTreeView->addAction(undoItem);
    lvListView->addAction(undoItem);
    connect(undoItem, &QAction::triggered, this, &frmMain::undoDelete);
    lvListView->addCommands(accounts, deleteAccountItem);

    QMenu* category = addMenu(bar, "mnuCategory", tr("&Category"));
    connect(addMenuItem(category, "mnuCategoryAddCategory", tr("Add &Category")), &QAction::triggered, this,
        &frmMain::addCategory);
    connect(addMenuItem(category, "mnuCategoryDeleteCategory", tr("Delete Cate&gory")), &QAction::triggered,
        this, &frmMain::deleteCategory);
    QAction* renameItem = addMenuItem(category, "mnuCategoryRenameCategory", tr("&Rename Category..."));
    renameItem->setShortcut(QKeySequence(Qt::Key_F2));
    renameItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tvTreeView->addAction(renameItem);
    connect(renameItem, &QAction::triggered, this, &frmMain::renameCategory);

    QMenu* reports = addMenu(bar, "mnuReports", tr("&Reports"));
    connect(addMenuItem(reports, "mnuPasswordExpiry", tr("Password &Expiry Report")), &QAction::triggered,
        this, &frmMain::openPasswordExpiryReport);
    connect(addMenuItem(reports, "mnuAccountUpdated", tr("Account &Updated Report")), &QAction::triggered,
        this, &frmMain::openAccountUpdatedReport);
    connect(addMenuItem(reports, "mnuReportsPasswordHealth", tr("Password &Health")), &QAction::triggered,
        this, &frmMain::openPasswordHealthReport);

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
    m_search = new SearchBox(tbToolBar);
    connect(m_search, &SearchBox::downPressed, lvListView, &AccountListView::takeFocusFromSearch);
    tbToolBar->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, lvListView, &AccountListView::search);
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
    m_deletes.clear();
    // A copied password must not outlive the vault on screen.
    m_clipboard.clearNow();
    emit locking();
    // What was typed in the account form waits for the same user's next sign-in; a lock never asks.
    if (auto* entry = accountEntryForm())
        entry->keepDraft();
    close();
    emit locked();
}

frmPasswordDataEntry* frmMain::accountEntryForm() const
{
    return qobject_cast<frmPasswordDataEntry*>(m_forms.find(QStringLiteral("frmPasswordDataEntry")));
}

void frmMain::resumeAccountDraft()
{
    std::optional<AccountDraft> draft = m_session.takeAccountDraft();
    if (!draft)
        return;
    if (draft->owner != m_session.SignedInUser.id) {
        draft->wipe();
        return;
    }
    // An edit opens the account again from its row, found by its key, so that a save updates the row.
    int row = -1;
    for (int i = 0; !draft->adding && row < 0 && i < lvListView->accounts()->rowCount(); ++i) {
        const AccountRow account = lvListView->accounts()->account(i);
        if (account.category == draft->editCategory && account.name == draft->editAccount)
            row = i;
    }
    if (row >= 0)
        editAccount(row);
    else
        addAccount();
    if (auto* entry = accountEntryForm())
        entry->restoreDraft(*draft);
    if (!draft->adding && row < 0)
        m_messages.inform({tr("Account"),
            tr("The account \"%1\" in the category \"%2\" that you were changing is no longer there. "
               "What you typed is shown as a new account: OK adds it, Close lets it go.")
                .arg(draft->editAccount, draft->editCategory),
            MessageIcon::Warning});
    draft->wipe();
}

bool frmMain::closeOtherForms()
{
    if (!m_forms.closeAll())
        return false;
    // Forms opened beside the sign-in screen (new user, delete user) end with the program too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != this && window->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
            window->close();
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

void frmMain::addAccount()
{
    setEnabled(false);
    m_session.EntryMode = QStringLiteral("Add_Accounts");
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    connect(form, &frmPasswordDataEntry::accountAdded, lvListView, &AccountListView::appendAccountRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::editAccount(int row)
{
    if (!lvListView->beginEdit(row))
        return;
    // Opened from the list with the keyboard, the keyboard goes back to the list afterwards.
    const bool fromList = lvListView->hasFocus();
    setEnabled(false);
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    // A form opened to edit only ever changes the account it opened.
    connect(form, &frmPasswordDataEntry::accountChanged, lvListView, &AccountListView::updateEditedRow);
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

void frmMain::deleteCategory()
{
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
    tvTreeView->deleteChosenCategory();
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
    lvListView->deleteChosenAccount();
}

void frmMain::undoDelete()
{
    const UndoOutcome outcome = UndoDelete(m_session, m_deletes);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        if (outcome.filesChanged)
            rebuildTreeAndList();
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        return;
    }
    // What came back is shown: its category chosen and listed, an account chosen in the list.
    tvTreeView->fill();
    const QTreeWidgetItem* node = tvTreeView->chooseNode(outcome.category);
    listNode(node ? node->text(0) : QString::fromLatin1(kRootCategory));
    if (outcome.kind == DeletedItem::Account)
        lvListView->chooseAccount(outcome.category, outcome.account);
    showStatus(outcome.status);
}

void frmMain::renameCategory()
{
    const QString name = tvTreeView->categoryToRename();
    if (name.isEmpty())
        return;
    setEnabled(false);
    auto* form = new frmRenameCategory(m_session, m_messages, name);
    connect(form, &frmRenameCategory::categoryRenamed, this, &frmMain::categoryRenamed);
    connect(form, &frmRenameCategory::closed, this, [this] { setEnabled(true); });
    m_forms.open(form);
}

void frmMain::categoryRenamed(const QString& oldName, const QString& newName)
{
    // The deletes remembered name the category as it was.
    m_deletes.clear();
    tvTreeView->renameNodes(oldName, newName);
    if (m_session.SelectedCategory == oldName)
        m_session.SelectedCategory = newName;
    // The list reads the files again, the renamed accounts with their new category.
    const QTreeWidgetItem* chosen = tvTreeView->selectedItems().value(0);
    listNode(chosen ? chosen->text(0) : QString::fromLatin1(kRootCategory));
    showStatus(CategoryRenamedText(oldName, newName));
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
    m_messages.show(PrintWindowImage(this, *m_printers, m_clipboard).message);
}

void frmMain::exportData()
{
    RunExport(m_session, m_messages, *m_files);
}

void frmMain::importData()
{
    ImportPasswordDialog passwords;
    if (!RunImport(m_session, m_messages, *m_files, passwords))
        return;
    // The restored files hold what the backup held; a delete from before is not theirs to undo.
    m_deletes.clear();
    rebuildTreeAndList();
}

void frmMain::openPasswordExpiryReport()
{
    OpenPasswordExpiryReport(m_session, m_messages, *m_printers, m_forms, &m_clipboard);
}

void frmMain::openAccountUpdatedReport()
{
    OpenAccountUpdateReport(m_session, m_messages, *m_printers, m_forms, &m_clipboard);
}

void frmMain::openPasswordHealthReport()
{
    frmPasswordHealth* report = OpenPasswordHealthReport(m_session, m_messages, *m_printers, m_forms);
    if (!report)
        return;
    connect(report, &frmPasswordHealth::editAccountRequested, this,
        [this, report](
            const QString& category, const QString& name) { editFromHealthReport(report, category, name); });
}

// The main window stays disabled: the report holds it until both have closed.
void frmMain::editFromHealthReport(frmPasswordHealth* report, const QString& category, const QString& name)
{
    if (QWidget* open = m_forms.find(QStringLiteral("frmPasswordDataEntry"))) {
        SecondaryForms::bringToFront(open);
        return;
    }
    lvListView->beginEdit(category, name);
    auto* form = new frmPasswordDataEntry(m_session, m_messages);
    connect(form, &frmPasswordDataEntry::accountChanged, lvListView, &AccountListView::updateEditedRow);
    // The report shows what the files hold after the save.
    connect(form, &frmPasswordDataEntry::accountChanged, report, &frmPasswordHealth::runCheck);
    connect(form, &frmPasswordDataEntry::closed, this, [this] {
        if (!m_forms.find(QStringLiteral("frmPasswordHealth")))
            setEnabled(true);
    });
    m_forms.open(form);
}

void frmMain::buildShortcuts()
{
    if (auto* help = menuBar()->findChild<QAction*>(QStringLiteral("mnuSystemHelp")))
        help->setShortcut(QKeySequence(Qt::Key_F1));
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setObjectName(QStringLiteral("SearchShortcut"));
    connect(find, &QShortcut::activated, m_search, &SearchBox::takeFocus);
}
