/*
 * Shows AccountListModel as a single-selection list of rows, with shortcuts and a context menu for
 * Edit, Copy User Id, Copy Password and Open URL. Each of these commands acts on the first
 * selected row, and with none selected it asks for a choice through MessageService. Passwords and
 * URLs are not in the model; they are fetched from the file by the row's category and name.
 * Editing runs in two steps: beginEdit stores the account in Session and keeps a persistent index
 * to its row, and updateEditedRow later applies the form's result to that row. Edit and delete
 * requests leave the view as signals, and only a confirmed deletion removes the row here.
 */
#include "mainwindow/AccountListView.h"

#include "common/ClipboardGuard.h"
#include "common/FieldRules.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/Session.h"
#include "editing/AccountCommands.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "mainwindow/AccountListModel.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace {

QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    // The object name lets the action be looked up by name, independent of its translated caption.
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

AccountListView::AccountListView(
    Session& session, MessageService& messages, ClipboardGuard& clipboard, QWidget* parent)
    : QTreeView(parent)
    , m_session(session)
    , m_messages(messages)
    , m_clipboard(clipboard)
    , m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("lvListView"));
    setAccessibleName(tr("Accounts"));
    m_accounts = new AccountListModel(this);
    m_accounts->setObjectName(QStringLiteral("lvListViewModel"));
    setModel(m_accounts);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps a list of many thousand rows quick
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // the model sorts, by its own rule
    header()->setSectionsClickable(true);
    // The arrow stays hidden until the model reports a sort through sortChanged.
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
    // 1440 twips make one inch. The last column is left to stretch.
    for (int column = 0; column < 3; ++column)
        setColumnWidth(column, TwipsToPixels(1440, this));

    connect(header(), &QHeaderView::sectionClicked, m_accounts, &AccountListModel::sortByHeaderClick);
    // The arrow follows the model, which keeps its order through every new listing.
    connect(m_accounts, &AccountListModel::sortChanged, this, &AccountListView::showSortIndicator);
    // A double click emits the clicked row directly, without going through chosenRow and its
    // message.
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { emit editRequested(index.row()); });
}

void AccountListView::addCommands(QMenu* accountsMenu, QAction* deleteAccount)
{
    QAction* edit = addMenuItem(accountsMenu, "mnuAccountsEditAccount", tr("&Edit Account"));
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(edit, &QAction::triggered, this, &AccountListView::editChosenAccount);

    QAction* copyUserId = addMenuItem(accountsMenu, "mnuAccountsCopyUserId", tr("Copy &User Id"));
    copyUserId->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(
        copyUserId, &QAction::triggered, this, [this] { copyFromChosenAccount(ListCommand::CopyUserId); });

    QAction* copyPassword = addMenuItem(accountsMenu, "mnuAccountsCopyPassword", tr("Copy &Password"));
    copyPassword->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Only while the list has the keyboard: in a text box Ctrl+C goes on copying the selected text.
    copyPassword->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With the widget shortcut context, the shortcut works only while the focus is in a widget the
    // action belongs to, so the action is added to the view as well as to the menu.
    addAction(copyPassword);
    connect(copyPassword, &QAction::triggered, this,
        [this] { copyFromChosenAccount(ListCommand::CopyPassword); });

    QAction* openUrl = addMenuItem(accountsMenu, "mnuAccountsOpenUrl", tr("&Open URL"));
    openUrl->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(openUrl, &QAction::triggered, this, &AccountListView::openChosenUrl);

    // The context menu exists only after addCommands; before that, contextMenuEvent shows nothing.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnuAccountsContext"));
    m_menu->setTitle(tr("Account"));
    m_menu->setAccessibleName(tr("Account commands"));
    m_menu->addActions({edit, copyUserId, copyPassword, openUrl});
    m_menu->addSeparator();
    m_menu->addAction(deleteAccount);
}

void AccountListView::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out so that keypad Enter and Delete count as plain keys. Any
    // other modifier leaves the key to QTreeView.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            editChosenAccount();
            return;
        }
        if (key == Qt::Key_Delete) {
            event->accept();
            // Deletion is only requested here; the receiver decides when deleteChosenAccount runs.
            emit deleteRequested();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void AccountListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even without a menu, so the event does not go on to the parent widget.
    event->accept();
    if (!m_menu)
        return;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click chooses the row under it first; beside the rows the choice stays.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid())
            setCurrentIndex(index);
        m_menu->popup(event->globalPos());
        return;
    }
    // From the keyboard the menu opens under the current row, or at the viewport's top left when
    // there is none.
    const QRect row = visualRect(currentIndex());
    m_menu->popup(viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint(0, 0)));
}

