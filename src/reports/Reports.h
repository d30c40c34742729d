#pragma once

class ClipboardGuard;
class MessageService;
class PrinterProvider;
class QWidget;
class SecondaryForms;
class Session;
class frmPasswordHealth;

// Entry points of the two reports for the main window's Reports menu.
//
// Each disables the main window (the owner of forms), opens the report's parameter form as one of its
// secondary forms and returns it; the result form opens among the same forms. The main window is
// enabled again when the report lets go of it: Cancel on the parameter form or Close on the result
// form (or closing either window). A result form left open after Cancel keeps working; opening the
// same report again and pressing Run brings that result to the front instead of building a new one.
//
// session, messages, printers and forms must outlive the report's windows. With a clipboard guard, the
// picture that Print leaves on the clipboard is held by it, as a copied password is.
QWidget* OpenPasswordExpiryReport(Session& session, MessageService& messages, PrinterProvider& printers,
    SecondaryForms& forms, ClipboardGuard* clipboard = nullptr);
QWidget* OpenAccountUpdateReport(Session& session, MessageService& messages, PrinterProvider& printers,
    SecondaryForms& forms, ClipboardGuard* clipboard = nullptr);

// Opens the Password Health report (frmPasswordHealth) as one of the forms, the main window disabled
// until it closes (and any other form still open then has closed), and starts its check. When it is open
// already, it comes to the front instead and null is returned. The caller connects editAccountRequested.
frmPasswordHealth* OpenPasswordHealthReport(
    Session& session, MessageService& messages, PrinterProvider& printers, SecondaryForms& forms);
