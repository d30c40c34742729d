#pragma once

#include "reports/PasswordHealth.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class Session;

// A text as the search compares it: compatibility decomposition (NFKD) without the combining marks, then
// case folding, so that "zurich" finds "Zürich" and "ﬁle" finds "file".
QString SearchFolded(QStringView text);

// The signed-in user's accounts as the main list shows them, kept after one read of the account file so
// that searching needs no second read. Each account has an id: its place in
// file order, later additions after the rest. Ids stay valid when others are removed.
//
// Texts live in two large buffers rather than in strings of their own, so that a hundred thousand
// accounts read, sort and weigh little.
class AccountList
{
public:
    enum Column { Category, Name, Number, UserId }; // as the list shows them

    int size() const { return int(m_accounts.size()); } // ids run from 0 to size() - 1
    bool contains(int id) const { return id >= 0 && id < size() && !m_accounts[id].removed; }
    AccountRow row(int id) const;
    QStringView text(int id, int column) const; // valid until the list changes

    // Where the account's line started in the account file when the list read it, if its category and
    // name are those of no other account of the list; -1 otherwise, and for an account added or changed
    // since. A command that goes there checks what it finds.
    qint64 lineOffset(int id) const;

    // The ids of the accounts of a category (whole name, letter case significant), in file order. The
    // root's name lists every account; an empty name only the accounts without a category name.
    QList<int> inCategory(const QString& category) const;

    // The ids, in file order, of the accounts whose category name, name, number, user id, URL or notes
    // contain text, both folded by SearchFolded (letter case and accents aside). Records too short to
    // hold all of those fields are passed over; an empty text finds nothing.
    QList<int> search(QStringView text) const;

    // After the account form saved: a new account, or new texts for one. Without url and notes an update
    // searches the ones it had.
    int append(const AccountRow& row, const QString& url, const QString& notes);
    void update(int id, const AccountRow& row);
    void update(int id, const AccountRow& row, const QString& url, const QString& notes);
    void remove(int id);
    // After Delete Category: every account of that category (whole name, letter case significant).
    void removeCategory(const QString& category);

private:
    friend struct AccountListReader;

    struct Account
    {
        qsizetype shown = 0; // where "name~number~userId~" starts in m_shown
        int nameSize = 0;
        int numberSize = 0;
        int userIdSize = 0;
        int category = -1; // in m_categories
        int segment = -1; // its searched texts, or -1 for a record too short to search
        bool removed = false;
        qint64 offset = -1; // of its line in the file, at the read
    };
    int categoryIndex(QStringView name);
    // Adds "name~number~userId~" (run) to the shown texts.
    void setShown(Account& account, QStringView run, QStringView name, QStringView number);
    void addSegment(int id, QStringView shown, QStringView hidden, bool hiddenFolded = false);
    void replace(int id, const AccountRow& row, QStringView hidden, bool hiddenFolded);
    QStringView hiddenSegment(int id) const;

    QList<Account> m_accounts;
    QString m_shown;
    QStringList m_categories; // each name once
    QStringList m_foldedCategories; // the same, as searched
    QHash<QString, int> m_categoryIndex;
    // The searched texts of every account, case-folded, one segment per account: each field followed by
    // "~", which no field holds, so a search text cannot match across two fields. An update adds a new
    // segment and orphans the old one.
    QString m_folded;
    QList<qsizetype> m_segmentStart;
    QList<int> m_segmentOwner; // account id, or -1 once orphaned
};

struct AccountListRead
{
    AccountList accounts;
    StoreResult read;
    ExpiryCounts expiry; // of the accounts kept, on the session's today
};

// Reads the account file once, line by line, and keeps every account of the signed-in user (of every
// category) whose record holds the four shown fields; counts those that have expired or soon expire.
AccountListRead ReadAccountList(const Session& session);
