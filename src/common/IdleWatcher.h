#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QSettings;

inline constexpr int kDefaultLockMinutes = 10;

// The minutes without input after which the vault locks: the LockMinutes key of the settings store's
// "Settings" section (settings as Session::settings() gives them, in no group), 10 when the key is
// missing or not a number of minutes, 0 for never.
int LockMinutes(const QSettings& settings);

// Watches the keyboard and mouse input of the whole program and says when there was none for a while.
// frmMain (or main()) makes one, sets the time from LockMinutes(), calls start() and locks on
// idleTimeout(). It fires once per quiet spell; input afterwards starts a new count.
class IdleWatcher : public QObject
{
    Q_OBJECT
public:
    explicit IdleWatcher(QObject* parent = nullptr); // watches the application's events from here on
    ~IdleWatcher() override;

    // The quiet time before idleTimeout(); zero (or less) never fires. Takes effect at once.
    void setTimeout(std::chrono::milliseconds timeout);
    void setMinutes(int minutes) { setTimeout(std::chrono::minutes(qMax(0, minutes))); }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Counting runs between start() and stop(); start() counts from now.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void idleTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm(qint64 milliseconds);
    void onTimer();

    std::chrono::milliseconds m_timeout {0};
    QTimer m_timer;
    QElapsedTimer m_sinceInput;
    bool m_running = false;
    bool m_fired = false;
};
