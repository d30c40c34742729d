#pragma once

class AppController;
class QWidget;

// The window a person works in: a modal dialog when one is open; else, while a form it opened keeps the
// main window disabled, the most recent such form; else the main window or the sign-in screen,
// whichever shows. Null when none shows.
QWidget* FrontWindow(const AppController& controller);

// Brings the program to the front, as far as the window system allows: the main window or the sign-in
// screen shown again when minimized and raised, then the front window raised and given the keyboard.
void BringProgramToFront(const AppController& controller);
