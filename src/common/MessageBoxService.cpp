/*
 * Maps the platform-neutral Message and Question onto modal QMessageBox dialogs over the active
 * window. The two helpers translate the icon and supply the application title when none is given,
 * and ask() turns the button pressed back into an Answer.
 */
#include "common/MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    // MessageIcon::None, and any value the switch does not list, gives a box without an icon.
    return QMessageBox::NoIcon;
}

QString boxTitle(const QString& title)
{
    return title.isEmpty() ? QString::fromLatin1(kApplicationTitle) : title;
}

} // namespace

void MessageBoxService::inform(const Message& message)
{
    QMessageBox box(boxIcon(message.icon), boxTitle(message.title), message.text, QMessageBox::Ok,
        QApplication::activeWindow());
    // Plain text, so that text holding "<" is shown as typed and not read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Answer MessageBoxService::ask(const Question& question)
{
    const bool yesNo = question.buttons == Buttons::YesNo;
    QMessageBox box(boxIcon(question.icon), boxTitle(question.title), question.text,
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel,
        QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const auto toButton = [](Answer a) {
        switch (a) {
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        }
        return QMessageBox::NoButton;
    };
    box.setDefaultButton(toButton(question.defaultAnswer));
    // Escape answers No or Cancel, the refusing choice of each pair.
    box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // No, and any other result of exec(), counts as the refusing answer of the pair shown.
        return yesNo ? Answer::No : Answer::Cancel;
    }
}
