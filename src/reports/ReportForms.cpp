/*
 * Holds the two report windows. The parameter form takes a number of days; its Run validates the
 * text, selects the rows and opens a result form. The result form shows three header texts and the
 * rows in a sortable list, and it can print a picture of itself. Both are top-level windows that
 * delete themselves on close and are found again by object name through SecondaryForms. Each emits
 * releaseMainWindow and then closed from closeEvent, and closing a result also closes the report's
 * open parameter form.
 */
#include "reports/ReportForms.h"

#include "common/FieldRules.h"
#include "common/FormSupport.h"
#include "common/Message.h"
#include "common/PrintWindowImage.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "reports/ReportOperations.h"
#include "reports/ReportWidgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

// The clipboard guard is kept in a QPointer, so a guard deleted later reads as null.
ReportParameterForm::ReportParameterForm(const ReportConfig& config, Session& session,
    MessageService& messages, PrinterProvider& printers, SecondaryForms& forms, ClipboardGuard* clipboard)
    : ReportWindow(nullptr, Qt::Window)
    , m_config(config)
    , m_session(session)
    , m_messages(messages)
    , m_printers(printers)
    , m_forms(forms)
    , m_clipboard(clipboard)
{
    setObjectName(config.parameterFormName);
    setWindowTitle(config.title);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label1 = new QLabel(config.daysLabel, this);
    label1->setObjectName(QStringLiteral("Label1"));
    makeBold(label1);
    m_days = new QLineEdit(this);
    // run passes the object name DayExpiryText to focusControl, and ValidateDaysText returns the
    // same name as its focus, so renaming the box breaks both.
    m_days->setObjectName(QStringLiteral("DayExpiryText"));
    // Five characters at most, so the largest number that gets through validation is 99999 days.
    m_days->setMaxLength(5);
    m_days->setFixedWidth(TwipsToPixels(900, this));
    labelFor(label1, m_days);
    auto* label2 = new QLabel(QStringLiteral("Days"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    makeBold(label2);
    auto* run = plainButton(QStringLiteral("cmdRun"), QStringLiteral("&Run"), this);
    auto* cancel = plainButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);

    auto* daysLine = new QHBoxLayout;
    daysLine->addStretch();
    daysLine->addWidget(label1);
    daysLine->addWidget(m_days);
    daysLine->addWidget(label2);
    daysLine->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addSpacing(TwipsToPixels(240, this));
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(daysLine);
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // Only the expiry report has a note; the update report's noteText is empty, so it gets no
    // Label3.
    if (!config.noteText.isEmpty()) {
        auto* note = new QLabel(config.noteText, this);
        note->setObjectName(QStringLiteral("Label3"));
        note->setAlignment(Qt::AlignCenter);
        layout->addWidget(note);
    }

    setTabOrder(m_days, run);
    setTabOrder(run, cancel);
    m_days->setFocus(Qt::OtherFocusReason);

    connect(run, &QPushButton::clicked, this, &ReportParameterForm::run);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // true fixes the parameter form's size; the result form passes false and stays resizable.
    sizeAndCentre(this, config.parameterSizeTwips, true);
}

// The order matters. The text is validated first, so a bad text is refused even while a result is
// open. Next an open result is looked for, and if found it is only brought forward, with no new
// read of the store.
void ReportParameterForm::run()
{
    const QString days = m_days->text();
    const Outcome valid = ValidateDaysText(m_config, days);
    if (!valid.succeeded()) {
        m_messages.show(valid.message);
        focusControl(this, valid.focus);
        return;
    }
    // An open result keeps what it showed when it opened.
    if (QWidget* open = m_forms.find(m_config.resultFormName)) {
        SecondaryForms::bringToFront(open);
        return;
    }
    // Reached only with a digits-only text, which SelectReportRows expects.
    const ReportRows rows = SelectReportRows(m_config, m_session, days);
    if (!rows.store.ok()) {
        m_messages.show(StoreFailure(QString::fromLatin1(kReportTitle), rows.store.error));
        // When the store fails, no result form opens and the focus goes back to the days box.
        focusControl(this, QStringLiteral("DayExpiryText"));
        return;
    }
    auto* result = new ReportResultForm(m_config, m_messages, m_printers, m_forms,
        ReportHeaderTexts(m_config, m_session, days), rows.rows, m_clipboard);
    // Emitted before open(), so a receiver can connect to the result's own signals before the form
    // is shown.
    emit resultOpened(result);
    m_forms.open(result);
}

// Only this form closes; an open result stays open, and WA_DeleteOnClose deletes the form after
// the event is accepted.
void ReportParameterForm::closeEvent(QCloseEvent* event)
{
    emit releaseMainWindow();
    event->accept();
    emit closed();
}

ReportResultForm::ReportResultForm(const ReportConfig& config, MessageService& messages,
    PrinterProvider& printers, SecondaryForms& forms, const ReportHeader& header,
    const QList<QStringList>& rows, ClipboardGuard* clipboard)
    : ReportWindow(nullptr, Qt::Window)
    , m_config(config)
    , m_messages(messages)
    , m_printers(printers)
    , m_forms(forms)
    , m_clipboard(clipboard)
{
    // Run in the parameter form looks up this name to find an open result instead of building a
    // second one.
    setObjectName(config.resultFormName);
    setWindowTitle(config.title);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* userId = headerField(QStringLiteral("UserIdText"), header.userId, Qt::AlignLeft, this);
    auto* caption = new QLabel(header.caption, this);
    caption->setObjectName(QStringLiteral("Label1"));
    caption->setAlignment(Qt::AlignCenter);
    makeBold(caption);
    auto* date = headerField(QStringLiteral("DateText"), header.date, Qt::AlignRight, this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList captions;
    for (const ReportColumn& column : config.columns)
        captions.append(column.caption);
    m_list->setHeaderLabels(captions);
    QHeaderView* listHeader = m_list->header();
    listHeader->setStretchLastSection(false);
    for (int i = 0; i < config.columns.size(); ++i)
        listHeader->resizeSection(i, TwipsToPixels(config.columns.at(i).widthTwips, this));
    // Rows stay in file order until the first header click.
    listHeader->setSectionsClickable(true);
    // The sort indicator stays hidden until sortBy shows it on the first header click.
    listHeader->setSortIndicatorShown(false);
    for (const QStringList& row : rows)
        new ReportItem(m_list, row);
    connect(listHeader, &QHeaderView::sectionClicked, this, &ReportResultForm::sortBy);

    m_print = plainButton(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    m_close = plainButton(QStringLiteral("cmdCancel"), QStringLiteral("&Close"), this);
    // Printing hides the buttons; they keep their room, so the list does not grow into it and the
    // paper shows the very rows that were on the screen.
    for (QPushButton* button : {m_print, m_close}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    connect(m_print, &QPushButton::clicked, this, &ReportResultForm::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the result as its Close button does; its list takes no other use of the key.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, m_close,
        &QPushButton::click);

    auto* headerLine = new QHBoxLayout;
    headerLine->addWidget(userId, 1);
    headerLine->addWidget(caption, 1);
    headerLine->addWidget(date, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    // Narrow margins leave the list as much of the window's width as its columns ask for.
    const int margin = TwipsToPixels(90, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(headerLine);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    setTabOrder(m_list, m_print);
    setTabOrder(m_print, m_close);
    m_list->setFocus(Qt::OtherFocusReason);
    // false: only the first size is set, so the user can resize the result form.
    sizeAndCentre(this, config.resultSizeTwips, false);
}

// One direction is shared by every column and flips on every click, starting from ascending, so
// the first click sorts descending. Worked example: clicking Category and then Account Name sorts
// Category descending, then Account Name ascending.
void ReportResultForm::sortBy(int column)
{
    m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_list->header()->setSortIndicatorShown(true);
    m_list->sortItems(column, m_order);
}

void ReportResultForm::print()
{
    // The paper shows the report without its buttons.
    m_print->hide();
    m_close->hide();
    // With a clipboard guard the overload that takes it is used; without one the other overload is
    // used.
    const Outcome outcome
        = m_clipboard ? PrintWindowImage(this, m_printers, *m_clipboard) : PrintWindowImage(this, m_printers);
    // The buttons come back whatever the outcome, and the outcome's message is passed to show()
    // either way.
    m_print->show();
    m_close->show();
    m_messages.show(outcome.message);
}

// Signals first, then the parameter form is closed; closing it runs that form's own closeEvent and
// emits its signals as well.
void ReportResultForm::closeEvent(QCloseEvent* event)
{
    emit releaseMainWindow();
    event->accept();
    emit closed();
    // The parameter form open now, which need not be the one that ran this result.
    if (QWidget* parameters = m_forms.find(m_config.parameterFormName))
        parameters->close();
}
