/*
 * Checks that ClipboardGuard marks each copy as secret, clears it after a delay and only while the
 * clipboard still holds its own copy, and reports how the clearing went through statusChanged,
 * cleared and superseded. On Wayland the guard runs wl-copy and wl-paste through an injected
 * ClipboardTools. FakeTools plays that desktop: a test sets its answers, whether the session is
 * Wayland and whether the window is active, then reads back the commands run and the timeouts
 * passed. Timers fire only inside QTest::qWait or a spy's wait, so every test that expects a
 * delayed clear waits well past the delay it set.
 */
#include "common/ClipboardGuard.h"
#include "common/ClipboardTools.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// Tests compare the clipboard text with this value to tell whether the guard's copy survived, and
// wl-paste answers built from its UTF-8 bytes make a read-back that still finds it.
const QString kSecret = QStringLiteral("Pw!7 secret");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

// Gives an empty string both when the clipboard is empty and when it holds only a picture, so
// tests that also care about pictures check hasImage() separately.
QString clipboardText()
{
    const QMimeData* data = clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// What happens on the clipboard between our copy and the end of the delay.
enum class Meanwhile { Nothing, OtherText, OtherImage, SameTextAgain, EmptiedByOther };

// FakeTools::run reads the first two flags as started and finished, so this is a program that ran
// to its end with the given exit code and outputs.
ToolRun ran(int exitCode, const QByteArray& output = {}, const QByteArray& errors = {})
{
    return ToolRun {true, true, exitCode, output, errors};
}
// A value-initialised ToolRun, the same one FakeTools::run returns for a program with no scripted
// answer.
const ToolRun kNotInstalled {};
// Started but never finished: FakeTools::run sleeps for the whole timeout before it returns this.
const ToolRun kHung {true, false, -1, {}, {}};
// A read-back that exits 1 with no output; the rows expect the guard to take this as an empty
// clipboard.
const ToolRun kEmpty = ran(1, {}, "No selection\n");

// Copied with copyImage() and, once encoded by png(), returned as wl-paste output to show that the
// picture is still there.
QImage redPicture()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The desktop as the guard sees it: a Wayland one or not, our window active or not, and scripted answers
// of wl-copy and wl-paste. A hung command takes the whole time it is given.
class FakeTools : public ClipboardTools
{
public:
    // False takes the guard off the command path; the X11 row then expects no command at all.
    bool isWayland = true;
    bool active = false;
    QHash<QString, ToolRun> answers; // by program
    QHash<QString, int> delays; // milliseconds a program takes before it answers
    // Each entry is joined with single spaces, so the expected lists can be written as plain
    // command lines.
    QStringList runs; // each run: the program and its arguments
    // Kept in the same order as runs, so index 1 is the timeout of the second command.
    QList<std::chrono::milliseconds> timeouts;

    bool wayland() const override { return isWayland; }
    bool windowActive() const override { return active; }
    // Records the call before sleeping, so even a hung command shows up in runs. Without an answer
    // the program gets kNotInstalled and no delay. The sleep blocks the calling thread, so the
    // test's clock runs on while the guard waits.
    ToolRun run(
        const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) override
    {
        runs << (QStringList {program} + arguments).join(u' ');
        timeouts << timeout;
        const ToolRun answer = answers.value(program);
        if (answer.started && !answer.finished)
            QThread::msleep(timeout.count());
        else
            QThread::msleep(delays.value(program));
        return answer;
    }
    // Sets active before the signal, so a slot that asks windowActive() from windowActivated
    // already sees true.
    void activate()
    {
        active = true;
        emit windowActivated();
    }
};

} // namespace

// Lets Meanwhile and ToolRun be data-table columns read back with QFETCH.
Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(ToolRun)

class tst_ClipboardGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copyIsMarkedSecret();
    void clearsAfterTheDelayOnlyItsOwnCopy_data();
    void clearsAfterTheDelayOnlyItsOwnCopy();
    void aNewCopyRestartsTheDelay();
    void clearNow_data();
    void clearNow();
    void destructionClears();
    void statusTexts_data();
    void statusTexts();
    void clearingOnWayland_data();
    void clearingOnWayland();
    void failedClearingIsRetriedWhenActive_data();
    void failedClearingIsRetriedWhenActive();
    void endOfProgramWaitsAtMostTwoSeconds();
};

void tst_ClipboardGuard::init()
{
    // A copy left over from the previous test would otherwise count as a newer copy by someone
    // else.
    clipboard()->clear();
}

