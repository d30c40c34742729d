#pragma once

#include "common/FormSupport.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class QWidget;

// How a command runs a slow step and waits for it: at once when empty (tests, callers without a
// window), or through WorkerTask::waitFor.
using SlowStepRunner = std::function<void(const std::function<void()>& step)>;

// Runs a form's slow step (a protected vault's key derivation: half a second, up to a few seconds) on a
// worker thread, so that the windows keep painting. Meanwhile the form is disabled and does not close,
// the busy cursor shows, and no window of the program takes keyboard or mouse input, as under a modal
// dialog: a second click starts nothing. The result comes back on the GUI thread.
//
// The work must not touch widgets, the Session or the message service: it gets copies of what it needs
// (the texts, a DataStore), and the form applies the result. The form does not close while the work
// runs. A lock or the end of the program waits for the work through finishWorkIn() (or by deleting the
// form) and then closes the form: no file is left half-written, and the result, dropped, runs nothing on
// a form that is going.
class WorkerTask : public QObject
{
    Q_OBJECT
public:
    explicit WorkerTask(QWidget* form); // a child of the form
    ~WorkerTask() override; // waits for the work

    bool isRunning() const { return m_thread != nullptr; }

    // Runs work on a worker thread, then done with its result on this one, after the form takes input
    // again. False, and nothing started, while earlier work still runs.
    template<typename Result>
    bool start(std::function<Result()> work, std::function<void(Result&)> done)
    {
        auto result = std::make_shared<std::optional<Result>>();
        return startWork([work = std::move(work), result] { result->emplace(work()); },
            [done = std::move(done), result] { done(**result); });
    }

    // Waits until the work has ended; its result is dropped. Nothing when none runs.
    void finish();
    // The same for the work of the window and of every form it holds.
    static void finishWorkIn(QWidget* window);

    // Runs work on a worker thread with window disabled, as above, and returns once it has ended, the
    // events going on meanwhile: for a command that asks questions along the way.
    static void waitFor(QWidget* window, const std::function<void()>& work);

signals:
    void started();
    // The work has ended and its result was handed over (or dropped).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startWork(std::function<void()> work, std::function<void()> done);
    void workEnded(); // on the GUI thread
    void release(); // the form takes input again
    void waitForEnd();

    QPointer<QWidget> m_form;
    QThread* m_thread = nullptr;
    std::function<void()> m_done;
    std::optional<BusyCursor> m_busy;
    QPointer<QWidget> m_focus; // had the keyboard when the work started
    bool m_disabledForm = false;
};
