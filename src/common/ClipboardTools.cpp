/*
 * Gives the clipboard guard the real desktop: it asks Qt for the platform name and the application
 * state, turns the application becoming active into windowActivated, and runs outside commands
 * under a deadline. run() starts the command with no input, then waits in short slices while the
 * program keeps handling its events, and kills the command once the deadline has passed.
 */
#include "common/ClipboardTools.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>

namespace {

// How long the wait for a command goes without serving the window: wl-paste may be asking it for the copy.
constexpr std::chrono::milliseconds kPoll(10);

} // namespace

SystemClipboardTools::SystemClipboardTools(QObject* parent)
    : ClipboardTools(parent)
{
    // A console application has no application state to watch, so windowActivated is never emitted
    // there.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            emit windowActivated();
    });
}

bool SystemClipboardTools::wayland() const
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

bool SystemClipboardTools::windowActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

ToolRun SystemClipboardTools::run(
    const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout)
{
    ToolRun result;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeout);
    process.start(program, arguments);
    // Once the deadline has passed, remainingTime() is 0, so this makes one last check without
    // waiting.
    result.started = process.waitForStarted(int(qMax<qint64>(0, deadline.remainingTime())));
    if (!result.started) {
        process.kill();
        process.waitForFinished(100);
        // A start that only timed out still counts as started; only FailedToStart marks the
        // command as missing or not runnable.
        result.started = process.error() != QProcess::FailedToStart;
        return result;
    }
    // Not an event loop of our own: at the end of the program the application's loop has quit already.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Each pass waits at most 10 ms. With 2000 ms left, it waits 10 ms and then handles events
        // again.
        process.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 0, kPoll.count())));
    }
    // A command killed here leaves finished false and exitCode -1.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(100);
        return result;
    }
    // A crash leaves finished false, but the exit code and output are still read.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}