void tst_ClipboardGuard::copyIsMarkedSecret()
{
    // Default delay of 20000 ms, so nothing is cleared while this test runs.
    ClipboardGuard guard;
    QCOMPARE(guard.clearDelay(), 20000ms);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    const QDateTime before = QDateTime::currentDateTime();
    guard.copy(kSecret, QStringLiteral("Password"));

    const QMimeData* data = clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("text/plain")));
    QCOMPARE(data->text(), kSecret);
    QVERIFY(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    QVERIFY(guard.holdsCopy());
    QCOMPARE(guard.what(), QStringLiteral("Password"));
    // clearsAt is fixed when the copy is made, so it must lie between 20 s after the moment before
    // copy() and 20 s after now.
    QVERIFY(guard.clearsAt() >= before.addSecs(20));
    QVERIFY(guard.clearsAt() <= QDateTime::currentDateTime().addSecs(20));
    // Exactly one status text, sent by the copy itself.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toString(), QStringLiteral("Password copied; cleared in 20 s."));
}

void tst_ClipboardGuard::clearsAfterTheDelayOnlyItsOwnCopy_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    // True when the clipboard still holds the guard's copy after the meanwhile step; it also
    // decides whether cleared or superseded fires.
    QTest::addColumn<bool>("clearedByGuard");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("imageAfter");
    QTest::newRow("untouched copy is cleared") << Meanwhile::Nothing << true << QString() << false;
    QTest::newRow("newer text by another program stays")
        << Meanwhile::OtherText << false << QStringLiteral("newer copy") << false;
    QTest::newRow("newer picture stays") << Meanwhile::OtherImage << false << QString() << true;
    // A clipboard keeper that took the text over without the mark still holds the secret.
    QTest::newRow("same secret copied again unmarked is cleared")
        << Meanwhile::SameTextAgain << true << QString() << false;
    QTest::newRow("emptied by another program") << Meanwhile::EmptiedByOther << false << QString() << false;
}

// The guard's bookkeeping is checked twice: right after the meanwhile step, and once the 150 ms
// delay is long past. In every row the guard ends up holding nothing, and exactly one of cleared
// and superseded fires.
void tst_ClipboardGuard::clearsAfterTheDelayOnlyItsOwnCopy()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, clearedByGuard);
    QFETCH(QString, textAfter);
    QFETCH(bool, imageAfter);

    ClipboardGuard guard;
    guard.setClearDelay(150ms);
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    QSignalSpy superseded(&guard, &ClipboardGuard::superseded);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    guard.copy(kSecret, QStringLiteral("User Id"));

    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::OtherText:
        clipboard()->setText(QStringLiteral("newer copy"));
        break;
    case Meanwhile::OtherImage: {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard()->setImage(image);
        break;
    }
    case Meanwhile::SameTextAgain:
        clipboard()->setText(kSecret);
        break;
    case Meanwhile::EmptiedByOther:
        clipboard()->clear();
        break;
    }
    // Already right after the change, not only when the timer runs out, so the guard notices when
    // the clipboard changes hands.
    QCOMPARE(guard.holdsCopy(), clearedByGuard);

    // More than twice the 150 ms delay, so the timer has surely fired.
    QTest::qWait(400);
    QCOMPARE(cleared.size(), clearedByGuard ? 1 : 0);
    QCOMPARE(superseded.size(), clearedByGuard ? 0 : 1);
    QCOMPARE(clipboardText(), textAfter);
    QCOMPARE(clipboard()->mimeData() && clipboard()->mimeData()->hasImage(), imageAfter);
    QVERIFY(!guard.holdsCopy());
    QVERIFY(guard.what().isEmpty());
    QVERIFY(!guard.clearsAt().isValid());
    if (clearedByGuard)
        QCOMPARE(status.last()[0].toString(), QStringLiteral("Clipboard cleared."));
}

// Worked timing: the first copy at 0 ms would clear at 300 ms, the second at 200 ms moves that to
// about 500 ms. At about 400 ms the secret must still be there, and a single cleared signal shows
// that the first copy's timer did not also fire.
void tst_ClipboardGuard::aNewCopyRestartsTheDelay()
{
    ClipboardGuard guard;
    guard.setClearDelay(300ms);
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    guard.copy(QStringLiteral("first"), QStringLiteral("User Id"));
    QTest::qWait(200);
    guard.copy(kSecret, QStringLiteral("Password"));
    QTest::qWait(200); // past the first copy's time, not the second's
    QCOMPARE(clipboardText(), kSecret);
    QCOMPARE(guard.what(), QStringLiteral("Password"));
    // Waits for the later deadline; the clear empties the clipboard.
    QVERIFY(cleared.wait(2000));
    QCOMPARE(clipboardText(), QString());
    QCOMPARE(cleared.size(), 1);
}

