#include "common/ClipboardTools.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

SystemClipboardTools::SystemClipboardTools(QObject* parent)
    : ClipboardTools(parent)
{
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
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    timer.start(timeout);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    result.started = process.error() != QProcess::FailedToStart;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(100);
        return result;
    }
    result.finished = result.started && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}
