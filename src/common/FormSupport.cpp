/*
 * Small helpers the forms share: converting between twips and pixels at the screen's logical
 * resolution, giving focus by object name, making labels accessible, sending Enter and Escape to
 * buttons, laying out a form with one box, and showing a busy cursor for a scope.
 */
#include "common/FormSupport.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace {

double logicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    // With neither a widget screen nor a primary screen, 96 dpi is assumed, so 1440 twips make 96
    // pixels.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace

int TwipsToPixels(double twips, const QWidget* widget)
{
    // 5400 twips give 360 pixels at 96 dpi and 540 pixels at 144 dpi.
    return qRound(twips * logicalDpi(widget) / 1440.0);
}

double PixelsToTwips(int pixels, const QWidget* widget)
{
    return pixels * 1440.0 / logicalDpi(widget);
}

void focusControl(QWidget* form, const QString& objectName)
{
    if (objectName.isEmpty())
        return;
    // A name that matches no child does nothing.
    if (auto* control = form->findChild<QWidget*>(objectName))
        control->setFocus(Qt::OtherFocusReason);
}

void labelFor(QLabel* label, QWidget* box)
{
    label->setBuddy(box);
    QString name = label->text();
    // Each "&" not followed by another "&" is removed: "&User Id:" becomes "User Id:", and "A &&
    // B" becomes "A & B".
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    box->setAccessibleName(name.trimmed());
}

bool pressFormButton(QKeyEvent* event, QPushButton* defaultButton, QPushButton* escapeButton)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (defaultButton && defaultButton->isEnabled()
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            defaultButton->click();
            return true;
        }
        break;
    case Qt::Key_Escape:
        if (escapeButton && escapeButton->isEnabled()) {
            escapeButton->click();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void layOutOneBoxForm(QWidget* form, QLabel* label, QLineEdit* box, QPushButton* ok, QPushButton* other)
{
    // Enter presses the button that has the keyboard, and OK from the box.
    ok->setAutoDefault(true);
    other->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(other);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(form);
    layout->addWidget(label, 0, 0);
    layout->addWidget(box, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // The height comes from sizeHint after the layout is set, so the row and the buttons fit.
    form->resize(TwipsToPixels(5400, form), form->sizeHint().height());
}

BusyCursor::BusyCursor()
{
    // Override cursors stack, and the destructor's restore removes the one set here.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
