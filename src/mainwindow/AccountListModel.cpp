/*
 * Maps view rows to ids in the AccountList read by ReadAccountList, with m_rows holding one id per
 * row. Every full listing goes through listedIds(), which asks the list for a search or a category
 * and, once a sort column is set, orders the ids by ranks(). ranks() caches each account's place
 * in one sort of all accounts in m_rank. Each change to sort, column, order or account texts
 * clears m_rank so the next listing works it out again. Appends, updates and removals change
 * AccountList and m_rows inside the matching begin/end calls, so views keep their selection and
 * persistent indexes.
 */
#include "mainwindow/AccountListModel.h"

#include "editing/AccountOperations.h"

#include <algorithm>
#include <numeric>

AccountListModel::AccountListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

StoreResult AccountListModel::load(const Session& session, const QString& category)
{
    AccountListRead read = ReadAccountList(session);
    beginResetModel();
    m_accounts = std::move(read.accounts);
    m_expiry = read.expiry;
    m_unopened = read.read.unopened;
    // ranks() rebuilds only when the sizes differ, so a new list of the same size would otherwise
    // reuse ranks that belong to other accounts.
    m_rank.clear();
    m_category = category;
    m_rows = listedIds();
    endResetModel();
    return read.read;
}

void AccountListModel::showCategory(const QString& category)
{
    m_category = category;
    relist();
}

void AccountListModel::setSearchText(const QString& text)
{
    // An unchanged text returns early, so a repeated signal from the search box does not reset the
    // view and lose its selection.
    if (text == m_searchText)
        return;
    m_searchText = text;
    relist();
}

void AccountListModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void AccountListModel::removeCategory(const QString& category)
{
    m_accounts.removeCategory(category);
    // The list is emptied rather than listed again, though the removed accounts stay behind in
    // AccountList as removed entries with their ids.
    clearRows();
}

QList<int> AccountListModel::listedIds() const
{
    // While a search text is set it wins over m_category; the category is kept for when the text
    // is cleared.
    QList<int> ids = isSearching() ? m_accounts.search(m_searchText) : m_accounts.inCategory(m_category);
    if (m_sortColumn < 0)
        return ids;
    // Every listing is ordered by the ranks of one sort of all accounts: integers compare far quicker
    // than texts, which keeps a keystroke in the search box quick on a long sorted list.
    const QList<int>& rank = ranks();
    std::sort(ids.begin(), ids.end(), [&rank](int a, int b) { return rank[a] < rank[b]; });
    return ids;
}

const QList<int>& AccountListModel::ranks() const
{
    if (m_rank.size() == m_accounts.size())
        return m_rank;
    // Found in file order; equal rows keep it.
    QList<int> order(m_accounts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return sortsBefore(a, b); });
    // Turns the order into ranks. With order [2, 0, 1], account 2 comes first, so rank[2] = 0,
    // rank[0] = 1 and rank[1] = 2.
    m_rank.resize(order.size());
    for (int position = 0; position < order.size(); ++position)
        m_rank[order[position]] = position;
    return m_rank;
}

bool AccountListModel::sortsBefore(int id, int other) const
{
    const int compared = m_accounts.text(id, m_sortColumn)
                             .compare(m_accounts.text(other, m_sortColumn), Qt::CaseInsensitive);
    // Equal texts give 0, which is false in both directions, so stable sorts keep file order for
    // them either way.
    return m_sortOrder == Qt::AscendingOrder ? compared < 0 : compared > 0;
}

int AccountListModel::sortedRowFor(int id) const
{
    // upper_bound needs m_rows already in sortsBefore order, which holds whenever a sort column is
    // set. For texts "a", "b", "b", "c" and a new "b", it returns 3, after both equals.
    const auto at = std::upper_bound(
        m_rows.cbegin(), m_rows.cend(), id, [this](int a, int b) { return sortsBefore(a, b); });
    return int(at - m_rows.cbegin());
}

void AccountListModel::relist()
{
    beginResetModel();
    m_rows = listedIds();
    endResetModel();
}

