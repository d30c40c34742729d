#include "common/IdleWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

#include <limits>

namespace {

// The longest wait a timer holds: minutes beyond it would overflow its milliseconds.
constexpr int kMaxLockMinutes = std::numeric_limits<int>::max() / 60000;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

int LockMinutes(const QSettings& settings)
{
    bool ok = false;
    const int minutes
        = settings.value(QStringLiteral("Settings/LockMinutes")).toString().trimmed().toInt(&ok);
    // A value the user cannot have meant does not switch the lock off: only 0 does.
    if (!ok || minutes < 0)
        return kDefaultLockMinutes;
    return qMin(minutes, kMaxLockMinutes);
}

IdleWatcher::IdleWatcher(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleWatcher::onTimer);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

IdleWatcher::~IdleWatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void IdleWatcher::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = qBound(
        std::chrono::milliseconds(0), timeout, std::chrono::milliseconds(std::numeric_limits<int>::max()));
    if (m_running)
        start();
}

void IdleWatcher::start()
{
    m_running = true;
    m_fired = false;
    m_sinceInput.start();
    arm(m_timeout.count());
}

void IdleWatcher::stop()
{
    m_running = false;
    m_timer.stop();
}

void IdleWatcher::arm(qint64 milliseconds)
{
    if (m_timeout.count() <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(qMax<qint64>(milliseconds, 0)));
}

bool IdleWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here, so input only notes the time; the timer, once armed, is
    // not restarted for each of a flood of mouse moves.
    if (m_running && isInput(event->type())) {
        m_sinceInput.start();
        if (m_fired) {
            m_fired = false;
            arm(m_timeout.count());
        }
    }
    return QObject::eventFilter(watched, event);
}

void IdleWatcher::onTimer()
{
    if (!m_running || m_timeout.count() <= 0)
        return;
    const qint64 left = m_timeout.count() - m_sinceInput.elapsed();
    if (left > 0) {
        arm(left);
        return;
    }
    m_fired = true;
    emit idleTimeout();
}
