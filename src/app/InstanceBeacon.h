#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// How a second copy of the program, refused by the lock of a data folder, reaches the copy that holds
// it: the running copy listens on a local socket named after the data folder, the second copy calls it
// there before it ends, and the running copy brings its window to the front.
//
// The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR), readable by its owner alone, and
// answers only to the one request; anything else drops the connection.
class InstanceBeacon : public QObject
{
    Q_OBJECT
public:
    explicit InstanceBeacon(const QString& dataDirectory, QObject* parent = nullptr);

    // Starts listening. Call it only while holding the data folder's lock: a socket left behind by a
    // copy that crashed is removed first, which would cut off a copy that still runs. False when no
    // socket could be made; the program runs on without it.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

    // The socket's name for a data folder: the same for every way of writing the folder's path (links,
    // "..", a trailing slash), different for another folder or another user.
    static QString serverName(const QString& dataDirectory);

    // From a second copy: asks the copy listening for dataDirectory to bring its window to the front.
    // True when it answered within timeoutMs.
    static bool callRunningCopy(const QString& dataDirectory, int timeoutMs = 3000);

signals:
    // A second copy asked for the window.
    void raiseRequested();

private:
    void accept();

    QString m_dataDirectory;
    QLocalServer m_server;
};
