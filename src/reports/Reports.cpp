#include "reports/Reports.h"

#include "reports/ReportForms.h"

namespace {

QWidget* openReport(const ReportConfig& config, Session& session, MessageService& messages,
    PrinterProvider& printers, QWidget* mainWindow)
{
    mainWindow->setEnabled(false);
    auto* form = new ReportParameterForm(config, session, messages, printers, mainWindow);
    const auto release = [mainWindow] { mainWindow->setEnabled(true); };
    QObject::connect(form, &ReportWindow::releaseMainWindow, mainWindow, release);
    QObject::connect(form, &ReportParameterForm::resultOpened, mainWindow,
        [mainWindow, release](ReportResultForm* result) {
            QObject::connect(result, &ReportWindow::releaseMainWindow, mainWindow, release);
        });
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

} // namespace

QWidget* OpenPasswordExpiryReport(
    Session& session, MessageService& messages, PrinterProvider& printers, QWidget* mainWindow)
{
    return openReport(PasswordExpiryReport(), session, messages, printers, mainWindow);
}

QWidget* OpenAccountUpdateReport(
    Session& session, MessageService& messages, PrinterProvider& printers, QWidget* mainWindow)
{
    return openReport(AccountUpdateReport(), session, messages, printers, mainWindow);
}
