/*
 * Keeps the category tree in step with the category file. fill rebuilds one marked root with a
 * child for each category record of the signed-in user, and the other methods add, rename, choose
 * or delete those children in place. The root is found by the key in its user data, not by its
 * text. A choice is announced through nodeChosen only on a click or on a key that moves the
 * current node. Deleting goes through the session's delete operation, and the lines it removed are
 * passed on in categoryDeleted.
 */
#include "mainwindow/CategoryTree.h"

#include "common/FieldRules.h"
#include "common/Message.h"
#include "common/Session.h"
#include "editing/DeleteOperations.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Stored in the root's user data, and isRoot compares against it, so a category that only shares
// the root's text is still a child.
const QString kRootKey = QStringLiteral("r");

} // namespace

CategoryTree::CategoryTree(Session& session, MessageService& messages, QWidget* parent)
    : QTreeWidget(parent)
    , m_session(session)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("tvTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setAccessibleName(tr("Categories"));
    // Long names scroll sideways rather than being cut short.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // F2 renames through its form (Rename Category), never in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every click lists, the node already chosen included (the file is read again).
    connect(this, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* node) { emit nodeChosen(node->text(0)); });
}

bool CategoryTree::isRoot(const QTreeWidgetItem* node)
{
    return node && node->data(0, Qt::UserRole).toString() == kRootKey;
}

QTreeWidgetItem* CategoryTree::rootNode() const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* node = topLevelItem(i); isRoot(node))
            return node;
    }
    return nullptr;
}

void CategoryTree::keyPressEvent(QKeyEvent* event)
{
    // The current node is compared before and after Qt handles the key, so only a key that moves
    // it announces a choice; a key that leaves it where it was announces nothing.
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* now = currentItem();
    if (now && now != before)
        emit nodeChosen(now->text(0));
}

void CategoryTree::fill()
{
    clear();
    auto* root = new QTreeWidgetItem(QStringList {QString::fromLatin1(kRootCategory)});
    root->setData(0, Qt::UserRole, kRootKey);
    addTopLevelItem(root);

    const QString& user = m_session.SignedInUser.id;
    QList<QTreeWidgetItem*> nodes;
    const StoreResult read = m_session.store().ReadRecords(DataFile::Categories, [&](const Record& record) {
        const QList<QStringView> fields = OwnedFields(record.text, user, kCategoryFields);
        // Records of other users, or records that OwnedFields does not accept, give no fields and
        // so no node.
        if (fields.isEmpty())
            return;
        nodes.append(new QTreeWidgetItem(QStringList {fields[1].toString()}));
    });
    // Set even when the read fails, so unopenedCount always describes the latest fill.
    m_unopened = read.unopened;
    root->addChildren(nodes);
    if (!nodes.isEmpty()) {
        root->setExpanded(true);
        scrollToItem(nodes.last());
    }
    // Nodes read before a failure stay in the tree; the failure is only shown.
    if (!read.ok())
        m_messages.show(StoreFailure(QString(), read.error));
}

void CategoryTree::addCategoryNode(const QString& name)
{
    if (QTreeWidgetItem* root = rootNode()) {
        root->addChild(new QTreeWidgetItem(QStringList {name}));
        root->setExpanded(true);
    }
}

void CategoryTree::deleteChosenCategory()
{
    QTreeWidgetItem* node = selectedItems().value(0);
    // Told by the text: a category named like the root is refused as the root is, before any question.
    if (!node || node->text(0) == QLatin1String(kRootCategory)) {
        m_messages.show(SelectCategoryMessage());
        return;
    }
    const QString name = node->text(0);
    if (m_messages.ask(DeleteCategoryQuestion(name)) != Answer::Yes)
        return;
    const DeleteOutcome outcome = DeleteCategory(m_session, name);
    m_messages.show(outcome.message);
    if (!outcome.succeeded()) {
        if (outcome.filesChanged)
            emit filesChanged();
        return;
    }
    // No category may look chosen while the list is empty: Qt would otherwise move the selection to
    // the next node, which the list does not show.
    setCurrentItem(nullptr);
    // The node is removed only after the files have changed, so a refused or failed delete leaves
    // the tree as it was.
    delete node;
    clearSelection();
    emit categoryDeleted(name, outcome.removed);
}

QString CategoryTree::categoryToRename()
{
    const QTreeWidgetItem* node = selectedItems().value(0);
    if (!node || node->text(0) == QLatin1String(kRootCategory)) {
        m_messages.show(SelectCategoryMessage());
        return {};
    }
    return node->text(0);
}

void CategoryTree::renameNodes(const QString& oldName, const QString& newName)
{
    QTreeWidgetItem* root = rootNode();
    // Without a root, as before the first fill, nothing is renamed.
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == oldName)
            root->child(i)->setText(0, newName);
    }
}

QTreeWidgetItem* CategoryTree::chooseNode(const QString& name)
{
    QTreeWidgetItem* root = rootNode();
    QTreeWidgetItem* chosen = root;
    // The loop runs to the end, so when two nodes share the name the later one is chosen. With no
    // match the root stays chosen, and without a root the result is null.
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == name)
            chosen = root->child(i);
    }
    if (chosen) {
        setCurrentItem(chosen);
        scrollToItem(chosen);
    }
    return chosen;
}
