#pragma once

#include "editing/UndoDelete.h"

#include <QObject>

class AccountListView;
class CategoryTree;
class MessageService;
class QAction;
class SecondaryForms;
class Session;

// Delete Category, Delete Account, Undo Delete and Rename Category on the main window's tree and list,
// with the history of deletes that Undo Delete puts back. A rename lives here too: the history names
// categories as they were, so a rename lets it go.
//
// The window stays disabled while a command runs; what follows in the tree and list beyond the command's
// own nodes and rows is asked of the window by the signals.
class DeleteCommands : public QObject
{
    Q_OBJECT
public:
    DeleteCommands(Session& session, MessageService& messages, SecondaryForms& forms, CategoryTree* tree,
        AccountListView* list, QWidget* window);

    // The menu items: Undo Delete heard with Ctrl+Z in the tree and the list, Rename Category with F2 in
    // the tree.
    void bindUndo(QAction* undoItem);
    void bindRename(QAction* renameItem);

    void deleteCategory();
    void deleteAccount();
    void undoDelete();
    void renameCategory();

    // Lets every remembered delete go (a lock, a restore): the files no longer hold what it removed from.
    void forgetDeletes() { m_deletes.clear(); }

signals:
    void listRequested(const QString& node); // list that node's accounts, ending a search
    void filesChanged(); // fill the tree and the list again from the files
    void statusMessage(const QString& text);

private:
    void categoryRenamed(const QString& oldName, const QString& newName);

    Session& m_session;
    MessageService& m_messages;
    SecondaryForms& m_forms;
    CategoryTree* m_tree;
    AccountListView* m_list;
    QWidget* m_window;
    DeleteHistory m_deletes;
};
