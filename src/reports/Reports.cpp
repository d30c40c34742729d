/*
 * Holds the entry points that open reports from the main window. Each disables the main window,
 * builds the report form and wires releaseMainWindow to enable it again, then opens the form
 * through SecondaryForms. The expiry and update reports share openReport and differ only in their
 * configuration.
 */
#include "reports/Reports.h"

#include "common/SecondaryForms.h"
#include "reports/ReportForms.h"
#include "reports/frmPasswordHealth.h"

namespace {

QWidget* openReport(const ReportConfig& config, Session& session, MessageService& messages,
    PrinterProvider& printers, SecondaryForms& forms, ClipboardGuard* clipboard)
{
    // The main window stays disabled until a connected releaseMainWindow fires.
    QWidget* mainWindow = forms.owner();
    mainWindow->setEnabled(false);
    auto* form = new ReportParameterForm(config, session, messages, printers, forms, clipboard);
    const auto release = [mainWindow] { mainWindow->setEnabled(true); };
    // mainWindow is the connection's context, so the connection is dropped if the main window is
    // deleted.
    QObject::connect(form, &ReportWindow::releaseMainWindow, mainWindow, release);
    // Every result opened by Run also enables the main window again when it closes.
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

frmPasswordHealth* OpenPasswordHealthReport(
    Session& session, MessageService& messages, PrinterProvider& printers, SecondaryForms& forms)
{
    // Only one health report at a time: an open one is brought forward, and null tells the caller
    // that no new form was made.
    if (QWidget* open = forms.find(QStringLiteral("frmPasswordHealth"))) {
        SecondaryForms::bringToFront(open);
        return nullptr;
    }
    QWidget* mainWindow = forms.owner();
    mainWindow->setEnabled(false);
    auto* form = new frmPasswordHealth(session, messages, printers);
    // An account form opened from the report keeps the main window waiting until it closes as well.
    QObject::connect(form, &ReportWindow::releaseMainWindow, mainWindow, [mainWindow, form, &forms] {
        // The main window is enabled only when every open secondary form is this report. Worked
        // example: if an account form opened from the report is still open, the lambda returns and
        // the main window stays disabled.
        for (QWidget* open : forms.openForms()) {
            if (open != form)
                return;
        }
        mainWindow->setEnabled(true);
    });
    forms.open(form);
    return form;
}
