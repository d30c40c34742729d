/*
 * Runs the delete, undo and rename commands against the category tree and the account list. The
 * tree and list do the deleting themselves and report it through categoryDeleted and
 * accountDeleted. The constructor turns those signals into entries of the delete history, each
 * with the signed-in user's id, and undoDelete hands that history to UndoDelete. After an undo or
 * a rename, the window is asked through listRequested, filesChanged and statusMessage to list,
 * reload or report.
 */
#include "mainwindow/DeleteCommands.h"

#include "common/Message.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"
#include "editing/frmRenameCategory.h"
#include "mainwindow/AccountListView.h"
#include "mainwindow/CategoryTree.h"

#include <QAction>
#include <QScopeGuard>

DeleteCommands::DeleteCommands(Session& session, MessageService& messages, SecondaryForms& forms,
    CategoryTree* tree, AccountListView* list, QWidget* window)
    : QObject(window)
    , m_session(session)
    , m_messages(messages)
    , m_forms(forms)
    , m_tree(tree)
    , m_list(list)
    , m_window(window)
{
    connect(m_tree, &CategoryTree::categoryDeleted, this,
        [this](const QString& name, const RemovedLines& removed) {
            m_deletes.pushCategory(m_session.SignedInUser.id, name, removed);
        });
    connect(m_list, &AccountListView::accountDeleted, this,
        [this](const QString& category, const QString& name, const RemovedLines& removed) {
            m_deletes.pushAccount(m_session.SignedInUser.id, category, name, removed);
        });
}

void DeleteCommands::bindUndo(QAction* undoItem)
{
    // Heard in the tree and the list only: in a text box Ctrl+Z goes on undoing typing.
    undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action is added to both widgets so that its shortcut is heard in either one.
    m_tree->addAction(undoItem);
    m_list->addAction(undoItem);
    connect(undoItem, &QAction::triggered, this, &DeleteCommands::undoDelete);
}

void DeleteCommands::bindRename(QAction* renameItem)
{
    renameItem->setShortcut(QKeySequence(Qt::Key_F2));
    renameItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_tree->addAction(renameItem);
    connect(renameItem, &QAction::triggered, this, &DeleteCommands::renameCategory);
}

void DeleteCommands::deleteCategory()
{
    m_window->setEnabled(false);
    // The guard enables the window again on every way out of deleteChosenCategory, including the
    // early returns after a refusal or a declined question.
    const auto enableAgain = qScopeGuard([this] { m_window->setEnabled(true); });
    m_tree->deleteChosenCategory();
}

void DeleteCommands::deleteAccount()
{
    // Started from the list with the Delete key, the keyboard stays in the list.
    const bool fromList = m_list->hasFocus();
    // The focus is read first because disabling the window takes the keyboard away from the list.
    m_window->setEnabled(false);
    const auto enableAgain = qScopeGuard([this, fromList] {
        m_window->setEnabled(true);
        if (fromList)
            m_list->setFocus(Qt::OtherFocusReason);
    });
    m_list->deleteChosenAccount();
}

void DeleteCommands::undoDelete()
{
    const UndoOutcome outcome = UndoDelete(m_session, m_deletes);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        if (outcome.filesChanged)
            emit filesChanged();
        if (!outcome.status.isEmpty())
            emit statusMessage(outcome.status);
        return;
    }
    // What came back is shown: its category chosen and listed, an account chosen in the list.
    m_tree->fill();
    // chooseNode falls back to the root. It returns null only when the tree has no root, and in
    // that case the root category's name is listed.
    const QTreeWidgetItem* node = m_tree->chooseNode(outcome.category);
    emit listRequested(node ? node->text(0) : QString::fromLatin1(kRootCategory));
    if (outcome.kind == DeletedItem::Account)
        m_list->chooseAccount(outcome.category, outcome.account);
    emit statusMessage(outcome.status);
}

void DeleteCommands::renameCategory()
{
    const QString name = m_tree->categoryToRename();
    if (name.isEmpty())
        return;
    // No scope guard here: the form stays open after this returns, so the window is enabled again
    // only when the form reports closed.
    m_window->setEnabled(false);
    auto* form = new frmRenameCategory(m_session, m_messages, name);
    connect(form, &frmRenameCategory::categoryRenamed, this, &DeleteCommands::categoryRenamed);
    connect(form, &frmRenameCategory::closed, this, [this] { m_window->setEnabled(true); });
    m_forms.open(form);
}

void DeleteCommands::categoryRenamed(const QString& oldName, const QString& newName)
{
    // The deletes remembered name the category as it was.
    m_deletes.clear();
    m_tree->renameNodes(oldName, newName);
    // The session's selection follows the rename so that later commands name the category as it
    // now is.
    if (m_session.SelectedCategory == oldName)
        m_session.SelectedCategory = newName;
    // The list reads the files again, the renamed accounts with their new category.
    const QTreeWidgetItem* chosen = m_tree->selectedItems().value(0);
    emit listRequested(chosen ? chosen->text(0) : QString::fromLatin1(kRootCategory));
    emit statusMessage(CategoryRenamedText(oldName, newName));
}
