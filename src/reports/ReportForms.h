#pragma once

#include "reports/ReportConfig.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class MessageService;
class PrinterProvider;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class Session;
struct ReportHeader;

// A report window. It stays usable while the main window is disabled: Qt disables child windows
// with their parent, and the main window disables itself for every secondary form it opens.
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

protected:
    void changeEvent(QEvent* event) override;
};

class ReportResultForm;

// The parameter form (frmPasswordExpRep / frmAccountsUpdRep): the number of days, Run and Cancel.
// Closing it (Cancel or the window's close) emits releaseMainWindow() and closed(); an open result
// form stays open.
class ReportParameterForm : public ReportWindow
{
    Q_OBJECT
public:
    ReportParameterForm(const ReportConfig& config, Session& session, MessageService& messages,
        PrinterProvider& printers, QWidget* parent = nullptr);

    const ReportConfig& config() const { return m_config; }

signals:
    // A result form was opened by Run (not when Run only brought an open one to the front).
    void resultOpened(ReportResultForm* result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void run();
    ReportResultForm* openResult() const;

    const ReportConfig& m_config;
    Session& m_session;
    MessageService& m_messages;
    PrinterProvider& m_printers;
    QLineEdit* m_days = nullptr;
    QPointer<ReportResultForm> m_result; // for a form without a parent window
};

// The result form (frmPasswordExpRepResult / frmAccountsUpdRepResult): header, the listed accounts,
// Print and Close. Built once when opened. Closing it emits releaseMainWindow() and closed(), then
// closes the report's open parameter form, if any.
class ReportResultForm : public ReportWindow
{
    Q_OBJECT
public:
    ReportResultForm(const ReportConfig& config, MessageService& messages, PrinterProvider& printers,
        const ReportHeader& header, const QList<QStringList>& rows, QWidget* parent = nullptr);

    const ReportConfig& config() const { return m_config; }
    void setParameterForm(ReportParameterForm* form) { m_parameterForm = form; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sortBy(int column);
    void print();

    const ReportConfig& m_config;
    MessageService& m_messages;
    PrinterProvider& m_printers;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    Qt::SortOrder m_order = Qt::AscendingOrder; // one direction for the whole list, flipped by every click
    QPointer<ReportParameterForm> m_parameterForm; // for a form without a parent window
};
