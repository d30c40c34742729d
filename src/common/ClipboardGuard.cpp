#include "common/ClipboardGuard.h"

#include "common/ClipboardTools.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalBlocker>

namespace {

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

constexpr std::chrono::milliseconds kRetryWhileBusy(50);

// What is left of the deadline for one command, never more than the command's own timeout.
std::chrono::milliseconds timeLeft(QDeadlineTimer deadline)
{
    if (deadline.isForever())
        return kClipboardToolTimeout;
    return std::min(
        kClipboardToolTimeout, std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
}

} // namespace

ClipboardGuard::ClipboardGuard(QObject* parent, ClipboardTools* tools)
    : QObject(parent)
    , m_tools(tools)
{
    if (!m_tools) {
        m_ownTools = std::make_unique<SystemClipboardTools>();
        m_tools = m_ownTools.get();
    }
    // Out of the activation's own signal: the clearing may wait for a command.
    connect(
        m_tools, &ClipboardTools::windowActivated, this, &ClipboardGuard::retryFailed, Qt::QueuedConnection);
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to a second early on a 20-second delay.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { clearHeld(m_clipboard, QDeadlineTimer::Forever); });
    if (QClipboard* clipboard = systemClipboard())
        connect(clipboard, &QClipboard::changed, this, &ClipboardGuard::onClipboardChanged);
}

ClipboardGuard::~ClipboardGuard()
{
    // Quietly: whoever shows the status may already be gone. The program ends soon after, whatever
    // the commands do.
    const QSignalBlocker quiet(this);
    const QDeadlineTimer deadline(kClipboardToolTimeout);
    clearHeld(m_clipboard, deadline);
    clearHeld(m_selection, deadline);
}

void ClipboardGuard::copy(const QString& text, const QString& what)
{
    if (!systemClipboard())
        return;
    auto* data = new QMimeData;
    data->setText(text);
    put(data, text, QImage(), what);
}

void ClipboardGuard::copyImage(const QImage& image, const QString& what)
{
    if (!systemClipboard())
        return;
    auto* data = new QMimeData;
    data->setImageData(image);
    put(data, QString(), image, what);
}

void ClipboardGuard::put(QMimeData* data, const QString& text, const QImage& image, const QString& what)
{
    data->setData(QString::fromLatin1(kPasswordManagerHintType), QByteArray(kPasswordManagerHintSecret));
    forget(m_clipboard);
    m_clipboard.pending = true;
    m_clipboard.data = data;
    m_clipboard.text = text;
    m_clipboard.image = image;
    m_clipboard.what = what;
    m_clearsAt = QDateTime::currentDateTime().addMSecs(m_delay.count());
    m_timer.start(m_delay);
    m_busy = true;
    systemClipboard()->setMimeData(data, QClipboard::Clipboard);
    m_busy = false;
    emit copied(m_clipboard.what, m_clearsAt);
    emit statusChanged(copiedText(m_clipboard.what, m_delay));
}

void ClipboardGuard::guardSelection(QLineEdit* box, const QString& what)
{
    m_secretBoxes.append({box, what});
    connect(box, &QObject::destroyed, this, [this](QObject* gone) {
        m_secretBoxes.removeIf([gone](const SecretBox& secret) { return !secret.box || secret.box == gone; });
        clearHeld(m_selection, QDeadlineTimer::Forever);
    });
}

bool ClipboardGuard::holdsCopy() const
{
    return holds(m_clipboard);
}

bool ClipboardGuard::holdsSelection() const
{
    return holds(m_selection);
}

bool ClipboardGuard::holds(const Held& held) const
{
    if (!held.pending)
        return false;
    QClipboard* clipboard = systemClipboard();
    const QMimeData* current = clipboard ? clipboard->mimeData(held.mode) : nullptr;
    if (!current)
        return false;
    if (held.data && current == held.data)
        return true;
    // Some platforms hand back their own copy of what we set, and a clipboard keeper may have taken the
    // text over: the same secret is still there, whoever holds it. Anything else is a newer copy.
    if (!held.image.isNull())
        return current->hasImage() && qvariant_cast<QImage>(current->imageData()) == held.image;
    return !held.text.isEmpty() && current->hasText() && current->text() == held.text;
}

void ClipboardGuard::clearNow()
{
    clearHeld(m_clipboard, QDeadlineTimer::Forever);
    clearHeld(m_selection, QDeadlineTimer::Forever);
}

void ClipboardGuard::clearHeld(Held& held, QDeadlineTimer deadline)
{
    if (!held.pending)
        return;
    if (m_busy) {
        // Another clearing waits for a command meanwhile; this one follows it.
        const QClipboard::Mode mode = held.mode;
        QTimer::singleShot(kRetryWhileBusy, this, [this, mode] {
            clearHeld(mode == QClipboard::Clipboard ? m_clipboard : m_selection, QDeadlineTimer::Forever);
        });
        return;
    }
    const bool clipboard = held.mode == QClipboard::Clipboard;
    if (!holds(held)) {
        forget(held);
        if (clipboard)
            emit superseded();
        return;
    }
    // What the clearing announces is not taken for someone else's copy.
    m_busy = true;
    bool gone = false;
    if (m_tools->wayland()) {
        // Our own clear is ignored without the keyboard, and even with it when no input came since the
        // copy; wl-copy is heard either way. Without it, an active window still clears as it can.
        gone = clearedThroughTools(held, deadline);
        if (!gone && m_tools->windowActive())
            gone = clearedInPlace(held, deadline);
    } else {
        gone = clearedInPlace(held, deadline);
    }
    m_busy = false;
    if (gone) {
        forget(held);
        if (clipboard) {
            emit cleared();
            emit statusChanged(clearedText());
        }
        return;
    }
    held.failed = true;
    if (clipboard) {
        m_timer.stop();
        m_clearsAt = QDateTime();
    }
    emit statusChanged(notClearedText(held.what));
}

