#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;
class Session;

// The main window's status bar (sbStatusBar): a status text (sbStatusText) that takes the room left,
// then today's date (sbStatusDate) and the time (sbStatusTime), kept current.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit MainStatusBar(const Session& session, QWidget* parent = nullptr);

    // A long text is cut at the right; its tool tip holds it whole.
    void showStatus(const QString& text);

private:
    void updateClock();

    const Session& m_session;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QTimer* m_clock = nullptr;
};
