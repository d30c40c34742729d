#include "common/SecondaryForms.h"

#include "common/WorkerTask.h"

#include <QAction>
#include <QScreen>
#include <QWidget>
#include <QWindow>

SecondaryForms::SecondaryForms(QWidget* owner)
    : m_owner(owner)
{ }

SecondaryForms::~SecondaryForms()
{
    closeAll();
}

void SecondaryForms::open(QWidget* form)
{
    // A dialog window: window systems (X11 among them) record the owner of dialogs only.
    const Qt::WindowFlags hints = form->windowFlags() & ~Qt::WindowType_Mask;
    if (form->parentWidget())
        form->setParent(nullptr);
    form->setWindowFlags(hints | Qt::Dialog);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_forms.removeAll(nullptr);
    m_forms.append(form);
    for (const QPointer<QAction>& action : std::as_const(m_sharedActions)) {
        if (action)
            form->addAction(action);
    }

    if (m_owner) {
        // Both native windows must exist for the window manager to learn who owns the form.
        QWidget* ownerWindow = m_owner->window();
        ownerWindow->winId();
        form->winId();
        if (QWindow* handle = form->windowHandle())
            handle->setTransientParent(ownerWindow->windowHandle());
        placeOver(form, ownerWindow);
    }
    form->show();
    bringToFront(form);
}

QWidget* SecondaryForms::find(const QString& objectName) const
{
    for (const QPointer<QWidget>& form : m_forms) {
        if (form && form->isVisible() && form->objectName() == objectName)
            return form;
    }
    return nullptr;
}

QList<QWidget*> SecondaryForms::openForms() const
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& form : m_forms) {
        if (form && form->isVisible())
            open.append(form);
    }
    return open;
}

bool SecondaryForms::closeAll()
{
    // A form may open or close others as it closes (a report result closes its parameter form).
    while (!m_forms.isEmpty()) {
        QPointer<QWidget> form = m_forms.takeLast();
        // A key derivation still running ends first: the form closes on what the files hold then.
        if (form)
            WorkerTask::finishWorkIn(form);
        if (form && form->isVisible() && !form->close()) {
            if (form)
                m_forms.append(form);
            return false;
        }
    }
    return true;
}

void SecondaryForms::addSharedAction(QAction* action)
{
    m_sharedActions.append(action);
}

void SecondaryForms::placeOver(QWidget* form, QWidget* owner)
{
    if (!owner || form->testAttribute(Qt::WA_Moved))
        return;
    QWidget* ownerWindow = owner->window();
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    QRect place = form->frameGeometry();
    place.moveCenter(ownerWindow->frameGeometry().center());
    if (const QScreen* screen = ownerWindow->screen()) {
        const QRect room = screen->availableGeometry();
        place.moveLeft(qBound(room.left(), place.left(), qMax(room.left(), room.right() - place.width())));
        place.moveTop(qBound(room.top(), place.top(), qMax(room.top(), room.bottom() - place.height())));
    }
    form->move(place.topLeft());
}

void SecondaryForms::bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
