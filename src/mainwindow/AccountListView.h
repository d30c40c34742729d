#pragma once

#include "editing/DeleteOperations.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

class AccountListModel;
class ClipboardGuard;
class MessageService;
class QMenu;
class QUrl;
class Session;
struct AccountEntry;
enum class ListCommand;

// The account list (lvListView) over an AccountListModel, with the commands on its chosen row: Copy User
// Id, Copy Password and Open URL run here; Edit and Delete are asked of the window, which opens the
// account form and keeps itself disabled while a question is open. Enter edits the chosen row, Delete
// deletes it, a double click edits the row clicked, and the context menu opens over the row clicked,
// or from the keyboard over the current row. A header click sorts.
class AccountListView : public QTreeView
{
    Q_OBJECT
public:
    AccountListView(
        Session& session, MessageService& messages, ClipboardGuard& clipboard, QWidget* parent = nullptr);

    AccountListModel* accounts() const { return m_accounts; }

    // Puts the list's commands into the Accounts menu after Add Account and Delete Account, and makes
    // the context menu of them.
    void addCommands(QMenu* accountsMenu, QAction* deleteAccount);

    // Reads the account file again and lists a category: the root's name for every account of the user.
    void fill(const QString& category);
    // The search text, as typed; an empty one lists the category again.
    void search(const QString& text);
    // The down arrow in the search box: the keyboard comes to the rows found, the first chosen if none is.
    void takeFocusFromSearch();

    // The row the account form opens to edit: chosen, and the session told which account it is. False
    // for a row that is not there.
    bool beginEdit(int row);
    // The same for an account named elsewhere (a report): the session is told, and its row, when the
    // list shows it, follows the save.
    void beginEdit(const QString& category, const QString& name);
    // The edited account as saved; the row opened keeps its place.
    void updateEditedRow(const AccountEntry& entry);
    void forgetEditedRow() { m_editedRow = QPersistentModelIndex(); }
    void appendAccountRow(const AccountEntry& entry);

    // Delete Account on the chosen row, after the question.
    void deleteChosenAccount();
    // Chooses the first row showing that account, if one does.
    void chooseAccount(const QString& category, const QString& name);

    // How Open URL hands an address to the web browser; false when it could not be opened.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

signals:
    void editRequested(int row);
    void deleteRequested();
    // The account is gone from the files, which held the lines removed.
    void accountDeleted(const QString& category, const QString& name, const RemovedLines& removed);
    void statusMessage(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int chosenRow(ListCommand command); // the selected row, or -1 after saying that none is
    void editChosenAccount();
    void copyFromChosenAccount(ListCommand command);
    void openChosenUrl();
    void showSortIndicator(int column, Qt::SortOrder order);

    Session& m_session;
    MessageService& m_messages;
    ClipboardGuard& m_clipboard;
    AccountListModel* m_accounts = nullptr;
    QMenu* m_menu = nullptr;
    QPersistentModelIndex m_editedRow; // the row opened in the account entry form
    std::function<bool(const QUrl&)> m_openUrl;
};