void tst_ClipboardGuard::clearNow_data()
{
    QTest::addColumn<bool>("newerCopy");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("own copy goes at once") << false << QString();
    QTest::newRow("newer copy stays") << true << QStringLiteral("newer copy");
}

void tst_ClipboardGuard::clearNow()
{
    QFETCH(bool, newerCopy);
    QFETCH(QString, textAfter);
    ClipboardGuard guard; // the default delay: only clearNow() can clear within the test
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    guard.copy(kSecret, QStringLiteral("Password"));
    if (newerCopy)
        clipboard()->setText(QStringLiteral("newer copy"));
    guard.clearNow();
    QCOMPARE(clipboardText(), textAfter);
    // A newer copy is not the guard's, so clearNow() leaves it and sends no cleared.
    QCOMPARE(cleared.size(), newerCopy ? 0 : 1);
    QVERIFY(!guard.holdsCopy());

    // Nothing is left to clear: a later copy by someone else is safe from a second call.
    clipboard()->setText(QStringLiteral("later"));
    guard.clearNow();
    QCOMPARE(clipboardText(), QStringLiteral("later"));
}

// The guard goes out of scope with its copy pending under the 20 s default, so only its destructor
// can have emptied the clipboard.
void tst_ClipboardGuard::destructionClears()
{
    {
        ClipboardGuard guard;
        guard.copy(kSecret, QStringLiteral("Password"));
    }
    QCOMPARE(clipboardText(), QString());
}

void tst_ClipboardGuard::statusTexts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("password, default delay") << "Password" << 20000 << "Password copied; cleared in 20 s.";
    QTest::newRow("one second") << "User Id" << 1000 << "User Id copied; cleared in 1 s.";
    QTest::newRow("part of a second counts whole") << "User Id" << 1500 << "User Id copied; cleared in 2 s.";
}

void tst_ClipboardGuard::statusTexts()
{
    QFETCH(QString, what);
    QFETCH(int, milliseconds);
    QFETCH(QString, text);
    // copiedText is called without a guard. As the third row shows, a part of a second counts as a
    // whole one: 1500 ms reads as 2 s.
    QCOMPARE(ClipboardGuard::copiedText(what, std::chrono::milliseconds(milliseconds)), text);
}

