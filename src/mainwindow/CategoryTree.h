#pragma once

#include "editing/DeleteOperations.h"

#include <QString>
#include <QTreeWidget>

class MessageService;
class Session;

// The category tree (tvTreeView): the root "Password Categories" with the signed-in user's categories
// under it. Only the user chooses a node, by a click or by moving to it with the keyboard; the current
// node that the tree sets itself when it first takes the focus chooses nothing.
class CategoryTree : public QTreeWidget
{
    Q_OBJECT
public:
    CategoryTree(Session& session, MessageService& messages, QWidget* parent = nullptr);

    // Empties the tree and fills it again from the category file.
    void fill();
    // Lines of the user that the last fill could not open (of a protected vault).
    int unopenedCount() const { return m_unopened; }
    // A category just added: a node under the root.
    void addCategoryNode(const QString& name);
    QTreeWidgetItem* rootNode() const;
    static bool isRoot(const QTreeWidgetItem* node);

    // Delete Category: asks about the chosen node and deletes the category with its accounts.
    void deleteChosenCategory();
    // The chosen category's name for Rename Category, or empty after saying that none is chosen: the
    // root, and a category named like it, are refused as Delete Category refuses them.
    QString categoryToRename();
    // Every node of that name takes the new one.
    void renameNodes(const QString& oldName, const QString& newName);
    // Makes the last node of that name (else the root) the chosen one, without announcing it.
    QTreeWidgetItem* chooseNode(const QString& name);

signals:
    // A node was clicked (the chosen one again included) or reached with the keyboard.
    void nodeChosen(const QString& name);
    // The category's node is gone; its accounts are gone from the files, which held the lines removed.
    void categoryDeleted(const QString& name, const RemovedLines& removed);
    // A change failed half-way and could not be put back: the tree and list must be read again.
    void filesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_unopened = 0;
    Session& m_session;
    MessageService& m_messages;
};
