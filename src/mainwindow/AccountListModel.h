#pragma once

#include "mainwindow/AccountList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class Session;
struct AccountEntry;

// The main window's account list as a model for a QTreeView: four columns (Category Name, Account Name,
// Account No, User Id), one row per listed account. It lists a category or, while a search text is set,
// the accounts of every category that match it. Rows come in file order until a header is clicked; from
// then on every listing, added row and changed row keeps to that column and direction.
//
// Wiring: load() when the tree is filled or a node is clicked; setSearchText() from the search box;
// header clicks to sortByHeaderClick() (sorting disabled on the view); account(row) gives Edit, Delete
// and Copy the category and name that find the account in the file.
class AccountListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CategoryColumn, NameColumn, NumberColumn, UserIdColumn, ColumnCount };

    explicit AccountListModel(QObject* parent = nullptr);

    // Reads the signed-in user's accounts from the file (once), keeps all of them for search, and lists
    // those of category: whole name, letter case significant; the root's name lists them all, an empty
    // name those without a category name.
    StoreResult load(const Session& session, const QString& category);
    // Of the accounts read last: how many passwords have expired or expire soon.
    const ExpiryCounts& expiryCounts() const { return m_expiry; }
    // Lines of the user that the last read could not open (of a protected vault).
    int unopenedCount() const { return m_unopened; }
    // Lists another category from the accounts read last, without reading the file.
    void showCategory(const QString& category);
    const QString& category() const { return m_category; }

    // A non-empty text lists the matching accounts of every category (see AccountList::search); an empty
    // one lists the category again. load() and showCategory() keep the search text.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_searchText; }
    bool isSearching() const { return !m_searchText.isEmpty(); }

    // Empties the list (a deleted category); the accounts read are kept for search.
    void clearRows();
    // After Delete Category: its accounts are no longer found, and the list is empty.
    void removeCategory(const QString& category);

    // The account shown in a row (0 <= row < rowCount()).
    AccountRow account(int row) const { return m_accounts.row(m_rows[row]); }
    qint64 lineOffset(int row) const { return m_accounts.lineOffset(m_rows[row]); }
    // The row showing the account of that category and name (exact texts), or -1.
    int rowOf(const QString& category, const QString& name) const;

    // After the account form: a new account goes at the end of the list, whatever it lists, or in its
    // place once the list is sorted; a changed one keeps its row unless the sort moves it. Without url and
    // notes the search keeps what it knew of them.
    void appendAccount(const AccountRow& row, const QString& url = {}, const QString& notes = {});
    void appendAccount(const AccountEntry& entry);
    void updateAccount(int row, const AccountRow& texts);
    void updateAccount(int row, const AccountEntry& entry);
    // After Delete Account: the row and its account go.
    void removeAccount(int row);

    // A header click: the direction, one for the whole list, flips (the list starts ascending, so the
    // first click sorts descending), then rows are ordered by that column's texts, letter case aside.
    // Returns the new direction, for the header's sort indicator.
    Qt::SortOrder sortByHeaderClick(int column);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    int sortColumn() const { return m_sortColumn; } // -1 until the rows are sorted
    // Orders the rows by column in that direction, and keeps them so; rows with equal texts keep their
    // order. A column out of range (-1) sets the direction and lists in file order again.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The rows were ordered by another column or direction (column -1: file order), for the header's
    // sort indicator.
    void sortChanged(int column, Qt::SortOrder order);

private:
    QList<int> listedIds() const; // in the order the rows are shown
    void relist();
    bool sortsBefore(int id, int other) const; // by the sort column in its direction
    int sortedRowFor(int id) const; // where a row goes among the others, after its equals
    const QList<int>& ranks() const; // each account's place in the sorted order of them all
    void rowChanged(int row);

    AccountList m_accounts;
    ExpiryCounts m_expiry;
    int m_unopened = 0;
    QList<int> m_rows; // account ids in row order
    QString m_category;
    QString m_searchText;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = -1;
    mutable QList<int> m_rank; // by account id; empty when it must be worked out again
};
