// The clipboard guard on GNOME's compositor, as a person sees it: our window copies, another program's
// window takes the keyboard, and wl-paste reads what the clipboard then holds. Run by run-on-mutter.sh.

#include "common/ClipboardGuard.h"
#include "common/ClipboardTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kSecret = QStringLiteral("Wl-Pw!9 secret");

// What wl-paste gives; empty when the place is empty. Our window keeps serving its own copy meanwhile.
QByteArray paste(const QStringList& arguments = {})
{
    SystemClipboardTools tools;
    const ToolRun run
        = tools.run(QStringLiteral("wl-paste"), QStringList {QStringLiteral("--no-newline")} + arguments, 5s);
    return run.finished && run.exitCode == 0 ? run.output : QByteArray();
}

QByteArray types(const QStringList& arguments = {})
{
    return paste(QStringList {QStringLiteral("--list-types")} + arguments);
}

// A window of ours, shown and given the keyboard by the compositor.
std::unique_ptr<QWidget> activeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 200);
    window->show();
    // The platform has no activation of its own to wait for: the keyboard's arrival is what counts.
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::applicationState() != Qt::ApplicationActive || !window->isActiveWindow()) {
        if (waited.elapsed() > 10000)
            return nullptr;
        QTest::qWait(20);
    }
    return window;
}

} // namespace

class tst_WaylandClipboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void clearedAfterTheDelayWhileOurWindowHasTheKeyboard();
    void clearedAfterTheDelayWhileAnotherWindowHasTheKeyboard_data();
    void clearedAfterTheDelayWhileAnotherWindowHasTheKeyboard();
    void aNewerCopyIsLeftAlone();
    void selectedPasswordIsMarkedAndGoesWithItsBox();
    // Last: the application's event loop has ended, as at the end of the program.
    void clearedAtTheEndWhileAnotherWindowHasTheKeyboard();

private:
    // Another program's window takes the keyboard: a terminal that waits.
    void focusAnotherWindow();

    QProcess m_other;
};

void tst_WaylandClipboard::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void tst_WaylandClipboard::cleanup()
{
    if (m_other.state() != QProcess::NotRunning) {
        m_other.kill();
        m_other.waitForFinished(3000);
    }
    // The compositor takes a copy of ours only over an empty place: no serial of ours is newer.
    SystemClipboardTools tools;
    tools.run(QStringLiteral("wl-copy"), {QStringLiteral("--clear")}, 5s);
    tools.run(QStringLiteral("wl-copy"), {QStringLiteral("--primary"), QStringLiteral("--clear")}, 5s);
}

void tst_WaylandClipboard::focusAnotherWindow()
{
    m_other.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY2(m_other.waitForStarted(5000), "foot does not start");
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 10000);
}

void tst_WaylandClipboard::clearedAfterTheDelayWhileOurWindowHasTheKeyboard()
{
    const auto window = activeWindow();
    QVERIFY(window);
    ClipboardGuard guard;
    guard.setClearDelay(1s);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    guard.copy(kSecret, QStringLiteral("Password"));
    QCOMPARE(paste(), kSecret.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, 10000);
    QCOMPARE(status.last()[0].toString(), QStringLiteral("Clipboard cleared."));
    QTest::qWait(1000);
    QCOMPARE(paste(), QByteArray());
}

void tst_WaylandClipboard::clearedAfterTheDelayWhileAnotherWindowHasTheKeyboard_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("password") << false;
    QTest::newRow("Print's picture") << true;
}

void tst_WaylandClipboard::clearedAfterTheDelayWhileAnotherWindowHasTheKeyboard()
{
    QFETCH(bool, picture);
    const auto window = activeWindow();
    QVERIFY(window);
    ClipboardGuard guard;
    guard.setClearDelay(2s);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QStringList asPng {QStringLiteral("--type"), QStringLiteral("image/png")};
    if (picture) {
        guard.copyImage(image, QStringLiteral("Window picture"));
        // What the guard reads back to know the picture is still there.
        QCOMPARE(QImage::fromData(paste(asPng), "PNG").convertToFormat(image.format()), image);
    } else {
        guard.copy(kSecret, QStringLiteral("Password"));
        QCOMPARE(paste(), kSecret.toUtf8());
    }
    QVERIFY(types().contains("x-kde-passwordManagerHint"));

    focusAnotherWindow();
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, 10000);
    QCOMPARE(status.last()[0].toString(), QStringLiteral("Clipboard cleared."));
    QVERIFY(!guard.holdsCopy());
    // The compositor would put its own copy back a moment later, as plain text.
    QTest::qWait(1000);
    QCOMPARE(paste(), QByteArray());
    QCOMPARE(types(), QByteArray());
}

void tst_WaylandClipboard::clearedAtTheEndWhileAnotherWindowHasTheKeyboard()
{
    const auto window = activeWindow();
    QVERIFY(window);
    auto guard = std::make_unique<ClipboardGuard>();
    guard->copy(kSecret, QStringLiteral("Password"));
    QCOMPARE(paste(), kSecret.toUtf8());
    focusAnotherWindow();

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QElapsedTimer ending;
    ending.start();
    guard.reset();
    QVERIFY2(ending.elapsed() < 2500, QByteArray::number(ending.elapsed()));
    QTest::qWait(1000);
    QCOMPARE(paste(), QByteArray());
}

void tst_WaylandClipboard::aNewerCopyIsLeftAlone()
{
    const auto window = activeWindow();
    QVERIFY(window);
    ClipboardGuard guard;
    guard.setClearDelay(3s);
    QSignalSpy superseded(&guard, &ClipboardGuard::superseded);
    guard.copy(kSecret, QStringLiteral("Password"));
    focusAnotherWindow();
    SystemClipboardTools tools;
    QCOMPARE(tools.run(QStringLiteral("wl-copy"), {QStringLiteral("newer copy")}, 5s).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(superseded.size(), 1, 5000);
    QTest::qWait(3500);
    QCOMPARE(paste(), QByteArray("newer copy"));
}

void tst_WaylandClipboard::selectedPasswordIsMarkedAndGoesWithItsBox()
{
    const auto window = activeWindow();
    QVERIFY(window);
    ClipboardGuard guard;
    auto* box = new QLineEdit(kSecret, window.get());
    box->show();
    guard.guardSelection(box, QStringLiteral("Password"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(box->selectedText(), kSecret);
    QTRY_COMPARE_WITH_TIMEOUT(paste({QStringLiteral("--primary")}), kSecret.toUtf8(), 5000);
    QVERIFY(types({QStringLiteral("--primary")}).contains("x-kde-passwordManagerHint"));
    QVERIFY(guard.holdsSelection());

    focusAnotherWindow();
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    delete box;
    if (guard.holdsSelection()) {
        // A loaded compositor may turn the clearing away: the guard must then say so, and clear as soon
        // as our window has the keyboard again. Either way the password does not stay.
        QVERIFY(guard.clearingFailed());
        QCOMPARE(
            status.value(0).value(0).toString(), ClipboardGuard::notClearedText(QStringLiteral("Password")));
        m_other.kill();
        m_other.waitForFinished(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!guard.holdsSelection(), 15000);
    }
    QVERIFY(!guard.clearingFailed());
    QTest::qWait(1000);
    QCOMPARE(paste({QStringLiteral("--primary")}), QByteArray());
}

QTEST_MAIN(tst_WaylandClipboard)
#include "tst_waylandclipboard.moc"
