#include "mainwindow/AccountList.h"

#include "common/Session.h"
#include "editing/DeleteOperations.h"

#include <QSet>
#include <QStringMatcher>

#include <algorithm>

namespace {

// Name, number and user id come one after another in a record, and so do URL and notes.
constexpr int kShownFields = AccountField::UserId + 1;

// The span of a record from the start of field first to the "~" ending field last, both included.
QStringView fieldRun(const QList<QStringView>& fields, int first, int last)
{
    const QChar* begin = fields[first].data();
    return QStringView(begin, fields[last].data() + fields[last].size() + 1);
}

QString folded(const QString& text)
{
    return text.toCaseFolded();
}

} // namespace

struct AccountListReader
{
    static AccountListRead read(const Session& session)
    {
        AccountListRead out;
        AccountList& list = out.accounts;
        const QString& user = session.SignedInUser.id;
        QSet<QString> categories; // one shared text per category name, not one per row
        out.read = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
            QList<QStringView> fields = OwnedFields(record.text, user, kAccountFields);
            const bool searchable = !fields.isEmpty();
            if (!searchable)
                fields = OwnedFields(record.text, user, kShownFields);
            if (fields.isEmpty())
                return;
            const int id = int(list.m_accounts.size());
            list.m_accounts.append(
                AccountList::Account {{*categories.insert(fields[AccountField::Category].toString()),
                    fields[AccountField::Name].toString(), fields[AccountField::Number].toString(),
                    fields[AccountField::UserId].toString()}});
            // Appended as they stand and folded all at once below: one pass instead of one per field.
            if (searchable) {
                list.m_accounts[id].segment = int(list.m_segmentStart.size());
                list.m_segmentStart.append(list.m_folded.size());
                list.m_segmentOwner.append(id);
                list.m_folded += fieldRun(fields, AccountField::Name, AccountField::UserId);
                list.m_folded += fieldRun(fields, AccountField::Url, AccountField::Notes);
            }
        });
        list.m_folded = std::move(list.m_folded).toCaseFolded();
        return out;
    }
};

AccountListRead ReadAccountList(const Session& session)
{
    return AccountListReader::read(session);
}

QList<int> AccountList::inCategory(const QString& category) const
{
    const bool all = category.isEmpty() || category == QLatin1String(kRootCategory);
    QList<int> ids;
    ids.reserve(all ? m_accounts.size() : 0);
    for (int id = 0; id < size(); ++id) {
        const Account& account = m_accounts[id];
        if (!account.removed && (all || account.row.category == category))
            ids.append(id);
    }
    return ids;
}

QList<int> AccountList::search(QStringView text) const
{
    QList<int> ids;
    // No field holds "~", so a text with one matches nothing (and must not match across fields).
    if (text.isEmpty() || text.contains(kFieldEnd))
        return ids;
    const QStringMatcher matcher(text.toString().toCaseFolded(), Qt::CaseSensitive);
    const qsizetype segments = m_segmentStart.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype hit = matcher.indexIn(m_folded, from);
        if (hit < 0)
            break;
        // The segment holding the hit; the search goes on after it, one result per account.
        const auto next = std::upper_bound(m_segmentStart.cbegin(), m_segmentStart.cend(), hit);
        const qsizetype segment = next - m_segmentStart.cbegin() - 1;
        if (const int owner = m_segmentOwner[segment]; owner >= 0)
            ids.append(owner);
        if (segment + 1 >= segments)
            break;
        from = *next;
    }
    // Updated accounts have their texts at the end; the list shows file order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void AccountList::addSegment(int id, QStringView shown, QStringView hidden)
{
    Account& account = m_accounts[id];
    if (account.segment >= 0)
        m_segmentOwner[account.segment] = -1;
    account.segment = int(m_segmentStart.size());
    m_segmentStart.append(m_folded.size());
    m_segmentOwner.append(id);
    m_folded += shown.toString().toCaseFolded();
    m_folded += hidden;
}

namespace {

QString shownSegment(const AccountRow& row)
{
    return JoinFields({row.name, row.number, row.userId});
}

} // namespace

int AccountList::append(const AccountRow& row, const QString& url, const QString& notes)
{
    const int id = size();
    m_accounts.append(Account {row});
    addSegment(id, shownSegment(row), folded(JoinFields({url, notes})));
    return id;
}

void AccountList::update(int id, const AccountRow& row)
{
    if (!contains(id))
        return;
    // The URL and notes searched so far: what follows the third field of the old segment.
    QString hidden = JoinFields({QString(), QString()});
    if (const int old = m_accounts[id].segment; old >= 0) {
        const qsizetype begin = m_segmentStart[old];
        const qsizetype end = old + 1 < m_segmentStart.size() ? m_segmentStart[old + 1] : m_folded.size();
        const QStringView segment = QStringView(m_folded).sliced(begin, end - begin);
        qsizetype at = -1;
        for (int field = 0; field < 3; ++field)
            at = segment.indexOf(kFieldEnd, at + 1);
        hidden = segment.sliced(at + 1).toString();
    }
    m_accounts[id].row = row;
    addSegment(id, shownSegment(row), hidden);
}

void AccountList::update(int id, const AccountRow& row, const QString& url, const QString& notes)
{
    if (!contains(id))
        return;
    m_accounts[id].row = row;
    addSegment(id, shownSegment(row), folded(JoinFields({url, notes})));
}

void AccountList::remove(int id)
{
    if (!contains(id))
        return;
    Account& account = m_accounts[id];
    account.removed = true;
    if (account.segment >= 0)
        m_segmentOwner[account.segment] = -1;
    account.segment = -1;
    account.row = {};
}