void tst_ClipboardGuard::clearingOnWayland_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("newerCopy");
    QTest::addColumn<ToolRun>("wlCopy");
    QTest::addColumn<ToolRun>("wlPaste");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<bool>("clearedInPlace"); // QClipboard::clear() was called
    QTest::addColumn<QString>("status"); // after the clearing; empty: none

    const QString cleared = QStringLiteral("Clipboard cleared.");
    const QString stillPassword
        = QStringLiteral("The clipboard could not be cleared; it still holds the password.");
    // Expected whenever clearing gets as far as the read-back: first wl-copy --clear, then
    // wl-paste --no-newline, so the pasted text can be compared with the secret unchanged.
    const QStringList clearAndRead {
        QStringLiteral("wl-copy --clear"), QStringLiteral("wl-paste --no-newline")};
    // Dropping our own data there is what lets the compositor put the password back.
    QTest::newRow("inactive: wl-copy, read back empty, our copy untouched")
        << true << false << false << false << ran(0) << kEmpty << clearAndRead << false << cleared;
    QTest::newRow("inactive: read back gives another text")
        << true << false << false << false << ran(0) << ran(0, "other") << clearAndRead << false << cleared;
    // When wl-copy is missing or fails in an inactive window, nothing checks the clipboard
    // afterwards and the secret is reported as still there.
    QTest::newRow("inactive: no wl-copy")
        << true << false << false << false << kNotInstalled << kEmpty
        << QStringList {QStringLiteral("wl-copy --clear")} << false << stillPassword;
    QTest::newRow("inactive: wl-copy fails")
        << true << false << false << false << ran(1, {}, "Failed to connect to a Wayland server") << kEmpty
        << QStringList {QStringLiteral("wl-copy --clear")} << false << stillPassword;
    QTest::newRow("inactive: read back still gives the secret")
        << true << false << false << false << ran(0) << ran(0, kSecret.toUtf8()) << clearAndRead << false
        << stillPassword;
    QTest::newRow("inactive: read back hangs")
        << true << false << false << false << ran(0) << kHung << clearAndRead << false << stillPassword;
    QTest::newRow("inactive: read back cannot connect")
        << true << false << false << false << ran(0) << ran(1, {}, "Failed to connect to a Wayland server")
        << clearAndRead << false << stillPassword;
    // The guard sees that the copy is no longer its own: no command, no status and no cleared
    // signal.
    QTest::newRow("inactive: a newer copy is never wiped")
        << true << false << false << true << ran(0) << kEmpty << QStringList() << false << QString();
    // Picture copies are read back as image/png; wl-paste failing because no such content is there
    // counts as cleared.
    QTest::newRow("inactive picture: cleared")
        << true << false << true << false << ran(0) << ran(1, {}, "No suitable type of content copied")
        << QStringList {QStringLiteral("wl-copy --clear"),
               QStringLiteral("wl-paste --no-newline --type image/png")}
        << false << cleared;
    // The status names what was copied, "Window picture", in lower case.
    QTest::newRow("inactive picture: read back gives the picture")
        << true << false << true << false << ran(0) << ran(0, png(redPicture()))
        << QStringList {QStringLiteral("wl-copy --clear"),
               QStringLiteral("wl-paste --no-newline --type image/png")}
        << false << QStringLiteral("The clipboard could not be cleared; it still holds the window picture.");
    // Even our active window's own clear is ignored when no input came since the copy.
    QTest::newRow("active: wl-copy all the same")
        << true << true << false << false << ran(0) << kEmpty << clearAndRead << false << cleared;
    // In an active window a failed or missing wl-copy falls back to QClipboard::clear(), and
    // wl-paste still checks the result.
    QTest::newRow("active without wl-copy: cleared in place, then read back")
        << true << true << false << false << kNotInstalled << kEmpty << clearAndRead << true << cleared;
    QTest::newRow("active, wl-copy fails: cleared in place")
        << true << true << false << false << ran(1) << kEmpty << clearAndRead << true << cleared;
    QTest::newRow("active: the compositor put it back")
        << true << true << false << false << kNotInstalled << ran(0, kSecret.toUtf8()) << clearAndRead << true
        << stillPassword;
    // With neither tool available, the empty clipboard that our window sees after clearing it in
    // place is taken as success.
    QTest::newRow("active without wl-clipboard: what our window sees counts")
        << true << true << false << false << kNotInstalled << kNotInstalled << clearAndRead << true
        << cleared;
    QTest::newRow("X11: cleared in place, no command") << false << false << false << false << kNotInstalled
                                                       << kNotInstalled << QStringList() << true << cleared;
}

// The delay is 100 ms and the wait 300 ms, so exactly one clearing attempt happens during the
// wait.
void tst_ClipboardGuard::clearingOnWayland()
{
    QFETCH(bool, wayland);
    QFETCH(bool, active);
    QFETCH(bool, picture);
    QFETCH(bool, newerCopy);
    QFETCH(ToolRun, wlCopy);
    QFETCH(ToolRun, wlPaste);
    QFETCH(QStringList, runs);
    QFETCH(bool, clearedInPlace);
    QFETCH(QString, status);

    FakeTools tools;
    tools.isWayland = wayland;
    tools.active = active;
    tools.answers = {{QStringLiteral("wl-copy"), wlCopy}, {QStringLiteral("wl-paste"), wlPaste}};
    ClipboardGuard guard(nullptr, &tools);
    guard.setClearDelay(100ms);
    if (picture)
        guard.copyImage(redPicture(), QStringLiteral("Window picture"));
    else
        guard.copy(kSecret, QStringLiteral("Password"));
    if (newerCopy)
        clipboard()->setText(QStringLiteral("newer copy"));
    // Spies made after the copy miss its "copied" status, so the last status is the clearing's
    // outcome, or none.
    QSignalSpy statusSpy(&guard, &ClipboardGuard::statusChanged);
    QSignalSpy clearedSpy(&guard, &ClipboardGuard::cleared);

    QTest::qWait(300);
    QCOMPARE(tools.runs, runs);
    // The guard's data stays on the clipboard unless it was cleared in place or replaced by a
    // newer copy; with only wl-copy in the fake, nothing else removes it.
    const bool stillOurs = !clearedInPlace && !newerCopy;
    QCOMPARE(clipboard()->mimeData() && clipboard()->mimeData()->hasImage(), picture && stillOurs);
    QCOMPARE(clipboardText(),
        newerCopy                   ? QStringLiteral("newer copy")
            : !picture && stillOurs ? kSecret
                                    : QString());
    QCOMPARE(statusSpy.isEmpty() ? QString() : statusSpy.last()[0].toString(), status);
    QCOMPARE(clearedSpy.size(), status == QLatin1String("Clipboard cleared.") ? 1 : 0);
    // Any status other than the cleared text reports a failure.
    const bool failed = !status.isEmpty() && status != QLatin1String("Clipboard cleared.");
    QCOMPARE(guard.clearingFailed(), failed);
    // A failed clearing is no promise of a time any more, but the copy is still held.
    QVERIFY(!guard.clearsAt().isValid());
    // what() stays set only while a failed clearing still holds the copy.
    QCOMPARE(guard.what().isEmpty(), !failed);
    // Every command, copy or read-back, is given 2000 ms.
    for (const std::chrono::milliseconds timeout : std::as_const(tools.timeouts))
        QCOMPARE(timeout, 2000ms);
}

