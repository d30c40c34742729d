#pragma once

#include "common/ClipboardGuard.h"
#include "reports/ReportConfig.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class MessageService;
class PrinterProvider;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class SecondaryForms;
class Session;
struct ReportHeader;

// A report window, one of the main window's secondary forms.
class ReportWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    // The main window must take input again (connect to its setEnabled(true)).
    void releaseMainWindow();
    // However the window closed (its button or the window's own close command).
    void closed();
};

class ReportResultForm;

// The parameter form (frmPasswordExpRep / frmAccountsUpdRep): the number of days, Run and Cancel.
// Closing it (Cancel or the window's close) emits releaseMainWindow() and closed(); an open result
// form stays open.
class ReportParameterForm : public ReportWindow
{
    Q_OBJECT
public:
    // The result form opens among forms, where the report's open forms are found again.
    ReportParameterForm(const ReportConfig& config, Session& session, MessageService& messages,
        PrinterProvider& printers, SecondaryForms& forms, ClipboardGuard* clipboard = nullptr);

    const ReportConfig& config() const { return m_config; }

signals:
    // A result form was opened by Run (not when Run only brought an open one to the front).
    void resultOpened(ReportResultForm* result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void run();
    const ReportConfig& m_config;
    Session& m_session;
    MessageService& m_messages;
    PrinterProvider& m_printers;
    SecondaryForms& m_forms;
    QPointer<ClipboardGuard> m_clipboard;
    QLineEdit* m_days = nullptr;
};

// The result form (frmPasswordExpRepResult / frmAccountsUpdRepResult): header, the listed accounts,
// Print and Close. Built once when opened. Closing it emits releaseMainWindow() and closed(), then
// closes the report's open parameter form, if any.
class ReportResultForm : public ReportWindow
{
    Q_OBJECT
public:
    ReportResultForm(const ReportConfig& config, MessageService& messages, PrinterProvider& printers,
        SecondaryForms& forms, const ReportHeader& header, const QList<QStringList>& rows,
        ClipboardGuard* clipboard = nullptr);

    const ReportConfig& config() const { return m_config; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sortBy(int column);
    void print();

    const ReportConfig& m_config;
    MessageService& m_messages;
    PrinterProvider& m_printers;
    SecondaryForms& m_forms;
    QPointer<ClipboardGuard> m_clipboard; // holds the printed picture; none: the picture is left as it is
    QTreeWidget* m_list = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    Qt::SortOrder m_order = Qt::AscendingOrder; // one direction for the whole list, flipped by every click
};
