#include "common/FormSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace {

double logicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace

int TwipsToPixels(double twips, const QWidget* widget)
{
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
    if (auto* control = form->findChild<QWidget*>(objectName))
        control->setFocus(Qt::OtherFocusReason);
}

void labelFor(QLabel* label, QWidget* box)
{
    label->setBuddy(box);
    QString name = label->text();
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
