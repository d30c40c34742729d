#pragma once

class MessageService;
class PrinterProvider;
class QWidget;
class Session;

// Entry points of the two reports for the main window's Reports menu.
//
// Each disables mainWindow, opens the report's parameter form as a window of mainWindow (deleted when
// closed) and returns it. mainWindow is enabled again when the report lets go of it: Cancel on the
// parameter form or Close on the result form (or closing either window). A result form left open
// after Cancel keeps working; opening the same report again and pressing Run brings that result to
// the front instead of building a new one.
//
// session, messages and printers must outlive the report's windows.
QWidget* OpenPasswordExpiryReport(
    Session& session, MessageService& messages, PrinterProvider& printers, QWidget* mainWindow);
QWidget* OpenAccountUpdateReport(
    Session& session, MessageService& messages, PrinterProvider& printers, QWidget* mainWindow);
