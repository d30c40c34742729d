/*
 * Shows Qt's save and open dialogs over the active window, and keeps in the settings the folder
 * last used for an export or import, falling back to the home folder.
 */
#include "common/FileDialogService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kLastFolderKey = QStringLiteral("Settings/LastFolder");

} // namespace

QString QtFileDialogService::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the filter's, so the open dialog's filter finds the file again.
    const QRegularExpressionMatch suffix = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    if (suffix.hasMatch())
        dialog.setDefaultSuffix(suffix.captured(1));
    // Cancel, or an accept with no file chosen, returns an empty string, which callers read as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtFileDialogService::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
}

QString LastFolder(const QSettings& settings)
{
    const QString kept = settings.value(kLastFolderKey).toString();
    // A kept folder that was since deleted or renamed falls back to the home folder.
    if (!kept.isEmpty() && QFileInfo(kept).isDir())
        return kept;
    return QDir::homePath();
}

void RememberFolder(QSettings& settings, const QString& filePath)
{
    // Only the file's folder is kept: "/data/x.exp" keeps "/data".
    settings.setValue(kLastFolderKey, QFileInfo(filePath).absolutePath());
}
