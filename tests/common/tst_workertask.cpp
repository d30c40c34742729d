/*
 * Tests WorkerTask, which runs one function off the GUI thread and gives its result to a second
 * function on the GUI thread. While the work runs, the window the task was made with takes no
 * input and the wait cursor shows. The first test holds the work on a semaphore that the GUI
 * thread's timer releases only after it sees a repaint while the task still runs. The second shows
 * that a close is refused during the work, and that finishWorkIn or deleting the form waits for
 * the work and drops its result. The third checks that waitFor keeps the event loop turning.
 */
#include "common/WorkerTask.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {

// A form with a box and a button, the keyboard in the box.
struct Form
{
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    QPushButton* ok = new QPushButton(QStringLiteral("Ok"), &window);

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(ok);
        window.show();
        box->setFocus();
    }
};

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Counts paint events on the filtered object and returns false, so the paints still happen.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

bool busyCursorShows()
{
    // No override cursor at all counts as not busy.
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

class tst_WorkerTask : public QObject
{
    Q_OBJECT
private slots:
    void formTakesNoInputWhileTheWorkRuns();
    void closeWaitsForTheWorkAndDropsItsResult_data();
    void closeWaitsForTheWorkAndDropsItsResult();
    void waitForKeepsTheEventsGoing();
};

// The work waits until the GUI thread has fired a timer and repainted the form: a frozen window would
// never let it go.
void tst_WorkerTask::formTakesNoInputWhileTheWorkRuns()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QPushButton other(QStringLiteral("Another window"));
    other.show();
    QSignalSpy clicks(form.ok, &QPushButton::clicked);
    QSignalSpy otherClicks(&other, &QPushButton::clicked);
    PaintCounter painted;
    form.window.installEventFilter(&painted);

    // The task is made with the form's window; the checks below show that window's children
    // disabled while it runs.
    auto* task = new WorkerTask(&form.window);
    QSemaphore go;
    std::atomic<bool> offGuiThread = false;
    int delivered = 0;
    bool enabledAtDelivery = false;
    QVERIFY(task->start<int>(
        [&] {
            offGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            // If the GUI never releases the semaphore, the work returns after 20 s anyway, and the
            // test fails on paintedWhileRunning instead of hanging.
            go.tryAcquire(1, 20000); // a form that froze would never let it go
            return 42;
        },
        [&](int& result) {
            delivered += result;
            // Recorded inside the result function, to show the form is enabled and the cursor
            // restored before the result is delivered.
            enabledAtDelivery = form.ok->isEnabled() && !busyCursorShows();
        }));
    QVERIFY(task->isRunning());
    QVERIFY(!form.ok->isEnabled());
    QVERIFY(!form.box->isEnabled());
    QVERIFY(busyCursorShows());
    // A second start while one runs returns false and its functions never run: delivered below
    // stays 42, not 1042.
    QVERIFY(!task->start<int>([] { return 1000; }, [&](int& result) { delivered += result; }));

    // Clicks and keys go nowhere, in this form or another window.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QTest::keyClicks(form.box, QStringLiteral("typed"));
    QTest::keyClick(&form.window, Qt::Key_Return);
    QTest::mouseClick(&other, Qt::LeftButton);

    bool paintedWhileRunning = false;
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        // The first tick asks for a repaint, and later ticks look for it. The paint count is reset
        // just before the timer starts, so only paints during the work count.
        if (++ticks == 1)
            form.window.update();
        else if (painted.paints > 0 && task->isRunning())
            paintedWhileRunning = true;
        // After 500 ticks (about 2.5 s at 5 ms) the work is released anyway, so a missing repaint
        // fails the test instead of stalling it.
        if (paintedWhileRunning || ticks > 500) {
            timer.stop();
            go.release();
        }
    });
    painted.paints = 0;
    timer.start(5);
    QSignalSpy finished(task, &WorkerTask::finished);
    QVERIFY(finished.wait(20000));

    QVERIFY(paintedWhileRunning);
    QVERIFY(offGuiThread);
    QCOMPARE(delivered, 42);
    QVERIFY(enabledAtDelivery);
    QVERIFY(!task->isRunning());
    QVERIFY(form.ok->isEnabled());
    // Focus goes back to the box that Form gave it to.
    QCOMPARE(form.window.focusWidget(), form.box);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(otherClicks.size(), 0);
    QCOMPARE(form.box->text(), QString());
    // Input counts again.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
}

void tst_WorkerTask::closeWaitsForTheWorkAndDropsItsResult_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("closed by the program (a lock)") << false;
    QTest::newRow("deleted (the end of the program)") << true;
}

void tst_WorkerTask::closeWaitsForTheWorkAndDropsItsResult()
{
    QFETCH(bool, deleted);
    auto form = std::make_unique<Form>();
    auto* task = new WorkerTask(&form->window);
    std::atomic<bool> ended = false;
    bool delivered = false;
    // The 300 ms sleep keeps the work running while the close is tried.
    task->start<bool>(
        [&] {
            QThread::msleep(300);
            ended = true;
            return true;
        },
        [&](bool&) { delivered = true; });

    // A close, as the window system's close button asks for it, waits like the form's own buttons.
    QVERIFY(!form->window.close());
    QVERIFY(form->window.isVisible());
    QVERIFY(task->isRunning());

    if (deleted) {
        // Deleting the form deletes its window and the task with it. ended being true right
        // afterwards shows that deletion waited for the work.
        form.reset();
    } else {
        // Blocks until the work of this window's task has ended; after that the close is accepted.
        WorkerTask::finishWorkIn(&form->window);
        QVERIFY(form->window.close());
    }
    QVERIFY(ended);
    QVERIFY(!QGuiApplication::overrideCursor());
    // Gives any queued delivery a chance to run, so delivered staying false shows the result was
    // dropped, not just late.
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
    if (!deleted) {
        QVERIFY(!task->isRunning());
        QVERIFY(form->ok->isEnabled());
    }
}

void tst_WorkerTask::waitForKeepsTheEventsGoing()
{
    QWidget window;
    window.show();
    int disabledTicks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { disabledTicks += !window.isEnabled(); });
    // A zero-interval timer fires on each pass of the event loop, so disabledTicks counts the
    // passes that ran inside waitFor while the window was disabled.
    timer.start(0);
    bool offGuiThread = false;
    // waitFor returns only once the function has ended, which is why offGuiThread can be read
    // right after it without a lock.
    WorkerTask::waitFor(&window, [&] {
        QThread::msleep(100);
        offGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    timer.stop();
    QVERIFY(offGuiThread);
    QVERIFY(disabledTicks > 0);
    QVERIFY(window.isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(tst_WorkerTask)
#include "tst_workertask.moc"
