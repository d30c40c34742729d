#pragma once

#include "store/DataStore.h"

#include <QDate>
#include <QList>
#include <QString>

#include <atomic>

// Passwords that expire within this many days are named before they expire.
inline constexpr int kExpiryWarningDays = 14;

// What the expiry date says of a password on day today: "Expired" (before today), "Expires today",
// "Expires in 1 day", "Expires in N days" up to kExpiryWarningDays; empty for a later date or an
// invalid one.
QString ExpiryProblem(QDate expiry, QDate today);

// Passwords already expired and those expiring within kExpiryWarningDays, for the notice at sign-in.
struct ExpiryCounts
{
    int expired = 0;
    int dueSoon = 0;
    void add(QDate expiry, QDate today);
};

// The status bar's notice at sign-in: "3 passwords expired, 2 expire within 14 days: Reports > Password
// Health", a zero count left out, one in the singular; empty when both are zero.
QString ExpiryNotice(const ExpiryCounts& counts);
// The sign-in notice of a protected vault's lines that could not be opened.
QString UnopenedNotice(int lines);

// Shared between a running check and whoever waits for it (another thread): how far it got, and a
// request to stop.
class HealthProgress
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Distinct passwords rated so far, and how many there are (0 while the file is still read).
    int done() const { return m_done.load(std::memory_order_relaxed); }
    int total() const { return m_total.load(std::memory_order_relaxed); }

    void setTotal(int total) { m_total.store(total, std::memory_order_relaxed); }
    void addDone(int count) { m_done.fetch_add(count, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled {false};
    std::atomic<int> m_done {0};
    std::atomic<int> m_total {0};
};

// One listed account and its problems, joined with ", " in this order: the password's own problem
// ("Empty password", or the strength word when it rates below "Strong"), then "Used by N accounts",
// then the expiry.
struct HealthRow
{
    QString category;
    QString name;
    QString problems;
    friend bool operator==(const HealthRow&, const HealthRow&) = default;
};

struct HealthReport
{
    QList<HealthRow> rows; // in file order
    int accounts = 0; // the user's accounts looked at
    bool cancelled = false; // stopped on request; rows is empty then
    StoreResult store; // why the account file could not be read, if it could not
};

// Reads the account file once and lists the user's accounts that have a problem. N in "Used by N
// accounts" counts every account of the user with the same password (letter case significant). Each
// distinct password is rated once, on every core. Records too short to hold an expiry date are passed
// over, as the expiry report passes them over. Safe to run on a thread of its own: it touches nothing but
// the files and progress.
HealthReport CheckPasswordHealth(
    const DataStore& store, const QString& userId, QDate today, HealthProgress* progress = nullptr);
