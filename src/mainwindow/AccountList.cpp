#include "mainwindow/AccountList.h"

#include "common/Session.h"
#include "editing/DeleteOperations.h"
#include "store/DateText.h"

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

// URL and notes with the "~" ending each, found after the user id's "~" at shownEnd; empty for a
// record that ends before them. On the way, the expiry date's text, when the record holds it.
QStringView hiddenRun(QStringView record, qsizetype shownEnd, QStringView* expiry)
{
    qsizetype at = shownEnd;
    for (int field = kShownFields; field < AccountField::Url; ++field) {
        const qsizetype begin = at + 1;
        at = record.indexOf(kFieldEnd, begin);
        if (at < 0)
            return {};
        if (field == AccountField::Expiry)
            *expiry = record.sliced(begin, at - begin);
    }
    const qsizetype begin = at + 1;
    for (int field = AccountField::Url; field <= AccountField::Notes; ++field) {
        at = record.indexOf(kFieldEnd, at + 1);
        if (at < 0)
            return {};
    }
    return record.sliced(begin, at + 1 - begin);
}

// Appends text as the search compares it (see SearchFolded), with a quick way through plain ASCII, which
// is most of what is searched.
void appendFolded(QString& to, QStringView text)
{
    const auto plain = std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
    if (plain != text.end()) {
        to += SearchFolded(text);
        return;
    }
    const qsizetype at = to.size();
    to.resize(at + text.size());
    QChar* out = to.data() + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *out++ = QChar(char16_t(u >= 'A' && u <= 'Z' ? u + 0x20 : u));
    }
}

QString folded(QStringView text)
{
    QString out;
    appendFolded(out, text);
    return out;
}

// Categories are few: a short list is searched in place, without making a string of each record's name.
constexpr qsizetype kCategoriesScanned = 32;

} // namespace

QString SearchFolded(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing;
    });
    return decomposed.toCaseFolded();
}

struct AccountListReader
{
    static AccountListRead read(const Session& session)
    {
        AccountListRead out;
        AccountList& list = out.accounts;
        const QString& user = session.SignedInUser.id;
        const QDate today = session.today();
        out.read = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
            const QList<QStringView> fields = OwnedFields(record.text, user, kShownFields);
            if (fields.isEmpty())
                return;
            const QStringView shown = fieldRun(fields, AccountField::Name, AccountField::UserId);
            QStringView expiry;
            const QStringView hidden
                = hiddenRun(record.text, shown.data() + shown.size() - 1 - record.text.data(), &expiry);
            // Counted here, so that the notice at sign-in costs no second read of the file.
            if (!expiry.isNull())
                out.expiry.add(TextToDate(expiry), today);
            const int id = list.size();
            AccountList::Account account;
            account.offset = record.offset;
            account.category = list.categoryIndex(fields[AccountField::Category]);
            list.setShown(account, shown, fields[AccountField::Name], fields[AccountField::Number]);
            list.m_accounts.append(account);
            if (!hidden.isEmpty())
                list.addSegment(id, shown, hidden);
        });
        return out;
    }
};

AccountListRead ReadAccountList(const Session& session)
{
    return AccountListReader::read(session);
}

int AccountList::categoryIndex(QStringView name)
{
    if (m_categories.size() <= kCategoriesScanned) {
        for (qsizetype i = m_categories.size() - 1; i >= 0; --i) {
            if (m_categories[i] == name)
                return int(i);
        }
        m_categories.append(name.toString());
        m_foldedCategories.append(folded(name));
        if (m_categories.size() > kCategoriesScanned) {
            for (qsizetype i = 0; i < m_categories.size(); ++i)
                m_categoryIndex.insert(m_categories[i], int(i));
        }
        return int(m_categories.size() - 1);
    }
    const QString key = name.toString();
    const auto found = m_categoryIndex.constFind(key);
    if (found != m_categoryIndex.cend())
        return found.value();
    m_categories.append(key);
    m_foldedCategories.append(folded(key));
    m_categoryIndex.insert(key, int(m_categories.size() - 1));
    return int(m_categories.size() - 1);
}

void AccountList::setShown(Account& account, QStringView run, QStringView name, QStringView number)
{
    account.shown = m_shown.size();
    account.nameSize = int(name.size());
    account.numberSize = int(number.size());
    account.userIdSize = int(run.size() - name.size() - number.size() - 3);
    m_shown += run;
}

AccountRow AccountList::row(int id) const
{
    return {text(id, Category).toString(), text(id, Name).toString(), text(id, Number).toString(),
        text(id, UserId).toString()};
}

QStringView AccountList::text(int id, int column) const
{
    const Account& account = m_accounts[id];
    if (account.removed)
        return {};
    const QStringView shown(m_shown);
    switch (column) {
    case Category:
        return m_categories[account.category];
    case Name:
        return shown.sliced(account.shown, account.nameSize);
    case Number:
        return shown.sliced(account.shown + account.nameSize + 1, account.numberSize);
    case UserId:
        return shown.sliced(account.shown + account.nameSize + account.numberSize + 2, account.userIdSize);
    default:
        return {};
    }
}

