// Gives a headless GNOME compositor's seat a keyboard: a remote-desktop session adds one when it starts,
// and keeps it while the session's D-Bus connection stays open. Prints "ready" once the keyboard is
// there and runs until it is killed. Without a keyboard the compositor gives no window the keyboard
// focus, and its clipboard refuses every program.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

bool failed(const QDBusMessage& reply, const char* step)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    std::fprintf(stderr, "remote keyboard: %s: %s\n", step, qPrintable(reply.errorMessage()));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface desktop(kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService, bus);
    const QDBusMessage created = desktop.call(QStringLiteral("CreateSession"));
    if (failed(created, "CreateSession"))
        return 1;
    const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    QDBusInterface session(kService, path, kService + QStringLiteral(".Session"), bus);
    if (failed(session.call(QStringLiteral("Start")), "Start"))
        return 1;
    // A press and release of Shift (evdev 42): the compositor then has a key event of the keyboard.
    for (const bool pressed : {true, false}) {
        if (failed(
                session.call(QStringLiteral("NotifyKeyboardKeycode"), 42u, pressed), "NotifyKeyboardKeycode"))
            return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
