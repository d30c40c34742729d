#include "reports/Reports.h"

#include "common/SecondaryForms.h"
#include "reports/ReportForms.h"

namespace {

QWidget* openReport(const ReportConfig& config, Session& session, MessageService& messages,
    PrinterProvider& printers, SecondaryForms& forms, ClipboardGuard* clipboard)
{
    QWidget* mainWindow = forms.owner();
    mainWindow->setEnabled(false);
    auto* form = new ReportParameterForm(config, session, messages, printers, forms, clipboard);
    const auto release = [mainWindow] { mainWindow->setEnabled(true); };
    QObject::connect(form, &ReportWindow::releaseMainWindow, mainWindow, release);
    QObject::connect(form, &ReportParameterForm::resultOpened, mainWindow,
        [mainWindow, release](ReportResultForm* result) {
            QObject::connect(result, &ReportWindow::releaseMainWindow, mainWindow, release);
        });
    forms.open(form);
    return form;
}

} // namespace

QWidget* OpenPasswordExpiryReport(Session& session, MessageService& messages, PrinterProvider& printers,
    SecondaryForms& forms, ClipboardGuard* clipboard)
{
    return openReport(PasswordExpiryReport(), session, messages, printers, forms, clipboard);
}

QWidget* OpenAccountUpdateReport(Session& session, MessageService& messages, PrinterProvider& printers,
    SecondaryForms& forms, ClipboardGuard* clipboard)
{
    return openReport(AccountUpdateReport(), session, messages, printers, forms, clipboard);
}