void tst_ClipboardGuard::failedClearingIsRetriedWhenActive_data()
{
    QTest::addColumn<bool>("newerCopy");
    QTest::newRow("ours: cleared when active again") << false;
    QTest::newRow("newer copy meanwhile: left alone") << true;
}

// The default delay is used, so clearNow() makes the first attempt. It fails while the window is
// inactive and wl-copy is missing, and activating the window must then retry it. The second time
// the window is active, so the guard clears in place and reads back kEmpty.
void tst_ClipboardGuard::failedClearingIsRetriedWhenActive()
{
    QFETCH(bool, newerCopy);
    FakeTools tools;
    tools.answers = {{QStringLiteral("wl-copy"), kNotInstalled}, {QStringLiteral("wl-paste"), kEmpty}};
    ClipboardGuard guard(nullptr, &tools);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    guard.copy(kSecret, QStringLiteral("User Id"));
    guard.clearNow();
    QCOMPARE(status.last()[0].toString(),
        QStringLiteral("The clipboard could not be cleared; it still holds the user id."));
    QCOMPARE(clipboardText(), kSecret);
    QVERIFY(guard.holdsCopy());
    if (newerCopy)
        clipboard()->setText(QStringLiteral("newer copy"));

    // Drops the failed attempt's commands, so only those of the retry are compared.
    tools.runs.clear();
    tools.activate();
    // Polled, because the retry can run after the signal returns rather than inside it.
    QTRY_VERIFY(!guard.clearingFailed());
    QVERIFY(!guard.holdsCopy());
    QCOMPARE(clipboardText(), newerCopy ? QStringLiteral("newer copy") : QString());
    const QStringList clearAndRead {
        QStringLiteral("wl-copy --clear"), QStringLiteral("wl-paste --no-newline")};
    // A newer copy means the retry drops its claim without running any command.
    QCOMPARE(tools.runs, newerCopy ? QStringList() : clearAndRead);
    if (!newerCopy)
        QCOMPARE(status.last()[0].toString(), QStringLiteral("Clipboard cleared."));
}

// Worked budget: wl-copy takes 1500 ms and wl-paste hangs, so the read-back may only get what is
// left of 2 s, at most 500 ms. The whole destruction must stay under 2300 ms, which is 2 s plus
// slack. tools is declared first, so it outlives the guard that uses it.
void tst_ClipboardGuard::endOfProgramWaitsAtMostTwoSeconds()
{
    FakeTools tools;
    tools.answers = {{QStringLiteral("wl-copy"), ran(0)}, {QStringLiteral("wl-paste"), kHung}};
    tools.delays = {{QStringLiteral("wl-copy"), 1500}};
    QElapsedTimer elapsed;
    {
        ClipboardGuard guard(nullptr, &tools);
        guard.copy(kSecret, QStringLiteral("Password"));
        // Started after the copy, so only the destructor's clearing is timed.
        elapsed.start();
    }
    QVERIFY2(elapsed.elapsed() < 2300, QByteArray::number(elapsed.elapsed()));
    QCOMPARE(tools.runs.size(), 2);
    QVERIFY(tools.timeouts[1] <= 500ms);
}

QTEST_MAIN(tst_ClipboardGuard)
#include "tst_clipboardguard.moc"
