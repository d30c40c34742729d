// Gives a headless GNOME compositor's seat a keyboard: a remote-desktop session adds one when it starts,
// and keeps it while the session's D-Bus connection stays open. Prints "ready" once the keyboard is
// there and runs until it is killed. Without a keyboard the compositor gives no window the keyboard
// focus, and its clipboard refuses every program.
//
// With --type it also presses keys, as a person would: each line on stdin is "d CODE" (down) or
// "u CODE" (up) with an evdev key code; it ends at the end of its input.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include <unistd.h>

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
    std::unique_ptr<QSocketNotifier> keys;
    if (app.arguments().contains(QStringLiteral("--type"))) {
        // Unbuffered: every line that has come is read before the notifier waits again.
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keys.get(), &QSocketNotifier::activated, &app, [&app, &session] {
            char line[64];
            char state = 0;
            unsigned code = 0;
            if (!std::fgets(line, sizeof line, stdin)) {
                app.quit();
                return;
            }
            if (std::sscanf(line, " %c %u", &state, &code) == 2)
                failed(session.call(QStringLiteral("NotifyKeyboardKeycode"), code, state == 'd'), "key");
        });
    }
    return app.exec();
}
