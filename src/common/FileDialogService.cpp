#include "common/FileDialogService.h"

#include <QApplication>
#include <QFileDialog>

QString QtFileDialogService::saveFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, QString(), filter);
}

QString QtFileDialogService::openFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}
