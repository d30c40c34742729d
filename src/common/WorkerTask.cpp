#include "common/WorkerTask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

namespace {

// What a person does to a window: held back while the work runs, as a modal dialog would hold it.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

WorkerTask::WorkerTask(QWidget* form)
    : QObject(form)
    , m_form(form)
{ }

WorkerTask::~WorkerTask()
{
    // Deleted with its form, which may be half gone already: only the work is waited for.
    m_form = nullptr;
    finish();
}

bool WorkerTask::startWork(std::function<void()> work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_done = std::move(done);
    m_busy.emplace();
    if (m_form) {
        m_focus = m_form->focusWidget();
        m_disabledForm = m_form->isEnabled();
        if (m_disabledForm)
            m_form->setEnabled(false);
    }
    QCoreApplication::instance()->installEventFilter(this);
    m_thread = QThread::create(std::move(work));
    m_thread->setParent(this);
    // Queued to this thread; deleting the thread object drops a call not yet made.
    connect(m_thread, &QThread::finished, m_thread, [this] { workEnded(); });
    m_thread->start();
    emit started();
    return true;
}

void WorkerTask::workEnded()
{
    QThread* thread = m_thread;
    if (!thread)
        return;
    thread->wait();
    m_thread = nullptr;
    thread->deleteLater();
    release();
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
    emit finished();
}

void WorkerTask::finish()
{
    QThread* thread = m_thread;
    if (!thread)
        return;
    thread->wait();
    m_thread = nullptr;
    delete thread;
    m_done = nullptr;
    release();
    emit finished();
}

void WorkerTask::release()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_form && m_disabledForm) {
        m_form->setEnabled(true);
        // Disabling took the keyboard away; it comes back where it was.
        if (m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    m_disabledForm = false;
    m_focus = nullptr;
    m_busy.reset();
}

void WorkerTask::waitFor(QWidget* window, const std::function<void()>& work)
{
    WorkerTask task(window);
    task.setParent(nullptr); // it ends with this call, whatever becomes of the window
    task.startWork(work, {});
    task.waitForEnd();
}

void WorkerTask::waitForEnd()
{
    if (!m_thread)
        return;
    QEventLoop loop;
    connect(this, &WorkerTask::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop also ends when the program is told to quit: the work still ends first.
    finish();
}

bool WorkerTask::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        // The close button waits like the form's other buttons. A lock or the end of the program calls
        // finishWorkIn() before it closes the form.
        if (watched != m_form)
            return false;
        event->ignore();
        return true;
    }
    return isUserInput(event->type());
}

void WorkerTask::finishWorkIn(QWidget* window)
{
    for (WorkerTask* task : window->findChildren<WorkerTask*>())
        task->finish();
}