bool ClipboardGuard::clearedThroughTools(const Held& held, QDeadlineTimer deadline)
{
    // Dropping our own copy first would let the compositor put back the one it saved.
    QStringList arguments;
    if (held.mode == QClipboard::Selection)
        arguments << QStringLiteral("--primary");
    arguments << QStringLiteral("--clear");
    const ToolRun run = m_tools->run(QStringLiteral("wl-copy"), arguments, timeLeft(deadline));
    return run.finished && run.exitCode == 0 && readBackGone(held, deadline);
}

bool ClipboardGuard::clearedInPlace(const Held& held, QDeadlineTimer deadline)
{
    systemClipboard()->clear(held.mode);
    if (m_tools->wayland()) {
        const bool gone = readBackGone(held, deadline);
        // Without wl-paste, what the compositor now offers our active window is the reading back.
        if (gone || m_lastReadStarted)
            return gone;
    }
    return !holds(held);
}

bool ClipboardGuard::readBackGone(const Held& held, QDeadlineTimer deadline)
{
    QStringList arguments {QStringLiteral("--no-newline")};
    if (held.mode == QClipboard::Selection)
        arguments << QStringLiteral("--primary");
    if (!held.image.isNull())
        arguments << QStringLiteral("--type") << QStringLiteral("image/png");
    // The secret is compared here, in memory: it never goes on a command line.
    const ToolRun run = m_tools->run(QStringLiteral("wl-paste"), arguments, timeLeft(deadline));
    m_lastReadStarted = run.started;
    if (!run.finished)
        return false;
    if (run.exitCode != 0) {
        // Only an empty place, or one without a type ours had, is known to be free of the secret.
        return run.errors.contains("No selection") || run.errors.contains("Nothing is copied")
            || run.errors.contains("No suitable type");
    }
    if (!held.image.isNull()) {
        QImage back;
        return !back.loadFromData(run.output, "PNG")
            || back.convertToFormat(held.image.format()) != held.image;
    }
    return run.output != held.text.toUtf8();
}

void ClipboardGuard::retryFailed()
{
    if (m_clipboard.failed)
        clearHeld(m_clipboard, QDeadlineTimer::Forever);
    if (m_selection.failed)
        clearHeld(m_selection, QDeadlineTimer::Forever);
}

void ClipboardGuard::onClipboardChanged(QClipboard::Mode mode)
{
    if (m_busy)
        return;
    if (mode == QClipboard::Selection) {
        markSelection();
        return;
    }
    // The copy we made announces itself here too; only a change that left it behind lets it go.
    if (mode == QClipboard::Clipboard && m_clipboard.pending && !holds(m_clipboard)) {
        forget(m_clipboard);
        emit superseded();
    }
}

void ClipboardGuard::markSelection()
{
    if (m_selection.pending && !holds(m_selection))
        forget(m_selection);
    QClipboard* clipboard = systemClipboard();
    // A box puts its selected text there as plain text; a secret box's text is put back marked secret.
    if (!clipboard || !clipboard->ownsSelection())
        return;
    const QMimeData* current = clipboard->mimeData(QClipboard::Selection);
    if (!current || current == m_selection.data || !current->hasText())
        return;
    const QString text = current->text();
    if (text.isEmpty())
        return;
    for (const SecretBox& secret : std::as_const(m_secretBoxes)) {
        auto* box = qobject_cast<QLineEdit*>(secret.box.data());
        if (!box || box->echoMode() != QLineEdit::Normal || box->selectedText() != text)
            continue;
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(QString::fromLatin1(kPasswordManagerHintType), QByteArray(kPasswordManagerHintSecret));
        forget(m_selection);
        m_selection.pending = true;
        m_selection.data = data;
        m_selection.text = text;
        m_selection.what = secret.what;
        m_busy = true;
        // Dropped first: a compositor refuses a second selection made with the input event of the first.
        clipboard->clear(QClipboard::Selection);
        clipboard->setMimeData(data, QClipboard::Selection);
        m_busy = false;
        return;
    }
}

void ClipboardGuard::forget(Held& held)
{
    held.pending = false;
    held.failed = false;
    held.data.clear();
    held.text.clear();
    held.image = QImage();
    held.what.clear();
    if (held.mode == QClipboard::Clipboard) {
        m_timer.stop();
        m_clearsAt = QDateTime();
    }
}

QString ClipboardGuard::copiedText(const QString& what, std::chrono::milliseconds delay)
{
    const qint64 seconds = (delay.count() + 999) / 1000;
    // Short enough for the status bar of a window at its smallest.
    return tr("%1 copied; cleared in %2 s.").arg(what).arg(seconds);
}

QString ClipboardGuard::clearedText()
{
    return tr("Clipboard cleared.");
}

QString ClipboardGuard::notClearedText(const QString& what)
{
    return tr("The clipboard could not be cleared; it still holds the %1.").arg(what.toLower());
}
