#pragma once

#include "reports/ReportForms.h"

#include <memory>

class HealthProgress;
class QLabel;
class QProgressBar;
class QTimer;
class QTreeWidgetItem;
struct HealthReport;
template<typename T>
class QFutureWatcher;

// The Password Health report: the signed-in user's accounts with a weak, empty, reused or expiring
// password, one row each, in a sortable list with Print and Close, like the other report windows.
//
// The check runs on the thread pool as soon as the window opens, with a progress bar and Cancel.
// Closing the window (Close, its close command, a lock) stops a running check and waits for it to end
// before the window goes. A double click (or Enter) on a row asks for that account to be edited.
class frmPasswordHealth : public ReportWindow
{
    Q_OBJECT
public:
    frmPasswordHealth(Session& session, MessageService& messages, PrinterProvider& printers);
    ~frmPasswordHealth() override;

    bool isChecking() const;

public slots:
    // Checks again from the files (after an account was changed); a running check is stopped first.
    void runCheck();
    // Stops a running check and waits for it to end; the list stays empty.
    void cancelCheck();

signals:
    void editAccountRequested(const QString& category, const QString& account);
    // A check ended: finished, cancelled or failed to read the file.
    void checkEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void stopCheck();
    void showProgress();
    void showReport(const HealthReport& report);
    void setChecking(bool checking);
    void sortBy(int column);
    void print();
    void activate(QTreeWidgetItem* item);

    Session& m_session;
    MessageService& m_messages;
    PrinterProvider& m_printers;
    QLineEdit* m_userId = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_date = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_recheck = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_progressTimer = nullptr;
    QFutureWatcher<HealthReport>* m_watcher = nullptr;
    std::shared_ptr<HealthProgress> m_progress;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};
