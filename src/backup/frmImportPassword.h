#pragma once

#include "backup/BackupPasswordService.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the master password a backup was made with. Modal; OK accepts, Cancel and Escape reject.
class frmImportPassword : public QDialog
{
    Q_OBJECT
public:
    explicit frmImportPassword(QWidget* parent = nullptr);

    QString password() const;

private:
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Asks through frmImportPassword, modal over the active window.
class ImportPasswordDialog : public BackupPasswordService
{
public:
    std::optional<QString> askBackupPassword() override;
};
