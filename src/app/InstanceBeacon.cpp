#include "app/InstanceBeacon.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

const QByteArray kRequest = QByteArrayLiteral("raise\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// A caller that says nothing, or too much, is dropped after this long.
constexpr int kCallerTimeoutMs = 5000;

// Room in a socket address (sun_path, 108 bytes) for the name and the temporary folder QLocalServer
// makes beside it ("-XXXXXX/s").
constexpr int kLongestPath = 96;

} // namespace

InstanceBeacon::InstanceBeacon(const QString& dataDirectory, QObject* parent)
    : QObject(parent)
    , m_dataDirectory(dataDirectory)
{
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceBeacon::accept);
}

QString InstanceBeacon::serverName(const QString& dataDirectory)
{
    const QFileInfo info(dataDirectory);
    QString folder = info.canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absoluteFilePath());
    // The user is part of the name too: on a folder two people can reach, each one's copy has a
    // socket of its own, even where the runtime folder is shared (/tmp).
    const QByteArray key = QFile::encodeName(folder) + '\n' + QByteArray::number(::getuid());
    const QString name = QStringLiteral("torvanel-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString path = runtime + QLatin1Char('/') + name;
    // Without a runtime folder, or in one too deep for a socket address, QLocalServer puts it in /tmp.
    return !runtime.isEmpty() && QFile::encodeName(path).size() <= kLongestPath ? path : name;
}

bool InstanceBeacon::listen()
{
    const QString name = serverName(m_dataDirectory);
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(name);
}

void InstanceBeacon::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        QTimer::singleShot(kCallerTimeoutMs, socket, drop);
        const auto read = [this, socket, drop] {
            if (socket->bytesAvailable() < kRequest.size())
                return;
            if (socket->read(kRequest.size()) != kRequest) {
                drop();
                return;
            }
            socket->write(kAnswer);
            socket->disconnectFromServer();
            emit raiseRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

bool InstanceBeacon::callRunningCopy(const QString& dataDirectory, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName(dataDirectory));
    if (!socket.waitForConnected(deadline.remainingTime()))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(deadline.remainingTime()))
        return false;
    while (socket.bytesAvailable() < kAnswer.size()) {
        if (!socket.waitForReadyRead(deadline.remainingTime()))
            return false;
    }
    return socket.read(kAnswer.size()) == kAnswer;
}
