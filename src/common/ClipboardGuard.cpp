#include "common/ClipboardGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalBlocker>

namespace {

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

} // namespace

ClipboardGuard::ClipboardGuard(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to a second early on a 20-second delay.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClipboardGuard::clearIfOurs);
    if (QClipboard* clipboard = systemClipboard()) {
        connect(clipboard, &QClipboard::dataChanged, this, &ClipboardGuard::onClipboardChanged);
    }
}

ClipboardGuard::~ClipboardGuard()
{
    // Quietly: whoever shows the status may already be gone.
    const QSignalBlocker quiet(this);
    clearNow();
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
    // Known before the clipboard takes it, so that the change it announces is recognised as ours.
    m_data = data;
    m_text = text;
    m_image = image;
    m_what = what;
    m_clearsAt = QDateTime::currentDateTime().addMSecs(m_delay.count());
    m_pending = true;
    m_timer.start(m_delay);
    systemClipboard()->setMimeData(data, QClipboard::Clipboard);
    emit copied(m_what, m_clearsAt);
    emit statusChanged(copiedText(m_what, m_delay));
}

bool ClipboardGuard::holdsCopy() const
{
    if (!m_pending)
        return false;
    QClipboard* clipboard = systemClipboard();
    const QMimeData* current = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!current)
        return false;
    if (m_data && current == m_data)
        return true;
    // Some platforms hand back their own copy of what we set, and a clipboard keeper may have taken the
    // text over: the same secret is still there, whoever holds it. Anything else is a newer copy.
    if (!m_image.isNull())
        return current->hasImage() && qvariant_cast<QImage>(current->imageData()) == m_image;
    return !m_text.isEmpty() && current->hasText() && current->text() == m_text;
}

void ClipboardGuard::clearNow()
{
    if (m_pending)
        clearIfOurs();
}

void ClipboardGuard::clearIfOurs()
{
    if (holdsCopy()) {
        // Forgotten first: the change the clearing announces is then not taken for someone else's.
        forget();
        systemClipboard()->clear(QClipboard::Clipboard);
        emit cleared();
        emit statusChanged(clearedText());
    } else {
        forget();
        emit superseded();
    }
}

void ClipboardGuard::onClipboardChanged()
{
    // The copy we made announces itself here too; only a change that left it behind lets it go.
    if (m_pending && !holdsCopy()) {
        forget();
        emit superseded();
    }
}

void ClipboardGuard::forget()
{
    m_pending = false;
    m_timer.stop();
    m_data.clear();
    m_text.clear();
    m_image = QImage();
    m_what.clear();
    m_clearsAt = QDateTime();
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
