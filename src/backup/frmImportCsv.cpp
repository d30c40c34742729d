/*
 * Shows an import plan before anything is written, and applies it on OK. OpenImportCsv gets the
 * plan from ChooseCsvImport, disables the owner of the forms and opens the preview; the preview's
 * closed signal enables the owner again. PreviewModel lists the rows read-only, by reference to
 * the form's own copy of the plan, beside counts per fate and a date picker seeded with
 * DefaultImportExpiry. importRows passes that date to ApplyCsvImport, reports the outcome, emits
 * imported whenever files changed, and closes the form only on success.
 */
#include "backup/frmImportCsv.h"

#include "common/FormSupport.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "editing/DatePicker.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

namespace {

// The plan's rows as the preview lists them; never the password.
class PreviewModel : public QAbstractTableModel
{
public:
    // Holds a reference, not a copy: the form's plan must stay unchanged while the view shows it,
    // and the form only reads it after construction.
    PreviewModel(const ImportPlan& plan, QObject* parent)
        : QAbstractTableModel(parent)
        , m_plan(plan)
    { }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the root has children, one row per planned entry.
        return parent.isValid() ? 0 : int(m_plan.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The tooltip gives the same text as the cell, so a cut-off value can be read in full on
        // hover.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const ImportRow& row = m_plan.rows[index.row()];
        switch (index.column()) {
        case 0:
            return row.entry.category;
        case 1:
            return row.entry.name;
        case 2:
            return row.entry.userId;
        // Column 3 shows the action text from FateText.
        default:
            return FateText(row);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const titles[] = {"Category", "Account Name", "User Id", "Action"};
        // Titles are translated when shown; a section outside 0 to 3 gets nothing.
        return section >= 0 && section < 4 ? tr(titles[section]) : QVariant();
    }

private:
    const ImportPlan& m_plan;
};

// The accessible name repeats the text so screen readers announce it, and the text can be selected
// for copying.
QLabel* namedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

struct frmImportCsv::Ui
{
    QLabel* FileText;
    QLabel* ProgramText;
    QTreeView* EntriesList;
    QLabel* CountsText;
    QLabel* Expiry;
    DatePicker* ExpiryDate;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

// Qt::Window makes the form a window of its own even when it is given a parent.
frmImportCsv::frmImportCsv(Session& session, MessageService& messages, ImportPlan plan, QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
    , m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("frmImportCsv"));
    setWindowTitle(tr("Import CSV"));

    ui->FileText = namedLabel(tr("File: %1").arg(QDir::toNativeSeparators(m_plan.path)), "FileText", this);
    ui->ProgramText
        = namedLabel(tr("Exported by: %1").arg(LayoutProgram(m_plan.layout)), "ProgramText", this);

    ui->EntriesList = new QTreeView(this);
    ui->EntriesList->setObjectName(QStringLiteral("EntriesList"));
    ui->EntriesList->setAccessibleName(tr("Entries"));
    ui->EntriesList->setRootIsDecorated(false);
    ui->EntriesList->setUniformRowHeights(true); // keeps a list of 100,000 entries quick
    ui->EntriesList->setAllColumnsShowFocus(true);
    ui->EntriesList->setModel(new PreviewModel(m_plan, ui->EntriesList));
    const QFontMetrics metrics = fontMetrics();
    // Widths of 18, 24 and 20 'x' characters of the form's font follow the font size; the Action
    // column keeps the header's default.
    ui->EntriesList->header()->resizeSection(0, metrics.horizontalAdvance(QLatin1Char('x')) * 18);
    ui->EntriesList->header()->resizeSection(1, metrics.horizontalAdvance(QLatin1Char('x')) * 24);
    ui->EntriesList->header()->resizeSection(2, metrics.horizontalAdvance(QLatin1Char('x')) * 20);

    const int adds = m_plan.count(ImportFate::Add);
    ui->CountsText = namedLabel(tr("Add: %1    Skip, already in the category: %2    Skip, not a login: %3    "
                                   "Refused: %4")
                                    .arg(adds)
                                    .arg(m_plan.count(ImportFate::SkipExisting))
                                    .arg(m_plan.count(ImportFate::SkipNotLogin))
                                    .arg(m_plan.count(ImportFate::Refused)),
        "CountsText", this);

