#pragma once

#include "common/FileDialogService.h"

#include <QString>

// A file dialog for tests: every dialog answers with the same path, as if the user had chosen it.
class FixedFileDialog : public FileDialogService
{
public:
    explicit FixedFileDialog(QString path)
        : m_path(std::move(path))
    { }
    QString saveFileName(const QString&, const QString&, const QString&) override { return m_path; }
    QString openFileName(const QString&, const QString&, const QString&) override { return m_path; }

private:
    QString m_path;
};