QList<int> AccountList::inCategory(const QString& category) const
{
    const bool all = category == QLatin1String(kRootCategory);
    const int wanted = all ? -1 : int(m_categories.indexOf(category));
    QList<int> ids;
    if (!all && wanted < 0)
        return ids;
    ids.reserve(all ? m_accounts.size() : 0);
    for (int id = 0; id < size(); ++id) {
        const Account& account = m_accounts[id];
        if (!account.removed && (all || account.category == wanted))
            ids.append(id);
    }
    return ids;
}

QList<int> AccountList::search(QStringView text) const
{
    QList<int> ids;
    if (text.isEmpty())
        return ids;
    const QString needle = folded(text);
    // No field holds "~", so a text with one matches nothing (and must not match across fields).
    if (needle.isEmpty() || needle.contains(kFieldEnd))
        return ids;
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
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

    // The category names are few and held once each: matched apart, then every searchable account of a
    // matching category joins those found.
    QList<bool> categoryMatches(m_foldedCategories.size(), false);
    bool anyCategory = false;
    for (qsizetype i = 0; i < m_foldedCategories.size(); ++i) {
        if (matcher.indexIn(m_foldedCategories[i]) >= 0)
            categoryMatches[i] = anyCategory = true;
    }
    if (!anyCategory)
        return ids;
    QList<int> merged;
    merged.reserve(size());
    qsizetype next = 0;
    for (int id = 0; id < size(); ++id) {
        const bool found = next < ids.size() && ids[next] == id;
        if (found)
            ++next;
        const Account& account = m_accounts[id];
        if (found || (account.segment >= 0 && categoryMatches[account.category]))
            merged.append(id);
    }
    return merged;
}

QStringView AccountList::hiddenSegment(int id) const
{
    const int segment = m_accounts[id].segment;
    if (segment < 0)
        return {};
    const qsizetype begin = m_segmentStart[segment];
    const qsizetype end = segment + 1 < m_segmentStart.size() ? m_segmentStart[segment + 1] : m_folded.size();
    const QStringView texts = QStringView(m_folded).sliced(begin, end - begin);
    // What follows the third field: URL and notes.
    qsizetype at = -1;
    for (int field = 0; field < 3; ++field)
        at = texts.indexOf(kFieldEnd, at + 1);
    return texts.sliced(at + 1);
}

void AccountList::addSegment(int id, QStringView shown, QStringView hidden, bool hiddenFolded)
{
    Account& account = m_accounts[id];
    if (account.segment >= 0)
        m_segmentOwner[account.segment] = -1;
    account.segment = int(m_segmentStart.size());
    m_segmentStart.append(m_folded.size());
    m_segmentOwner.append(id);
    appendFolded(m_folded, shown);
    // Folded once only: folding is not promised to give the same text twice.
    if (hiddenFolded)
        m_folded += hidden;
    else
        appendFolded(m_folded, hidden);
}

int AccountList::append(const AccountRow& row, const QString& url, const QString& notes)
{
    const int id = size();
    Account account;
    account.category = categoryIndex(row.category);
    setShown(account, JoinFields({row.name, row.number, row.userId}), row.name, row.number);
    m_accounts.append(account);
    addSegment(id, QStringView(m_shown).sliced(account.shown), JoinFields({url, notes}));
    return id;
}

void AccountList::update(int id, const AccountRow& row)
{
    if (!contains(id))
        return;
    // The URL and notes searched so far, or none for a record that was too short to search.
    const QString hidden
        = m_accounts[id].segment >= 0 ? hiddenSegment(id).toString() : JoinFields({QString(), QString()});
    replace(id, row, hidden, true);
}

void AccountList::update(int id, const AccountRow& row, const QString& url, const QString& notes)
{
    if (!contains(id))
        return;
    replace(id, row, JoinFields({url, notes}), false);
}

void AccountList::replace(int id, const AccountRow& row, QStringView hidden, bool hiddenFolded)
{
    Account& account = m_accounts[id];
    account.offset = -1; // its line was written again, elsewhere in the file
    account.category = categoryIndex(row.category);
    setShown(account, JoinFields({row.name, row.number, row.userId}), row.name, row.number);
    addSegment(id, QStringView(m_shown).sliced(account.shown), hidden, hiddenFolded);
}

qint64 AccountList::lineOffset(int id) const
{
    if (!contains(id) || m_accounts[id].offset < 0)
        return -1;
    // Two accounts under one category and name: which record a command means takes the whole file.
    const int category = m_accounts[id].category;
    const QStringView name = text(id, Name);
    for (int other = 0; other < size(); ++other) {
        if (other != id && !m_accounts[other].removed && m_accounts[other].category == category
            && text(other, Name) == name)
            return -1;
    }
    return m_accounts[id].offset;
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
}

void AccountList::removeCategory(const QString& category)
{
    const int index = int(m_categories.indexOf(category));
    if (index < 0)
        return;
    for (int id = 0; id < size(); ++id) {
        if (m_accounts[id].category == index)
            remove(id);
    }
}
