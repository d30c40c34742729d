#pragma once

#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class ClipboardTools;
class QLineEdit;
class QMimeData;

// Tells clipboard histories not to keep a copy: the value "secret" under this type.
inline constexpr char kPasswordManagerHintType[] = "x-kde-passwordManagerHint";
inline constexpr char kPasswordManagerHintSecret[] = "secret";
inline constexpr std::chrono::milliseconds kClipboardClearDelay = std::chrono::seconds(20);
// The longest a clearing through the outside commands may take, and the end of the program waits for it.
inline constexpr std::chrono::milliseconds kClipboardToolTimeout = std::chrono::seconds(2);

// Puts a secret on the system clipboard and takes it off again after a delay, unless something newer
// has replaced it meanwhile. One guard for the program: frmMain's Copy commands call copy(), its Print
// copyImage(), Lock and the end of the program call clearNow(), and statusChanged() feeds the status bar.
//
// It also keeps a password shown in the clear out of the PRIMARY selection once its form is gone: a box
// given to guardSelection() that puts its selected text there has it marked secret, and it is cleared
// when the box goes, at clearNow() and at the end, unless something newer replaced it.
//
// A Wayland compositor ignores a clear from a program whose window does not have the keyboard (and one
// made with no input since the copy), and puts back a copy of its own when the program drops its data.
// So there the guard clears through wl-copy, not through QClipboard; only an active window falls back
// to QClipboard when wl-copy cannot do it. Either way it reads the place back before it says "Clipboard
// cleared."; a clearing that did not happen is said so, and tried again when a window of the program is
// active again.
class ClipboardGuard : public QObject
{
    Q_OBJECT
public:
    // tools: the desktop and its commands; the system's when null. Not owned.
    explicit ClipboardGuard(QObject* parent = nullptr, ClipboardTools* tools = nullptr);
    // Clears a copy still held, without signals, waiting at most kClipboardToolTimeout.
    ~ClipboardGuard() override;

    // The time a copy stays on the clipboard; 20 seconds unless a test shortens it.
    void setClearDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    std::chrono::milliseconds clearDelay() const { return m_delay; }

    // Puts text on the clipboard as plain text marked secret, and clears it after the delay. what names
    // the copy for the status text ("Password", "User Id").
    void copy(const QString& text, const QString& what);
    // The same for a picture (Print's picture of the window, which shows what the vault holds).
    void copyImage(const QImage& image, const QString& what);

    // A box that shows a secret in the clear: what it puts in the PRIMARY selection is marked secret and
    // cleared when the box is destroyed, unless something newer replaced it.
    void guardSelection(QLineEdit* box, const QString& what);

    // Clears the clipboard and the selection now where they still hold our copy; afterwards there is no
    // copy to clear, unless the clearing failed (it is then tried again when a window is active).
    void clearNow();

    // True while the clipboard still holds the last copy and it has not been cleared. The same text put
    // back by a clipboard keeper counts as the copy; any other content is newer and is left alone.
    bool holdsCopy() const;
    // The same for the PRIMARY selection.
    bool holdsSelection() const;
    QString what() const { return m_clipboard.what; } // what the pending copy is, empty when none
    QDateTime clearsAt() const { return m_clearsAt; } // when the pending copy goes, invalid when none
    // True after a clearing failed while the copy stays: it is tried again when a window is active.
    bool clearingFailed() const { return m_clipboard.failed || m_selection.failed; }

    // "<what> copied; cleared in 20 s." and its companions.
    static QString copiedText(const QString& what, std::chrono::milliseconds delay);
    static QString clearedText();
    static QString notClearedText(const QString& what);

signals:
    // A new text for the status bar: after a copy, and after the guard cleared the clipboard or failed to.
    void statusChanged(const QString& text);
    void copied(const QString& what, const QDateTime& clearsAt);
    void cleared(); // the guard emptied the clipboard
    void superseded(); // something else was put on the clipboard; it is left alone

private:
    // What the guard holds in one of the two places.
    struct Held
    {
        explicit Held(QClipboard::Mode place)
            : mode(place)
        { }
        QClipboard::Mode mode;
        bool pending = false; // a copy waits to be cleared
        bool failed = false; // its last clearing did not take it away
        QPointer<QMimeData> data; // the clipboard deletes it when something else is copied
        QString text;
        QImage image; // for a picture copied, in place of text
        QString what;
    };

    void put(QMimeData* data, const QString& text, const QImage& image, const QString& what);
    bool holds(const Held& held) const;
    void clearHeld(Held& held, QDeadlineTimer deadline);
    bool clearedThroughTools(const Held& held, QDeadlineTimer deadline);
    bool clearedInPlace(const Held& held, QDeadlineTimer deadline);
    // Reads the place back: true when it no longer gives the secret.
    bool readBackGone(const Held& held, QDeadlineTimer deadline);
    void retryFailed();
    void onClipboardChanged(QClipboard::Mode mode);
    void markSelection();
    void forget(Held& held);

    std::unique_ptr<ClipboardTools> m_ownTools;
    ClipboardTools* m_tools = nullptr;
    std::chrono::milliseconds m_delay = kClipboardClearDelay;
    QTimer m_timer;
    Held m_clipboard {QClipboard::Clipboard};
    Held m_selection {QClipboard::Selection};
    QDateTime m_clearsAt;
    struct SecretBox
    {
        // Held as a QObject: a box being destroyed is no longer a QLineEdit, and must not be cast to one.
        QPointer<QObject> box;
        QString what;
    };
    QList<SecretBox> m_secretBoxes;
    bool m_lastReadStarted = false; // whether the last reading back could run wl-paste at all
    bool m_busy = false; // the guard itself changes the clipboard: what it announces is not someone else's
};
