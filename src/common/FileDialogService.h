#pragma once

#include <QString>

class QSettings;

// How commands ask for a file; tests answer through a fake. An empty result means cancelled.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // A save dialog that asks before it overwrites an existing file. filter as Qt writes it: "Export
    // (*.exp)". folder is where the dialog opens.
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
};

// The real dialogs, over the active window.
class QtFileDialogService : public FileDialogService
{
public:
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
};

// Where the export and import dialogs open: the folder of the last export or import, kept as LastFolder
// in the settings store's "Settings" section (settings as Session::settings() gives them, in no group),
// or the home folder when none is kept or it is gone.
QString LastFolder(const QSettings& settings);
// Keeps the folder of filePath as the one the dialogs open next.
void RememberFolder(QSettings& settings, const QString& filePath);
