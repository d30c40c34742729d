/*
 * Rates the passwords of one user's accounts and words expiry problems for the sign-in notice and
 * the health report. CheckPasswordHealth reads the account file once and keeps each account's
 * category, name and expiry, plus an index into a list of distinct passwords with a use count for
 * each. It then rates each distinct password once, in runs spread over the thread pool, and builds
 * the report rows in file order. A HealthProgress shared with a waiting thread carries the total,
 * the count done and a cancel request, which is looked at between records and between passwords.
 */
#include "reports/PasswordHealth.h"

#include "common/PasswordStrength.h"
#include "store/DateText.h"
#include "store/Records.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace {

// Fields up to the expiry date.
constexpr int kHealthFields = AccountField::Expiry + 1;
// Passwords rated between two looks at the progress; small enough that a cancel is heard at once.
constexpr int kRatedTogether = 64;

// Marks an account without a password; it is never a valid index, so it cannot be mistaken for a
// distinct password.
constexpr int kEmptyPassword = -1;

struct Checked
{
    QString category;
    QString name;
    int password = kEmptyPassword; // index among the distinct passwords
    QDate expiry;
};

} // namespace

// Example: with today the 10th, an expiry on the 24th gives 14 days and "Expires in 14 days",
// while the 25th gives 15 days and an empty string.
QString ExpiryProblem(QDate expiry, QDate today)
{
    if (!expiry.isValid() || !today.isValid())
        return {};
    const qint64 days = today.daysTo(expiry);
    if (days < 0)
        return QStringLiteral("Expired");
    if (days == 0)
        return QStringLiteral("Expires today");
    if (days == 1)
        return QStringLiteral("Expires in 1 day");
    if (days <= kExpiryWarningDays)
        return QStringLiteral("Expires in %1 days").arg(days);
    return {};
}

// Counts the same ranges as ExpiryProblem, with today itself counted as due soon; only the expiry
// is checked for validity here.
void ExpiryCounts::add(QDate expiry, QDate today)
{
    if (!expiry.isValid())
        return;
    const qint64 days = today.daysTo(expiry);
    if (days < 0)
        ++expired;
    else if (days <= kExpiryWarningDays)
        ++dueSoon;
}

QString UnopenedNotice(int lines)
{
    return lines == 1
        ? QObject::tr("1 record of your vault could not be opened; it is kept in the file as it is.")
        : QObject::tr("%1 records of your vault could not be opened; they are kept in the file as "
                      "they are.")
              .arg(lines);
}

// Example: expired 0 and dueSoon 2 give "2 passwords expire within 14 days: Reports > Password
// Health". Expired 3 and dueSoon 1 give "3 passwords expired, 1 expires within 14 days: Reports >
// Password Health".
QString ExpiryNotice(const ExpiryCounts& counts)
{
    QStringList parts;
    if (counts.expired == 1)
        parts.append(QStringLiteral("1 password expired"));
    else if (counts.expired > 1)
        parts.append(QStringLiteral("%1 passwords expired").arg(counts.expired));
    // Standing alone, the second count names what it counts.
    const QString noun = parts.isEmpty() ? QStringLiteral(" password") : QString();
    if (counts.dueSoon == 1)
        parts.append(QStringLiteral("1%1 expires within %2 days").arg(noun).arg(kExpiryWarningDays));
    else if (counts.dueSoon > 1)
        parts.append(QStringLiteral("%1%2 expire within %3 days")
                         .arg(counts.dueSoon)
                         .arg(noun.isEmpty() ? noun : noun + QLatin1Char('s'))
                         .arg(kExpiryWarningDays));
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral(", ")) + QStringLiteral(": Reports > Password Health");
}

HealthReport CheckPasswordHealth(
    const DataStore& store, const QString& userId, QDate today, HealthProgress* progress)
{
    HealthProgress ownProgress;
    // Without a caller's progress a local one is used, so the code below needs no null checks.
    HealthProgress& shared = progress ? *progress : ownProgress;
    HealthReport report;

    QList<Checked> accounts;
    QStringList distinct;
    QHash<QString, int> indexOf;
    std::vector<int> uses;
    // Once cancelled, the callback returns at once, so the remaining records go by quickly; the
    // read still runs to its end before the cancel is looked at below.
    report.store = store.ReadRecords(DataFile::Accounts, [&](const Record& record) {
        if (shared.cancelled())
            return;
        // An empty field list passes the record over, and that record is not counted in
        // report.accounts.
        const QList<QStringView> fields = OwnedFields(record.text, userId, kHealthFields);
        if (fields.isEmpty())
            return;
        Checked account {fields[AccountField::Category].toString(), fields[AccountField::Name].toString(),
            kEmptyPassword, TextToDate(fields[AccountField::Expiry])};
        const QStringView password = fields[AccountField::Password];
        // Empty passwords get no index and no use count, so they never add to "Used by N
        // accounts". uses grows together with distinct, so one index serves both.
        if (!password.isEmpty()) {
            const QString key = password.toString();
            auto found = indexOf.constFind(key);
            if (found == indexOf.cend()) {
                found = indexOf.insert(key, int(distinct.size()));
                distinct.append(key);
                uses.push_back(0);
            }
            account.password = found.value();
            ++uses[account.password];
        }
        accounts.append(std::move(account));
    });
    // On a read failure rows stay empty and store tells why.
    if (!report.store.ok())
        return report;
    if (shared.cancelled()) {
        report.cancelled = true;
        return report;
    }
    report.accounts = int(accounts.size());

    // Rated in runs, spread over the global thread pool; the calling thread takes its share.
    shared.setTotal(int(distinct.size()));
    std::vector<int> scores(distinct.size(), 0);
    std::vector<std::pair<int, int>> runs;
    // Example: 130 distinct passwords give the runs [0,64), [64,128) and [128,130); no passwords
    // give no runs.
    for (int begin = 0; begin < distinct.size(); begin += kRatedTogether)
        runs.emplace_back(begin, qMin(int(distinct.size()), begin + kRatedTogether));
    // blockingMap returns only when every run has finished. Each run writes only its own slice of
    // scores. A run stopped by a cancel adds nothing to done.
    QtConcurrent::blockingMap(runs, [&](const std::pair<int, int>& run) {
        for (int i = run.first; i < run.second; ++i) {
            if (shared.cancelled())
                return;
            scores[i] = RatePassword(distinct[i]).score;
        }
        shared.addDone(run.second - run.first);
    });
    // A cancel during rating leaves some scores at 0, so the report goes back without rows rather
    // than with wrong ratings.
    if (shared.cancelled()) {
        report.cancelled = true;
        return report;
    }

    QStringList problems;
    for (const Checked& account : std::as_const(accounts)) {
        problems.clear();
        if (account.password == kEmptyPassword) {
            problems.append(QStringLiteral("Empty password"));
        } else {
            // The problems are appended in the order the HealthRow comment gives: strength, then
            // reuse, then expiry.
            if (scores[account.password] < kWeakBelowScore)
                problems.append(StrengthWord(scores[account.password]));
            if (const int n = uses[account.password]; n > 1)
                problems.append(QStringLiteral("Used by %1 accounts").arg(n));
        }
        if (const QString expiry = ExpiryProblem(account.expiry, today); !expiry.isEmpty())
            problems.append(expiry);
        if (!problems.isEmpty())
            report.rows.append({account.category, account.name, problems.join(QStringLiteral(", "))});
    }
    return report;
}