void AccountListView::fill(const QString& category)
{
    // The file is read again; the model keeps every account of the user for the search box.
    const StoreResult read = m_accounts->load(m_session, category);
    if (!read.ok())
        m_messages.show(StoreFailure(QString(), read.error));
}

void AccountListView::search(const QString& text)
{
    m_accounts->setSearchText(text);
}

void AccountListView::takeFocusFromSearch()
{
    setFocus(Qt::TabFocusReason);
    if (!selectionModel()->hasSelection() && m_accounts->rowCount() > 0)
        setCurrentIndex(m_accounts->index(0, 0));
}

void AccountListView::showSortIndicator(int column, Qt::SortOrder order)
{
    // Column -1 means file order and hides the arrow.
    header()->setSortIndicatorShown(column >= 0);
    header()->setSortIndicator(column, order);
}

bool AccountListView::beginEdit(int row)
{
    // An out-of-range row returns false and leaves Session unchanged.
    if (row < 0 || row >= m_accounts->rowCount())
        return false;
    const QModelIndex index = m_accounts->index(row, 0);
    setCurrentIndex(index);
    const AccountRow account = m_accounts->account(row);
    m_session.SelectedAccount = account.name;
    m_session.SelectedCategory = account.category;
    m_session.EntryMode = QStringLiteral("ListView");
    // A persistent index follows the row through sorts and removals until updateEditedRow runs.
    m_editedRow = index;
    return true;
}

void AccountListView::beginEdit(const QString& category, const QString& name)
{
    m_session.SelectedAccount = name;
    m_session.SelectedCategory = category;
    m_session.EntryMode = QStringLiteral("ListView");
    const int row = m_accounts->rowOf(category, name);
    // -1 means the account is not listed, as when a search does not match it; the index is then
    // invalid and updateEditedRow changes nothing.
    m_editedRow = row >= 0 ? QPersistentModelIndex(m_accounts->index(row, 0)) : QPersistentModelIndex();
}

void AccountListView::updateEditedRow(const AccountEntry& entry)
{
    if (m_editedRow.isValid())
        m_accounts->updateAccount(m_editedRow.row(), entry);
}

void AccountListView::appendAccountRow(const AccountEntry& entry)
{
    m_accounts->appendAccount(entry);
}

void AccountListView::deleteChosenAccount()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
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
    const DeleteOutcome outcome = DeleteAccount(m_session, account.category, account.name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded())
        return;
    // Signalled before the row is removed, while the row still shows the deleted account.
    emit accountDeleted(account.category, account.name, outcome.removed);
    if (row.isValid())
        m_accounts->removeAccount(row.row());
}

void AccountListView::chooseAccount(const QString& category, const QString& name)
{
    // Stops at the first row whose exact category and name match; with no match the current row
    // stays.
    for (int row = 0; row < m_accounts->rowCount(); ++row) {
        const AccountRow account = m_accounts->account(row);
        if (account.category == category && account.name == name) {
            setCurrentIndex(m_accounts->index(row, 0));
            scrollTo(currentIndex());
            return;
        }
    }
}

int AccountListView::chosenRow(ListCommand command)
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        m_messages.show(SelectAccountFor(command));
        return -1;
    }
    // With single selection, the first selected row is the only one.
    return selected.first().row();
}

void AccountListView::editChosenAccount()
{
    const int row = chosenRow(ListCommand::Edit);
    if (row >= 0)
        emit editRequested(row);
}

void AccountListView::copyFromChosenAccount(ListCommand command)
{
    const int row = chosenRow(command);
    if (row < 0)
        return;
    // The list shows no password: it is read from the file, found as the account form finds it.
    const AccountRow account = m_accounts->account(row);
    const AccountCopy copy
        = AccountTextToCopy(m_session, account.category, account.name, command, m_accounts->lineOffset(row));
    // A non-empty message means the lookup failed, so the message is shown and nothing reaches the
    // clipboard.
    if (!copy.message.isEmpty()) {
        m_messages.show(copy.message);
        return;
    }
    m_clipboard.copy(copy.text, copy.what);
}

void AccountListView::openChosenUrl()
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
    // Reported only after the system call to open the URL returned true.
    emit statusMessage(tr("%1 opened in the web browser.").arg(address.url.toDisplayString()));
}
