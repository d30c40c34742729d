#pragma once

#include <QString>

// How commands ask for a file; tests answer through a fake. An empty result means cancelled.
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // A save dialog that asks before it overwrites an existing file. filter as Qt writes it: "Export
    // (*.exp)".
    virtual QString saveFileName(const QString& title, const QString& filter) = 0;
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
};

// The real dialogs, over the active window.
class QtFileDialogService : public FileDialogService
{
public:
    QString saveFileName(const QString& title, const QString& filter) override;
    QString openFileName(const QString& title, const QString& filter) override;
};
