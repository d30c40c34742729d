#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QMimeData;

// Tells clipboard histories not to keep a copy: the value "secret" under this type.
inline constexpr char kPasswordManagerHintType[] = "x-kde-passwordManagerHint";
inline constexpr char kPasswordManagerHintSecret[] = "secret";
inline constexpr std::chrono::milliseconds kClipboardClearDelay = std::chrono::seconds(20);

// Puts a secret on the system clipboard and takes it off again after a delay, unless something newer
// has replaced it meanwhile. One guard for the program: frmMain's Copy commands call copy(), its Print
// copyImage(), Lock and the end of the program call clearNow(), and statusChanged() feeds the status bar.
class ClipboardGuard : public QObject
{
    Q_OBJECT
public:
    explicit ClipboardGuard(QObject* parent = nullptr);
    ~ClipboardGuard() override; // clears a copy still held, without signals

    // The time a copy stays on the clipboard; 20 seconds unless a test shortens it.
    void setClearDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    std::chrono::milliseconds clearDelay() const { return m_delay; }

    // Puts text on the clipboard as plain text marked secret, and clears it after the delay. what names
    // the copy for the status text ("Password", "User Id").
    void copy(const QString& text, const QString& what);
    // The same for a picture (Print's picture of the window, which shows what the vault holds).
    void copyImage(const QImage& image, const QString& what);

    // Clears the clipboard now if it still holds our copy; afterwards there is no copy to clear.
    void clearNow();

    // True while the clipboard still holds the last copy and it has not been cleared. The same text put
    // back by a clipboard keeper counts as the copy; any other content is newer and is left alone.
    bool holdsCopy() const;
    QString what() const { return m_what; } // what the pending copy is, empty when none
    QDateTime clearsAt() const { return m_clearsAt; } // when the pending copy goes, invalid when none

    // "<what> copied; cleared in 20 s." and its companions.
    static QString copiedText(const QString& what, std::chrono::milliseconds delay);
    static QString clearedText();

signals:
    // A new text for the status bar: after a copy, and after the guard cleared the clipboard.
    void statusChanged(const QString& text);
    void copied(const QString& what, const QDateTime& clearsAt);
    void cleared(); // the guard emptied the clipboard
    void superseded(); // something else was put on the clipboard; it is left alone

private:
    void put(QMimeData* data, const QString& text, const QImage& image, const QString& what);
    void clearIfOurs();
    void onClipboardChanged();
    void forget();

    std::chrono::milliseconds m_delay = kClipboardClearDelay;
    QTimer m_timer;
    bool m_pending = false; // a copy waits to be cleared
    QPointer<QMimeData> m_data; // the clipboard deletes it when something else is copied
    QString m_text;
    QImage m_image; // for a picture copied, in place of m_text
    QString m_what;
    QDateTime m_clearsAt;
};
