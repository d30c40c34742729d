/*
 * Builds the status bar's three sunken panels and keeps the date and time current. A one-second
 * timer calls updateClock, which takes today's date from the session and the time from the system
 * clock. showStatus swaps only the left panel's text and tool tip. The date and time are permanent
 * widgets, so they stay at the right.
 */
#include "mainwindow/MainStatusBar.h"

#include "common/Session.h"
#include "store/DateText.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTimer>

MainStatusBar::MainStatusBar(const Session& session, QWidget* parent)
    : QStatusBar(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("sbStatusBar"));
    m_statusPanel = new QLabel(tr("Status"), this);
    m_statusPanel->setObjectName(QStringLiteral("sbStatusText"));
    m_datePanel = new QLabel(this);
    m_datePanel->setObjectName(QStringLiteral("sbStatusDate"));
    m_timePanel = new QLabel(this);
    m_timePanel->setObjectName(QStringLiteral("sbStatusTime"));
    for (QLabel* panel : {m_statusPanel, m_datePanel, m_timePanel}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    // A long status text is cut at the right instead of pushing the date and time out of sight; the
    // tool tip holds it whole.
    m_statusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 1 gives the status panel all the width that the permanent panels leave.
    addWidget(m_statusPanel, 1);
    addPermanentWidget(m_datePanel);
    addPermanentWidget(m_timePanel);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainStatusBar::updateClock);
    m_clock->start();
    // Called once straight away, so the panels are filled before the first tick a second later.
    updateClock();
}

void MainStatusBar::showStatus(const QString& text)
{
    m_statusPanel->setText(text);
    m_statusPanel->setToolTip(text);
}

void MainStatusBar::updateClock()
{
    m_datePanel->setText(DateToText(m_session.today()));
    // A fixed US English locale makes the time read the same whatever the system locale is: 14:05
    // shows as "2:05 PM".
    m_timePanel->setText(QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(QTime::currentTime(), QStringLiteral("h:mm AP")));
}
