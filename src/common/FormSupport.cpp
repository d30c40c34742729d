#include "common/FormSupport.h"

#include <QGuiApplication>
#include <QLabel>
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
