#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session that ends, `kill`, Ctrl+C in a terminal) into a Qt signal,
// so that the program ends the way closing it does: what it still holds on the clipboard is cleared.
// One at a time: the handler writes to the pipe of the one that exists.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override; // gives the signals back their default action

    bool isListening() const { return m_notifier != nullptr; }

signals:
    void received();

private:
    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
