#pragma once

#include "backup/CsvImport.h"

#include <QWidget>

#include <memory>

class MessageService;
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
