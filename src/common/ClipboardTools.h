#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

// How one run of an outside command ended.
struct ToolRun
{
    bool started = false; // false: the command is not installed or could not be run
    bool finished = false; // false: it did not end within its time and was killed
    int exitCode = -1;
    QByteArray output; // what it wrote on stdout
    QByteArray errors; // what it wrote on stderr
};

// What the clipboard guard asks of the desktop: whether it is a Wayland one, whether a window of the
// program has the keyboard, and to run the wl-clipboard commands. SystemClipboardTools is the real one;
// tests hand the guard a fake.
class ClipboardTools : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool wayland() const = 0;
    virtual bool windowActive() const = 0;
    // Runs program with arguments and no input, for at most timeout.
    virtual ToolRun run(
        const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout)
        = 0;

signals:
    // A window of the program has the keyboard again.
    void windowActivated();
};

class SystemClipboardTools : public ClipboardTools
{
    Q_OBJECT
public:
    explicit SystemClipboardTools(QObject* parent = nullptr);

    bool wayland() const override;
    bool windowActive() const override;
    // The window keeps serving its own clipboard while the command runs (wl-paste may ask it for the
    // copy), but takes no input meanwhile.
    ToolRun run(
        const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) override;
};
