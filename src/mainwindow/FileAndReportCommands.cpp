/*
 * Gathers the file, print and report commands of the main window. Each one hands the session, the
 * messages and the current file-dialog and printer services to a free function, and turns its
 * result into a signal where needed. The system services are owned here and stay in use until
 * setFileDialogs or setPrinters points elsewhere.
 */
#include "mainwindow/FileAndReportCommands.h"

#include "backup/BackupCommands.h"
#include "backup/CsvExport.h"
#include "backup/frmImportCsv.h"
#include "backup/frmImportPassword.h"
#include "common/FileDialogService.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/WorkerTask.h"
#include "reports/Reports.h"
#include "reports/frmPasswordHealth.h"

FileAndReportCommands::FileAndReportCommands(Session& session, MessageService& messages,
    SecondaryForms& forms, ClipboardGuard& clipboard, QWidget* window)
    : QObject(window)
    , m_session(session)
    , m_messages(messages)
    , m_forms(forms)
    , m_clipboard(clipboard)
    , m_window(window)
    , m_systemFiles(std::make_unique<QtFileDialogService>())
    , m_systemPrinters(std::make_unique<DefaultPrinter>())
    , m_files(m_systemFiles.get())
    , m_printers(m_systemPrinters.get())
{ }

// Defined here, where the owned service types are complete, so the header only needs to declare
// them.
FileAndReportCommands::~FileAndReportCommands() = default;

void FileAndReportCommands::printScreen()
{
    if (m_messages.ask(PrintScreenQuestion()) != Answer::Ok)
        return;
    m_messages.show(PrintWindowImage(m_window, *m_printers, m_clipboard).message);
}

void FileAndReportCommands::exportData()
{
    RunExport(m_session, m_messages, *m_files);
}

void FileAndReportCommands::importData()
{
    ImportPasswordDialog passwords;
    // Slow steps of the import are run through WorkerTask::waitFor with the window.
    const SlowStepRunner runSlow
        = [this](const std::function<void()>& step) { WorkerTask::waitFor(m_window, step); };
    if (RunImport(m_session, m_messages, *m_files, passwords, runSlow))
        emit restored();
}

void FileAndReportCommands::importCsv()
{
    if (frmImportCsv* form = OpenImportCsv(m_session, m_messages, *m_files, m_forms))
        connect(form, &frmImportCsv::imported, this, &FileAndReportCommands::csvImported);
}

void FileAndReportCommands::exportCsv()
{
    RunExportCsv(m_session, m_messages, *m_files);
}

void FileAndReportCommands::openPasswordExpiryReport()
{
    OpenPasswordExpiryReport(m_session, m_messages, *m_printers, m_forms, &m_clipboard);
}

void FileAndReportCommands::openAccountUpdatedReport()
{
    OpenAccountUpdateReport(m_session, m_messages, *m_printers, m_forms, &m_clipboard);
}

void FileAndReportCommands::openPasswordHealthReport()
{
    frmPasswordHealth* report = OpenPasswordHealthReport(m_session, m_messages, *m_printers, m_forms);
    if (!report)
        return;
    connect(report, &frmPasswordHealth::editAccountRequested, this,
        [this, report](const QString& category, const QString& name) {
            emit editAccountRequested(report, category, name);
        });
}
