/*
 * Builds the Password Health window and runs its check off the window thread. The constructor lays
 * out the header, the list, the progress line and the buttons, then calls runCheck. runCheck
 * copies the store, user id and date out of the session and runs CheckPasswordHealth through
 * QtConcurrent::run, watched by a QFutureWatcher, while a timer polls the shared HealthProgress
 * for the bar. When the future finishes, showReport fills the list and the summary and emits
 * checkEnded. cancelCheck, closeEvent and the destructor all go through stopCheck, and a non-null
 * m_watcher is what marks a running check.
 */
#include "reports/frmPasswordHealth.h"

#include "common/FieldRules.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/Session.h"
#include "reports/PasswordHealth.h"
#include "reports/ReportPrint.h"
#include "reports/ReportWidgets.h"
#include "store/DateText.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Sizes are in twips and are turned into pixels by TwipsToPixels and sizeAndCentre, so the layout
// follows the screen's resolution.
const QSize kSizeTwips(11070, 7590);
constexpr int kCategoryWidth = 2400;
constexpr int kNameWidth = 2800;
constexpr int kProblemsWidth = 5200;
// The worker is handed no widget, so the window learns of its progress only by polling the shared
// HealthProgress at this interval.
constexpr int kProgressEveryMs = 100;

QString number(int n)
{
    // A fixed US English locale keeps the separators the same on every system: 12345 becomes
    // "12,345".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

// "No problems found in 12 accounts.", "1 of 12 accounts has a problem.", "3 of 12 accounts have a problem.",
// "All 12 accounts have a problem."
QString summary(int listed, int accounts)
{
    const QString all
        = accounts == 1 ? QStringLiteral("1 account") : number(accounts) + QStringLiteral(" accounts");
    if (listed == 0)
        return QStringLiteral("No problems found in %1.").arg(all);
    // Checked before the listed == accounts case, so one account never reads "All 1 account have a
    // problem"; with none listed it gives "No problems found in 1 account." instead.
    if (accounts == 1)
        return QStringLiteral("The one account has a problem.");
    if (listed == accounts)
        return QStringLiteral("All %1 have a problem.").arg(all);
    return QStringLiteral("%1 of %2 %3 a problem.").arg(number(listed), all, listed == 1 ? "has" : "have");
}

} // namespace