    ui->Expiry = new QLabel(tr("E&xpiry Date"), this);
    ui->Expiry->setObjectName(QStringLiteral("Expiry"));
    ui->ExpiryDate = new DatePicker(this);
    ui->ExpiryDate->setObjectName(QStringLiteral("ExpiryDate"));
    ui->ExpiryDate->setDate(DefaultImportExpiry(m_session));
    labelFor(ui->Expiry, ui->ExpiryDate);
    ui->ExpiryDate->setToolTip(tr("The expiry date every imported password gets"));

    ui->OkButton = new QPushButton(tr("&OK"), this);
    ui->OkButton->setObjectName(QStringLiteral("OkButton"));
    ui->CancelButton = new QPushButton(tr("&Cancel"), this);
    ui->CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ui->OkButton->setAutoDefault(true);
    ui->CancelButton->setAutoDefault(true);

    auto* expiry = new QHBoxLayout;
    expiry->addWidget(ui->Expiry);
    expiry->addWidget(ui->ExpiryDate);
    expiry->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ui->OkButton);
    buttons->addWidget(ui->CancelButton);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ui->FileText, 0, 0);
    layout->addWidget(ui->ProgramText, 1, 0);
    layout->addWidget(ui->EntriesList, 2, 0);
    layout->addWidget(ui->CountsText, 3, 0);
    layout->addLayout(expiry, 4, 0);
    layout->addLayout(buttons, 5, 0);
    layout->setRowStretch(2, 1);

    setTabOrder(ui->EntriesList, ui->ExpiryDate);
    setTabOrder(ui->ExpiryDate, ui->OkButton);
    setTabOrder(ui->OkButton, ui->CancelButton);

    connect(ui->OkButton, &QPushButton::clicked, this, &frmImportCsv::importRows);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QWidget::close);

    // The size is set before centring, because rect().center() depends on it.
    resize(TwipsToPixels(10800, this), TwipsToPixels(6480, this));
    // Centred on the parent's screen, or on the form's own when it has no parent; with no screen
    // it stays where it was placed.
    if (const QScreen* where = parent ? parent->screen() : screen())
        move(where->availableGeometry().center() - rect().center());
    ui->OkButton->setFocus(Qt::OtherFocusReason);
}

frmImportCsv::~frmImportCsv() = default;

void frmImportCsv::importRows()
{
    // The date is read when OK is pressed, so any change made in the picker counts.
    const Outcome outcome = ApplyCsvImport(m_session, m_plan, ui->ExpiryDate->date());
    m_messages.show(outcome.message);
    // A failure that still changed files emits imported too, so the views reload what was written.
    if (outcome.succeeded() || outcome.filesChanged)
        emit imported();
    if (!outcome.succeeded()) {
        // On failure the form stays open with focus on the control the outcome names, so the user
        // can correct it and try again.
        focusControl(this, outcome.focus);
        return;
    }
    close();
}

void frmImportCsv::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->OkButton, ui->CancelButton))
        QWidget::keyPressEvent(event);
}

void frmImportCsv::closeEvent(QCloseEvent* event)
{
    // Emitted after the base handling on every close, by button, key or window frame;
    // OpenImportCsv relies on it to enable the owner again.
    QWidget::closeEvent(event);
    emit closed();
}

frmImportCsv* OpenImportCsv(
    Session& session, MessageService& messages, FileDialogService& files, SecondaryForms& forms)
{
    std::optional<ImportPlan> plan = ChooseCsvImport(session, messages, files);
    if (!plan)
        return nullptr;
    QWidget* owner = forms.owner();
    // Disabled before the preview opens, so the main window cannot be used while it is on screen.
    owner->setEnabled(false);
    // No parent is given, so the preview opens as a top-level window.
    auto* form = new frmImportCsv(session, messages, std::move(*plan));
    // The owner is the connection's context, so the connection ends if the owner is destroyed
    // first.
    QObject::connect(form, &frmImportCsv::closed, owner, [owner] { owner->setEnabled(true); });
    forms.open(form);
    return form;
}
