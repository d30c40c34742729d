/*
 * Picks the window the user should be working in and raises it. The visible main window or sign-in
 * screen is the base, and a modal dialog, or the newest open secondary form of a disabled main
 * window, is preferred above it.
 */
#include "app/FrontWindow.h"

#include "app/AppController.h"
#include "common/SecondaryForms.h"
#include "mainwindow/frmMain.h"
#include "users/frmLogin1.h"

#include <QApplication>

namespace {

QWidget* baseWindow(const AppController& controller)
{
    // The main window is checked first, so when both it and the sign-in screen show, the main
    // window is the base.
    if (frmMain* main = controller.mainWindow(); main && main->isVisible())
        return main;
    if (frmLogin1* login = controller.signInScreen(); login && login->isVisible())
        return login;
    return nullptr;
}

} // namespace

QWidget* FrontWindow(const AppController& controller)
{
    QWidget* base = baseWindow(controller);
    if (!base)
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (frmMain* main = controller.mainWindow(); base == main && !main->isEnabled()) {
        const QList<QWidget*> open = main->secondaryForms().openForms();
        if (!open.isEmpty())
            return open.last();
    }
    return base;
}

void BringProgramToFront(const AppController& controller)
{
    QWidget* base = baseWindow(controller);
    if (!base)
        return;
    SecondaryForms::bringToFront(base);
    // The base is raised first so that the front window, raised after it, ends up on top of it.
    if (QWidget* front = FrontWindow(controller); front && front != base)
        SecondaryForms::bringToFront(front);
}
