#pragma once

#include <QObject>

#include <memory>

class ClipboardGuard;
class FileDialogService;
class MessageService;
class PrinterProvider;
class SecondaryForms;
class Session;
class frmPasswordHealth;

// The main window's commands that write or read whole files or open the reports: Print, Backup/Export,
// Restore/Import, Import CSV, Export CSV, and the Reports menu. What they change in the data files is
// announced for the window to show.
class FileAndReportCommands : public QObject
{
    Q_OBJECT
public:
    FileAndReportCommands(Session& session, MessageService& messages, SecondaryForms& forms,
        ClipboardGuard& clipboard, QWidget* window);
    ~FileAndReportCommands() override;

    // The system's dialogs and default printer until a caller hands in its own, which must outlive this.
    void setFileDialogs(FileDialogService& files) { m_files = &files; }
    void setPrinters(PrinterProvider& printers) { m_printers = &printers; }

    void printScreen();
    void exportData();
    void importData();
    void importCsv();
    void exportCsv();
    void openPasswordExpiryReport();
    void openAccountUpdatedReport();
    void openPasswordHealthReport();

signals:
    void restored(); // the data files now hold what a backup held
    void csvImported();
    void editAccountRequested(frmPasswordHealth* report, const QString& category, const QString& name);

private:
    Session& m_session;
    MessageService& m_messages;
    SecondaryForms& m_forms;
    ClipboardGuard& m_clipboard;
    QWidget* m_window;
    std::unique_ptr<FileDialogService> m_systemFiles;
    std::unique_ptr<PrinterProvider> m_systemPrinters;
    FileDialogService* m_files;
    PrinterProvider* m_printers;
};