frmPasswordHealth::frmPasswordHealth(Session& session, MessageService& messages, PrinterProvider& printers)
    : ReportWindow(nullptr, Qt::Window)
    , m_session(session)
    , m_messages(messages)
    , m_printers(printers)
{
    setObjectName(QStringLiteral("frmPasswordHealth"));
    setWindowTitle(tr("Password Health"));
    // The window deletes itself once closeEvent accepts, so a caller's pointer to it is dangling
    // after closed is emitted.
    setAttribute(Qt::WA_DeleteOnClose);

    // print reads these header texts back, so the printed page header matches what the window
    // shows.
    m_userId = headerField(
        QStringLiteral("UserIdText"), tr("User Id : ") + session.SignedInUser.id, Qt::AlignLeft, this);
    m_userId->setAccessibleName(tr("User Id"));
    m_caption = new QLabel(tr("Weak, Reused and Expiring Passwords"), this);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_caption->setAlignment(Qt::AlignCenter);
    makeBold(m_caption);
    m_date = headerField(
        QStringLiteral("DateText"), tr("Date : ") + DateToText(session.today()), Qt::AlignRight, this);
    m_date->setAccessibleName(tr("Date"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setAccessibleName(tr("Accounts with a password problem"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({tr("Category Name"), tr("Account Name"), tr("Problems")});
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(true);
    header->resizeSection(0, TwipsToPixels(kCategoryWidth, this));
    header->resizeSection(1, TwipsToPixels(kNameWidth, this));
    header->resizeSection(2, TwipsToPixels(kProblemsWidth, this));
    // Rows stay in file order until the first header click, as in the other reports.
    header->setSectionsClickable(true);
    // No indicator is shown until sortBy shows one; showReport hides it again when new rows
    // arrive.
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &frmPasswordHealth::sortBy);
    connect(m_list, &QTreeWidget::itemActivated, this, &frmPasswordHealth::activate);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAccessibleName(tr("Check status"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("CheckProgress"));
    m_bar->setAccessibleName(tr("Check progress"));
    // Shown only while a check runs (setChecking); its click reaches cancelCheck, which does
    // nothing when no check is running.
    m_stop = plainButton(QStringLiteral("cmdStop"), tr("C&ancel"), this);
    m_stop->setAccessibleName(tr("Cancel the check"));
    connect(m_stop, &QPushButton::clicked, this, &frmPasswordHealth::cancelCheck);

    m_recheck = plainButton(QStringLiteral("cmdRecheck"), tr("Check &Again"), this);
    m_print = plainButton(QStringLiteral("cmdPrint"), tr("&Print"), this);
    m_close = plainButton(QStringLiteral("cmdCancel"), tr("&Close"), this);
    m_recheck->setAccessibleName(tr("Check again"));
    m_print->setAccessibleName(tr("Print"));
    m_close->setAccessibleName(tr("Close"));
    // Check Again goes through runCheck, which first stops any running check and empties the list.
    connect(m_recheck, &QPushButton::clicked, this, &frmPasswordHealth::runCheck);
    connect(m_print, &QPushButton::clicked, this, &frmPasswordHealth::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the window as its Close button does (and so stops a running check).
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, m_close,
        &QPushButton::click);

    // The timer is started and stopped only by setChecking, so it ticks only during a check.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressEveryMs);
    connect(m_progressTimer, &QTimer::timeout, this, &frmPasswordHealth::showProgress);

    auto* headerLine = new QHBoxLayout;
    headerLine->addWidget(m_userId, 1);
    headerLine->addWidget(m_caption, 1);
    headerLine->addWidget(m_date, 1);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(m_status, 1);
    progressLine->addWidget(m_bar, 1);
    progressLine->addWidget(m_stop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_recheck);
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(90, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(headerLine);
    layout->addWidget(m_list, 1);
    layout->addLayout(progressLine);
    layout->addLayout(buttons);

    setTabOrder(m_list, m_stop);
    setTabOrder(m_stop, m_recheck);
    setTabOrder(m_recheck, m_print);
    setTabOrder(m_print, m_close);
    m_list->setFocus(Qt::OtherFocusReason);
    sizeAndCentre(this, kSizeTwips, false);

    // The check starts as the window is built; the caller needs no further call to begin it.
    runCheck();
}

// After a normal close, closeEvent has already stopped the check and m_watcher is null, so this
// stopCheck returns at once.
frmPasswordHealth::~frmPasswordHealth()
{
    // Deleted without being closed (the program ending): the check must not outlive what it reports to.
    stopCheck();
}

bool frmPasswordHealth::isChecking() const
{
    // m_watcher is set by runCheck and cleared by the finished handler or by stopCheck, so this is
    // true only between those.
    return m_watcher != nullptr;
}

void frmPasswordHealth::runCheck()
{
    // Stopping first drops the old watcher's finished connection, so an earlier worker cannot put
    // its rows into the list cleared below.
    stopCheck();
    m_list->clear();
    // Each run has its own progress object. The previous one, cancelled by stopCheck, lives on
    // only while a worker lambda still holds a copy.
    m_progress = std::make_shared<HealthProgress>();
    // The check gets copies: it must not read the session while the window thread changes it.
    const std::shared_ptr<HealthProgress> progress = m_progress;
    const DataStore store = m_session.store();
    const QString user = m_session.SignedInUser.id;
    const QDate today = m_session.today();
    m_watcher = new QFutureWatcher<HealthReport>(this);
    // The handler runs on the window thread. It takes the result, then uses deleteLater because it
    // runs inside the watcher's own signal. It nulls m_watcher before showReport, so isChecking is
    // already false there.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        const HealthReport report = m_watcher->result();
        m_watcher->deleteLater();
        m_watcher = nullptr;
        showReport(report);
    });
    // The status, the busy bar and the timer are set up before the future starts, so the first
    // timer tick finds them ready.
    setChecking(true);
    m_watcher->setFuture(QtConcurrent::run(
        [store, user, today, progress] { return CheckPasswordHealth(store, user, today, progress.get()); }));
}

void frmPasswordHealth::cancelCheck()
{
    if (!isChecking())
        return;
    // stopCheck disconnects the finished handler, so that handler's checkEnded never comes for a
    // cancelled check; it is emitted here instead.
    stopCheck();
    m_status->setText(tr("The check was cancelled."));
    emit checkEnded();
}

void frmPasswordHealth::stopCheck()
{
    if (!m_watcher)
        return;
    // Disconnecting first keeps the finished handler from running showReport for a check that is
    // being stopped. waitForFinished then blocks the window thread until the worker returns.
    m_watcher->disconnect(this);
    m_progress->cancel();
    m_watcher->waitForFinished();
    delete m_watcher;
    m_watcher = nullptr;
    setChecking(false);
}

void frmPasswordHealth::setChecking(bool checking)
{
    m_bar->setVisible(checking);
    m_stop->setVisible(checking);
    m_recheck->setEnabled(!checking);
    m_print->setEnabled(!checking);
    if (checking) {
        // A range of 0 to 0 shows a busy bar until showProgress learns a total from the worker.
        m_bar->setRange(0, 0);
        m_status->setText(tr("Reading the accounts..."));
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
    }
}

void frmPasswordHealth::showProgress()
{
    if (!m_progress)
        return;
    const int total = m_progress->total();
    // A total of zero or less means the worker has not counted the accounts yet. With a total of
    // 250 and 40 done, the bar reads 40/250 and the status "Rating 40 of 250 passwords...".
    if (total <= 0)
        return;
    m_bar->setRange(0, total);
    m_bar->setValue(m_progress->done());
    m_status->setText(tr("Rating %1 of %2 passwords...").arg(number(m_progress->done()), number(total)));
}

void frmPasswordHealth::showReport(const HealthReport& report)
{
    setChecking(false);
    if (!report.store.ok()) {
        m_status->setText(tr("The account file could not be read."));
        // setChecking(false) has just enabled Print; it is disabled again so an empty list cannot
        // be printed after a failed read.
        m_print->setEnabled(false);
        m_messages.show(StoreFailure(QString::fromLatin1(kReportTitle), report.store.error));
        emit checkEnded();
        return;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(report.rows.size());
    for (const HealthRow& row : report.rows)
        items.append(new ReportItem(QStringList {row.category, row.name, row.problems}));
    // New rows arrive in file order. m_order keeps its last value, so the next header click
    // continues the toggle from there.
    m_list->header()->setSortIndicatorShown(false);
    m_list->addTopLevelItems(items);
    // The summary compares the rows listed with every account the check rated, for example 3 rows
    // of 12 accounts.
    m_status->setText(summary(int(report.rows.size()), report.accounts));
    emit checkEnded();
}

void frmPasswordHealth::sortBy(int column)
{
    // The order flips before it is used, so the first click sorts descending. A click on another
    // column keeps toggling instead of starting ascending again.
    m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_list->header()->setSortIndicatorShown(true);
    m_list->sortItems(column, m_order);
}

void frmPasswordHealth::print()
{
    // Every row, in the order the list shows them, not only those in sight.
    PrintedTable table;
    table.headerLeft = m_userId->text();
    table.headerMiddle = m_caption->text();
    table.headerRight = m_date->text();
    const QTreeWidgetItem* captions = m_list->headerItem();
    for (int c = 0; c < m_list->columnCount(); ++c) {
        table.captions.append(captions->text(c));
        // The widths are the header's current pixel sizes, so a column the user widened prints
        // wider too.
        table.widths.append(m_list->header()->sectionSize(c));
    }
    table.rows.reserve(m_list->topLevelItemCount());
    for (int r = 0; r < m_list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = m_list->topLevelItem(r);
        QStringList row;
        for (int c = 0; c < m_list->columnCount(); ++c)
            row.append(item->text(c));
        table.rows.append(row);
    }
    const Outcome outcome = PrintTable(table, m_printers);
    m_messages.show(outcome.message);
}

void frmPasswordHealth::activate(QTreeWidgetItem* item)
{
    // The category and account come from columns 0 and 1 of the activated row itself, so sorting
    // does not affect them.
    if (item)
        emit editAccountRequested(item->text(0), item->text(1));
}

void frmPasswordHealth::closeEvent(QCloseEvent* event)
{
    // The worker has ended before the main window is released. closed is emitted last; the window
    // is then deleted by WA_DeleteOnClose.
    stopCheck();
    emit releaseMainWindow();
    event->accept();
    emit closed();
}
