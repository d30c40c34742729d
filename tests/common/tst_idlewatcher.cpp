/*
 * Checks IdleWatcher: after start() it emits idleTimeout once the set time passes without user
 * input, and input postpones it. A zero timeout never fires, it fires once per quiet spell, and
 * stop() halts the count. send() hands events to a widget that the watcher is never given, so the
 * watcher has to notice input anywhere in the application. LockMinutes reads Settings/LockMinutes
 * from an INI file and falls back to 10 on anything other than a whole number of zero or more.
 */
#include "common/IdleWatcher.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Input { KeyPress, MousePress, MouseMove, Wheel, KeyRelease, Enter };

// Sends one event of that kind to the widget through the application, as the windowing system does.
void send(QWidget& widget, Input input)
{
    const QPointF at(5, 5);
    std::unique_ptr<QEvent> event;
    switch (input) {
    case Input::KeyPress:
        event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        break;
    case Input::KeyRelease:
        event
            = std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        break;
    case Input::MousePress:
        event = std::make_unique<QMouseEvent>(
            QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        break;
    case Input::MouseMove:
        event = std::make_unique<QMouseEvent>(
            QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        break;
    case Input::Wheel:
        event = std::make_unique<QWheelEvent>(
            at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        break;
    case Input::Enter:
        event = std::make_unique<QEnterEvent>(at, at, at);
        break;
    }
    QCoreApplication::sendEvent(&widget, event.get());
}

} // namespace

Q_DECLARE_METATYPE(Input)

class tst_IdleWatcher : public QObject
{
    Q_OBJECT
private slots:
    void firesAfterTheTimeout();
    void inputPostponesIt_data();
    void inputPostponesIt();
    void zeroNeverFires();
    void firesOncePerQuietSpell();
    void stopEndsTheCount();
    void lockMinutesFromSettings_data();
    void lockMinutesFromSettings();
};

void tst_IdleWatcher::firesAfterTheTimeout()
{
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::idleTimeout);
    watcher.setTimeout(200ms);
    QElapsedTimer clock;
    clock.start();
    watcher.start();
    QVERIFY(idle.wait(5000));
    // The signal may not come before the timeout, counted from start().
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(idle.size(), 1);
}

void tst_IdleWatcher::inputPostponesIt_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("postpones");
    QTest::newRow("key press") << Input::KeyPress << true;
    QTest::newRow("mouse press") << Input::MousePress << true;
    QTest::newRow("mouse move") << Input::MouseMove << true;
    QTest::newRow("wheel") << Input::Wheel << true;
    // A key release follows a press; alone it is not someone at the keyboard. Neither is the pointer
    // entering a window that moved under it.
    QTest::newRow("key release alone") << Input::KeyRelease << false;
    QTest::newRow("window entered") << Input::Enter << false;
}

void tst_IdleWatcher::inputPostponesIt()
{
    QFETCH(Input, input);
    QFETCH(bool, postpones);
    QWidget widget;
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::idleTimeout);
    watcher.setTimeout(500ms);
    watcher.start();
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceInput;
    // Input every 100 ms for well over the timeout.
    while (clock.elapsed() < 1200 && idle.isEmpty()) {
        send(widget, input);
        sinceInput.start();
        QTest::qWait(100);
    }
    if (!postpones) {
        QCOMPARE(idle.size(), 1);
        QVERIFY(clock.elapsed() < 1200);
        return;
    }
    QVERIFY2(idle.isEmpty(), "fired while input kept coming");
    QVERIFY(idle.wait(5000));
    // After the last input the full timeout must pass again before the signal.
    QVERIFY(sinceInput.elapsed() >= 500);
}

void tst_IdleWatcher::zeroNeverFires()
{
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::idleTimeout);
    watcher.setTimeout(100ms);
    // Zero overrides the 100 ms set just before and reads back as a timeout of 0.
    watcher.setMinutes(0);
    QCOMPARE(watcher.timeout(), 0ms);
    watcher.start();
    QVERIFY(!idle.wait(500));
}

void tst_IdleWatcher::firesOncePerQuietSpell()
{
    QWidget widget;
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::idleTimeout);
    watcher.setTimeout(150ms);
    watcher.start();
    QVERIFY(idle.wait(5000));
    // A false wait means no second signal came while nothing happened.
    QVERIFY(!idle.wait(500)); // still quiet: no second signal
    QCOMPARE(idle.size(), 1);
    // Input starts a new quiet spell, which earns one more signal.
    send(widget, Input::KeyPress);
    QVERIFY(idle.wait(5000));
    QCOMPARE(idle.size(), 2);
}

void tst_IdleWatcher::stopEndsTheCount()
{
    QWidget widget;
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::idleTimeout);
    watcher.setTimeout(150ms);
    watcher.start();
    // A key press after stop() must not start the count again; only start() does.
    watcher.stop();
    send(widget, Input::KeyPress);
    QVERIFY(!idle.wait(500));
    watcher.start();
    QVERIFY(idle.wait(5000));
}

void tst_IdleWatcher::lockMinutesFromSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("minutes");
    const QString key = QStringLiteral("Settings/LockMinutes");
    QTest::newRow("missing: ten") << QString() << QVariant() << 10;
    QTest::newRow("one") << key << QVariant(QStringLiteral("1")) << 1;
    QTest::newRow("zero: never") << key << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("spaces around") << key << QVariant(QStringLiteral(" 5 ")) << 5;
    QTest::newRow("written as a number") << key << QVariant(30) << 30;
    QTest::newRow("not a number: ten") << key << QVariant(QStringLiteral("soon")) << 10;
    QTest::newRow("fraction: ten") << key << QVariant(QStringLiteral("1.5")) << 10;
    QTest::newRow("negative: ten, not never") << key << QVariant(QStringLiteral("-3")) << 10;
    // 35791 minutes is 2,147,460,000 ms, the most whole minutes below the largest int,
    // 2,147,483,647 ms.
    QTest::newRow("beyond a timer's reach is held at its longest")
        << key << QVariant(QStringLiteral("99999999")) << 35791;
    QTest::newRow("another section is not read") << QStringLiteral("Other/LockMinutes") << QVariant(2) << 10;
}

void tst_IdleWatcher::lockMinutesFromSettings()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, minutes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings writer(path, QSettings::IniFormat);
        // Written in every row, so the file has a Settings section even when the key itself is
        // missing.
        writer.setValue(QStringLiteral("Settings/MainLeft"), QStringLiteral("1000"));
        if (!key.isEmpty())
            writer.setValue(key, value);
    }
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(LockMinutes(settings), minutes);
}

QTEST_MAIN(tst_IdleWatcher)
#include "tst_idlewatcher.moc"
