#pragma once

#include "backup/CsvImport.h"

#include <QWidget>

#include <memory>

class FileDialogService;
class MessageService;
class SecondaryForms;
class Session;

// The preview of a CSV import: what the file holds, what will happen to each entry, and the expiry
// date the imported passwords get. OK imports, Cancel leaves the vault as it was.
class frmImportCsv : public QWidget
{
    Q_OBJECT
public:
    frmImportCsv(Session& session, MessageService& messages, ImportPlan plan, QWidget* parent = nullptr);
    ~frmImportCsv() override;

signals:
    void imported(); // the data files changed: rebuild the tree and list
    void closed(); // however the form closes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void importRows();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
    ImportPlan m_plan;
};

// File > Import CSV: asks for the file and plans it; a refused file is reported. Otherwise disables
// the owner of forms, opens the preview among them and returns it; the owner is enabled again when the
// preview closes. session, messages and forms must outlive the preview.
frmImportCsv* OpenImportCsv(
    Session& session, MessageService& messages, FileDialogService& files, SecondaryForms& forms);