int AccountListModel::rowOf(const QString& category, const QString& name) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const int id = m_rows[row];
        if (m_accounts.text(id, AccountList::Category) == category
            && m_accounts.text(id, AccountList::Name) == name)
            return row;
    }
    return -1;
}

void AccountListModel::appendAccount(const AccountRow& row, const QString& url, const QString& notes)
{
    const int id = m_accounts.append(row, url, notes);
    m_rank.clear();
    // Without a sort column the new row goes last, even when the account does not belong to the
    // category or search shown.
    const int position = m_sortColumn >= 0 ? sortedRowFor(id) : int(m_rows.size());
    beginInsertRows({}, position, position);
    m_rows.insert(position, id);
    endInsertRows();
}

void AccountListModel::appendAccount(const AccountEntry& entry)
{
    appendAccount(entry.row(), entry.url, entry.notes);
}

void AccountListModel::updateAccount(int row, const AccountRow& texts)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_accounts.update(m_rows[row], texts);
    m_rank.clear();
    rowChanged(row);
}

void AccountListModel::updateAccount(int row, const AccountEntry& entry)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_accounts.update(m_rows[row], entry.row(), entry.url, entry.notes);
    m_rank.clear();
    rowChanged(row);
}

void AccountListModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
    if (m_sortColumn < 0)
        return;
    // A changed text may put the row elsewhere in the sorted list.
    const int id = m_rows.takeAt(row);
    const int to = sortedRowFor(id);
    m_rows.insert(row, id);
    if (to == row)
        return;
    // Qt counts the destination before the row is taken out.
    beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
    m_rows.move(row, to);
    endMoveRows();
}

void AccountListModel::removeAccount(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    // The account is only marked removed, so the ids held in m_rows and m_rank for the other
    // accounts stay valid.
    m_accounts.remove(m_rows[row]);
    m_rows.remove(row);
    endRemoveRows();
}

Qt::SortOrder AccountListModel::sortByHeaderClick(int column)
{
    // One direction serves every column, so clicking a new column after a descending sort sorts it
    // ascending.
    const Qt::SortOrder order = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort(column, order);
    return order;
}

void AccountListModel::sort(int column, Qt::SortOrder order)
{
    m_sortOrder = order;
    m_rank.clear();
    // Listing again and signalling happen only when the rows were sorted before; an already
    // unsorted list keeps its rows and its selection.
    if (column < 0 || column >= ColumnCount) {
        // Unsorted again: file order.
        const bool wasSorted = m_sortColumn >= 0;
        m_sortColumn = -1;
        if (wasSorted) {
            relist();
            emit sortChanged(m_sortColumn, m_sortOrder);
        }
        return;
    }
    m_sortColumn = column;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are recorded as account ids before the sort, because their row numbers
    // mean nothing afterwards.
    const QModelIndexList before = persistentIndexList();
    QList<int> persistentIds;
    persistentIds.reserve(before.size());
    for (const QModelIndex& index : before)
        persistentIds.append(m_rows[index.row()]);

    // Descending is ascending with the comparison turned round, so equal rows keep their order either way.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) { return sortsBefore(a, b); });

    if (!before.isEmpty()) {
        // Sized by all accounts and filled with -1; every persistent index points at a listed row,
        // so each id looked up below gets a real row.
        QList<int> rowOfId(m_accounts.size(), -1);
        for (int row = 0; row < m_rows.size(); ++row)
            rowOfId[m_rows[row]] = row;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOfId[persistentIds[i]], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sortChanged(m_sortColumn, m_sortOrder);
}

int AccountListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AccountListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_accounts.text(m_rows[index.row()], index.column()).toString();
    return {};
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case CategoryColumn:
        return tr("Category Name");
    case NameColumn:
        return tr("Account Name");
    case NumberColumn:
        return tr("Account No");
    case UserIdColumn:
        return tr("User Id");
    default:
        return {};
    }
}

Qt::ItemFlags AccountListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Not editable: changes go through the account form, never through the view itself.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
