#include "mainwindow/AccountListModel.h"

#include "editing/AccountOperations.h"

#include <algorithm>

AccountListModel::AccountListModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

StoreResult AccountListModel::load(const Session& session, const QString& category)
{
    AccountListRead read = ReadAccountList(session);
    beginResetModel();
    m_accounts = std::move(read.accounts);
    m_expiry = read.expiry;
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
    clearRows();
}

QList<int> AccountListModel::listedIds() const
{
    return isSearching() ? m_accounts.search(m_searchText) : m_accounts.inCategory(m_category);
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
    const int position = int(m_rows.size());
    beginInsertRows({}, position, position);
    m_rows.append(m_accounts.append(row, url, notes));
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
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void AccountListModel::updateAccount(int row, const AccountEntry& entry)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_accounts.update(m_rows[row], entry.row(), entry.url, entry.notes);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void AccountListModel::removeAccount(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_accounts.remove(m_rows[row]);
    m_rows.remove(row);
    endRemoveRows();
}

Qt::SortOrder AccountListModel::sortByHeaderClick(int column)
{
    const Qt::SortOrder order = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort(column, order);
    return order;
}

void AccountListModel::sort(int column, Qt::SortOrder order)
{
    m_sortOrder = order;
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> persistentIds;
    persistentIds.reserve(before.size());
    for (const QModelIndex& index : before)
        persistentIds.append(m_rows[index.row()]);

    const auto less = [&](int a, int b) {
        return m_accounts.text(a, column).compare(m_accounts.text(b, column), Qt::CaseInsensitive) < 0;
    };
    // Descending is ascending with the comparison turned round, so equal rows keep their order either way.
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) { return less(b, a); });

    if (!before.isEmpty()) {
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
}

int AccountListModel::rowCount(const QModelIndex& parent) const
{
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
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
