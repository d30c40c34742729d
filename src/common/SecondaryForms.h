#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

// The forms a window opens beside itself (account entry, add category, the reports, the About box...).
//
// Each form is a dialog window of its own, without a parent widget, so that disabling the owner leaves
// the form usable. It is made transient for the owner (owned by it), so a window manager keeps it above
// the owner: a click on the disabled owner does not bury it. It is deleted when it closes, and
// closeAll() closes every form still open.
class SecondaryForms
{
public:
    explicit SecondaryForms(QWidget* owner);
    ~SecondaryForms(); // closes the forms still open
    SecondaryForms(const SecondaryForms&) = delete;
    SecondaryForms& operator=(const SecondaryForms&) = delete;

    QWidget* owner() const { return m_owner; }

    // Shows the form and brings it to the front. A form that has not placed itself opens over the
    // middle of the owner, kept on the owner's screen.
    void open(QWidget* form);

    // The open form of that object name, or null.
    QWidget* find(const QString& objectName) const;

    // The open forms, the oldest first.
    QList<QWidget*> openForms() const;

    // Closes every open form, the most recently opened first. A form may refuse (it asks whether to
    // discard its changes, and is told No): it and the forms opened before it stay open, and the answer
    // is false.
    bool closeAll();

    // Every form opened from here on also takes the action, so that its shortcut works while a form has
    // the keyboard: the owner is disabled then, and its own shortcuts are not heard.
    void addSharedAction(QAction* action);

    // Moves a window that has not placed itself over the middle of owner's window, kept on its screen.
    static void placeOver(QWidget* form, QWidget* owner);

    // Brings a window to the front and gives it the keyboard.
    static void bringToFront(QWidget* window);

private:
    QPointer<QWidget> m_owner;
    QList<QPointer<QWidget>> m_forms;
    QList<QPointer<QAction>> m_sharedActions;
};
