#pragma once

#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Twips (1/1440 inch) to pixels at the widget's screen's logical resolution, and back.
int TwipsToPixels(double twips, const QWidget* widget = nullptr);
double PixelsToTwips(int pixels, const QWidget* widget = nullptr);

// Gives the keyboard focus to the form's child of that object name (nothing when the name is empty).
void focusControl(QWidget* form, const QString& objectName);

// Makes the label announce and focus its box: buddy for the access key, and the caption without
// its "&" (and surrounding blanks) as the box's accessible name for screen readers.
void labelFor(QLabel* label, QWidget* box);

// Enter presses the default button (a focused button presses itself), Escape the escape button.
// The form calls this from its keyPressEvent with the keys its children left; true when handled.
bool pressFormButton(QKeyEvent* event, QPushButton* defaultButton, QPushButton* escapeButton = nullptr);

// The layout of a form with one named box: the label and the box on a row, the two buttons centred
// under them, each pressed by Enter while it has the keyboard; the form 5400 twips wide.
void layOutOneBoxForm(QWidget* form, QLabel* label, QLineEdit* box, QPushButton* ok, QPushButton* other);

// The busy cursor while it lives: a protected vault's key derivation takes about half a second.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
