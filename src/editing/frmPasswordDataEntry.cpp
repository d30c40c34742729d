/*
 * Builds the account entry window and fills it either for a new account (category choices and
 * today's dates) or with the stored account the session selected. On Ok it gathers the boxes into
 * an AccountEntry, refuses blank names and then non-dates, and passes the entry to AddAccount or
 * ChangeAccount. m_adding is fixed at construction and picks the load path, the save call and the
 * signal. m_saved is a snapshot of values() taken after a load, a save or Clear All; hasChanges
 * compares against it, closeEvent asks before discarding, and keepDraft/restoreDraft carry typed
 * values across a lock through the session.
 */
#include "editing/frmPasswordDataEntry.h"

#include "common/ClipboardGuard.h"
#include "common/FieldRules.h"
#include "common/FormSupport.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "editing/AccountOperations.h"
#include "editing/DatePicker.h"
#include "editing/PasswordGenerator.h"
#include "store/DateText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>

namespace {

// Creates a T parented to the form and gives it an object name. Focus targets are later found by
// these names (refuseNonDate hands back a picker's objectName as the focus).
template<typename T>
T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = named<QLabel>(parent, name);
    label->setText(text);
    return label;
}

// Names the picker in the refusal of a text that is not a date.
struct DateBox
{
    DatePicker* picker;
    const char* caption;
};

// Checks the pickers in the order given and refuses at the first invalid date, quoting its typed
// text and naming that picker for the focus. It returns nullopt when every picker holds a date.
// The caption is passed through tr when the refusal is made.
std::optional<Outcome> refuseNonDate(std::initializer_list<DateBox> boxes)
{
    for (const DateBox& box : boxes) {
        if (!box.picker->date().isValid())
            return Outcome::refused({QStringLiteral("Account"),
                                        QObject::tr("%1 \"%2\" is not a date. Please type the date as "
                                                    "month/day/year, for example 6/1/2026, or pick it "
                                                    "from the calendar.")
                                            .arg(QObject::tr(box.caption), box.picker->text())},
                box.picker->objectName());
    }
    return std::nullopt;
}

// The notes as typed: the raw text keeps non-breaking spaces, which plain text would turn into spaces.
QString notesText(const QPlainTextEdit* box)
{
    // Both Unicode separators become '\n', so the notes save and compare as plain lines.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// A date as the files would hold it; text that is not a date, as typed.
QString dateValue(const DatePicker* picker)
{
    // Keeping the typed text of a non-date means values() still sees edits to it; for example
    // "13/45" then "13/46" counts as a change.
    const QDate date = picker->date();
    return date.isValid() ? DateToText(date) : picker->text();
}

} // namespace

// Pointers only: the widgets belong to the form through Qt parenting, and setup must fill every
// pointer before anything reads them.
struct frmPasswordDataEntry::Ui
{
    QLineEdit* AccountNameText;
    QComboBox* CategoryList;
    QLineEdit* AccountNoText;
    QLineEdit* UserIdText;
    QLineEdit* PasswordText;
    QPushButton* GenerateButton;
    StrengthMeter* Strength;
    DatePicker* AddedOnDate;
    DatePicker* ExpiryDt;
    DatePicker* LastUpdatedDt;
    QLineEdit* URLText;
    QPlainTextEdit* NotesText;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* ClearAllButton;

    void setup(QWidget* form);
};

// Creates every widget, lays out the grid (captions in column 0, boxes in columns 1 to 3) with the
// note and buttons below, and then sets the tab order.
void frmPasswordDataEntry::Ui::setup(QWidget* form)
{
    AccountNameText = named<QLineEdit>(form, "AccountNameText");
    CategoryList = named<QComboBox>(form, "CategoryList");
    CategoryList->setEditable(true);
    CategoryList->setInsertPolicy(QComboBox::NoInsert); // a typed name is stored, not added to the list
    CategoryList->setCompleter(nullptr); // nor completed into a listed name
    AccountNoText = named<QLineEdit>(form, "AccountNoText");
    UserIdText = named<QLineEdit>(form, "UserIdText");
    PasswordText = named<QLineEdit>(form, "PasswordText"); // shown as typed, by design
    GenerateButton = named<QPushButton>(form, "GenerateButton");
    GenerateButton->setText(tr("&Generate"));
    GenerateButton->setAccessibleName(tr("Generate"));
    GenerateButton->setToolTip(
        tr("Fill the password with a new random one of %1 characters").arg(kPasswordDefaultLength));
    AddedOnDate = named<DatePicker>(form, "AddedOnDate");
    ExpiryDt = named<DatePicker>(form, "ExpiryDt");
    LastUpdatedDt = named<DatePicker>(form, "LastUpdatedDt");
    LastUpdatedDt->setDisplayOnly(true); // a save records its own day, whatever this shows
    URLText = named<QLineEdit>(form, "URLText");
    NotesText = named<QPlainTextEdit>(form, "NotesText");
    NotesText->setTabChangesFocus(true);
    // Five text lines tall at the box's own font.
    NotesText->setMinimumHeight(NotesText->fontMetrics().lineSpacing() * 5);

    OkButton = named<QPushButton>(form, "OkButton");
    OkButton->setText(tr("&Ok"));
    CancelButton = named<QPushButton>(form, "CancelButton");
    CancelButton->setText(tr("&Close"));
    ClearAllButton = named<QPushButton>(form, "ClearAllButton");
    ClearAllButton->setText(tr("C&learAll"));
    // Enter presses the button that has the keyboard, and OK from anywhere else but the notes.
    for (QPushButton* button : {GenerateButton, OkButton, CancelButton, ClearAllButton})
        button->setAutoDefault(true);

    // Only columns 1 and 3 stretch, so on row 6 the two date boxes share the width and the
    // captions keep their size.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The default span of 3 fills columns 1 to 3. Effective Date passes 1, so it stays as wide as
    // the Expiry box under it.
    const auto row = [&](int line, const char* labelName, const QString& text, QWidget* box, int span = 3) {
        QLabel* label = caption(form, labelName, text);
        labelFor(label, box);
        grid->addWidget(label, line, 0);
        grid->addWidget(box, line, 1, 1, span);
    };
    row(0, "AccountName", tr("Account"), AccountNameText);
    row(1, "Category", tr("Category"), CategoryList);
    row(2, "AccountNo", tr("Account No"), AccountNoText);
    row(3, "UserId", tr("User Id"), UserIdText);
    QLabel* password = caption(form, "Password", tr("Password"));
    labelFor(password, PasswordText);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(PasswordText, 1);
    passwordRow->addWidget(GenerateButton);
    auto* passwordColumn
        = new QVBoxLayout; // the strength meter under the box, the caption level with the box
    passwordColumn->addLayout(passwordRow);
    passwordColumn->addWidget(Strength = new StrengthMeter(form));
    // The caption is as tall as the box, so with AlignTop it sits level with the box and not
    // beside the meter below.
    password->setMinimumHeight(PasswordText->sizeHint().height());
    grid->addWidget(password, 4, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(passwordColumn, 4, 1, 1, 3);
    row(5, "AddedOn", tr("Effective Date"), AddedOnDate, 1);

    QLabel* expiry = caption(form, "ExpiryDate", tr("Expiry Date"));
    labelFor(expiry, ExpiryDt);
    QLabel* updated = caption(form, "Label1", tr("Last Updated"));
    labelFor(updated, LastUpdatedDt);
    grid->addWidget(expiry, 6, 0);
    grid->addWidget(ExpiryDt, 6, 1);
    grid->addWidget(updated, 6, 2, Qt::AlignRight);
    grid->addWidget(LastUpdatedDt, 6, 3);
    row(7, "URL", tr("URL"), URLText);
    row(8, "Notes", tr("Notes"), NotesText);
    // The Notes caption stays at the top of its row, and row 8 takes all the extra height.
    grid->itemAtPosition(8, 0)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(8, 1);

    QLabel* aes = caption(form, "Label2",
        tr("All Data including Password Stored with 128-bit Advanced Encryption Standard (AES)"));
    aes->setWordWrap(true);
    aes->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(ClearAllButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(form);
    layout->addLayout(grid, 1);
    layout->addWidget(aes);
    layout->addLayout(buttons);

    // Chained in pairs: 14 widgets give 13 setTabOrder calls, i = 1 to 13.
    QWidget* order[]
        = {AccountNameText, CategoryList, AccountNoText, UserIdText, PasswordText, GenerateButton,
            AddedOnDate, ExpiryDt, LastUpdatedDt, URLText, NotesText, OkButton, CancelButton, ClearAllButton};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// m_adding is read from the session once, here. The load, the snapshot and every save follow that
// mode.
frmPasswordDataEntry::frmPasswordDataEntry(
    Session& session, MessageService& messages, QWidget* parent, ClipboardGuard* clipboard)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
    , ui(std::make_unique<Ui>())
    , m_session(session)
    , m_messages(messages)
    , m_adding(IsAddMode(session))
{
    setObjectName(QStringLiteral("frmPasswordDataEntry"));
    setWindowTitle(tr("Password Account Entry"));
    ui->setup(this);
    connect(ui->OkButton, &QPushButton::clicked, this, &frmPasswordDataEntry::save);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->ClearAllButton, &QPushButton::clicked, this, &frmPasswordDataEntry::clearAll);
    // The meter follows every change of the password, including setText from a load, a draft or
    // Generate.
    connect(ui->PasswordText, &QLineEdit::textChanged, ui->Strength, &StrengthMeter::setPassword);
    connect(ui->GenerateButton, &QPushButton::clicked, this,
        [this] { ui->PasswordText->setText(GeneratePassword()); });
    // The password shows in the clear, so a mouse selection of it would otherwise outlive the form.
    if (clipboard)
        clipboard->guardSelection(ui->PasswordText, tr("Password"));

    // The width comes from 8400 twips and the height from the layout. Centring comes after the
    // resize, so rect() is already the final size.
    resize(TwipsToPixels(8400, this), sizeHint().height());
    if (const QScreen* where = parent ? parent->screen() : screen())
        move(where->availableGeometry().center() - rect().center());

    // Loading before the snapshot makes a freshly opened form count as unchanged.
    if (m_adding)
        loadForAdding();
    else
        loadForEditing();
    m_saved = values();
}

frmPasswordDataEntry::~frmPasswordDataEntry() = default;

// All three dates start as today. A failed read is reported after the boxes are filled with
// whatever the choice holds.
void frmPasswordDataEntry::loadForAdding()
{
    const CategoryChoice choice = LoadCategoryChoice(m_session);
    ui->CategoryList->addItems(choice.names);
    ui->CategoryList->setEditText(choice.text);
    const QDate today = m_session.today();
    ui->AddedOnDate->setDate(today);
    ui->ExpiryDt->setDate(today);
    ui->LastUpdatedDt->setDate(today);
    ui->OkButton->setEnabled(true);
    ui->ClearAllButton->setEnabled(true);
    if (!choice.read.ok())
        m_messages.show(StoreFailure(tr("Account"), choice.read.error));
}

// Copies the session's selection into m_editCategory/m_editAccount, loads that account and fills
// every box. Clear All is disabled when editing.
void frmPasswordDataEntry::loadForEditing()
{
    ui->OkButton->setEnabled(true);
    ui->ClearAllButton->setEnabled(false);
    m_editCategory = m_session.SelectedCategory;
    m_editAccount = m_session.SelectedAccount;
    const StoredAccount stored = LoadAccount(m_session, m_editCategory, m_editAccount);
    const AccountEntry& entry = stored.entry;
    ui->AccountNameText->setText(entry.name);
    ui->CategoryList->setEditText(entry.category);
    ui->AccountNoText->setText(entry.number);
    ui->UserIdText->setText(entry.userId);
    ui->PasswordText->setText(entry.password);
    ui->AddedOnDate->setDate(entry.effective);
    ui->ExpiryDt->setDate(entry.expiry);
    ui->LastUpdatedDt->setDate(entry.lastUpdated);
    ui->URLText->setText(entry.url);
    ui->NotesText->setPlainText(entry.notes);
    // The session's selection is used up here; the form keeps its own copy in the two members.
    m_session.SelectedAccount.clear();
    m_session.SelectedCategory.clear();
    if (!stored.read.ok())
        m_messages.show(StoreFailure(tr("Account"), stored.read.error));
}

void frmPasswordDataEntry::save()
{
    AccountEntry entry;
    // With an editable list and NoInsert, currentText is what was typed, which may name a category
    // that is not listed.
    entry.category = ui->CategoryList->currentText();
    entry.name = ui->AccountNameText->text();
    entry.number = ui->AccountNoText->text();
    entry.userId = ui->UserIdText->text();
    entry.password = ui->PasswordText->text();
    // May be an invalid date here; refuseNonDate checks it only after the blank names.
    entry.effective = ui->AddedOnDate->date();
    entry.expiry = ui->ExpiryDt->date();
    entry.url = ui->URLText->text();
    entry.notes = notesText(ui->NotesText);

    // A blank name is reported before a date that is not one.
    if (const auto blank = RefuseBlankNames(m_adding, entry)) {
        m_messages.show(blank->message);
        focusControl(this, blank->focus);
        return;
    }
    if (const auto refused
        = refuseNonDate({{ui->AddedOnDate, "Effective Date"}, {ui->ExpiryDt, "Expiry Date"}})) {
        m_messages.show(refused->message);
        focusControl(this, refused->focus);
        // Ready to be typed over.
        if (auto* picker = findChild<QLineEdit*>(refused->focus))
            picker->selectAll();
        return;
    }

    // Edits are looked up under the names from the last load or save, not the names now typed.
    const Outcome outcome = m_adding ? AddAccount(m_session, entry)
                                     : ChangeAccount(m_session, m_editCategory, m_editAccount, entry);
    if (!outcome.succeeded()) {
        m_messages.show(outcome.message);
        focusControl(this, outcome.focus);
        return;
    }
    // Adding clears the entry but keeps the category and Last Updated, and resets both dates to
    // today, ready for the next account.
    if (m_adding) {
        m_messages.show(outcome.message);
        emit accountAdded(entry);
        clearEntry();
    } else {
        // The row shows the change before the message does, and the next save finds the account under
        // the names the row now shows.
        m_editCategory = entry.category;
        m_editAccount = entry.name;
        emit accountChanged(entry);
        m_messages.show(outcome.message);
        // The form goes on showing the account as saved: cleared, it would look like a new entry, and
        // what was typed into it next would overwrite this account.
        ui->LastUpdatedDt->setDate(m_session.today());
    }
    // Taken after clearEntry when adding, so the emptied entry with its kept category counts as
    // unchanged.
    m_saved = values();
    ui->AccountNameText->setFocus(Qt::OtherFocusReason);
}

// Leaves the category and Last Updated untouched; the two editable dates go back to today.
void frmPasswordDataEntry::clearEntry()
{
    ui->AccountNameText->clear();
    ui->AccountNoText->clear();
    ui->UserIdText->clear();
    ui->PasswordText->clear();
    ui->URLText->clear();
    ui->NotesText->clear();
    const QDate today = m_session.today();
    ui->AddedOnDate->setDate(today);
    ui->ExpiryDt->setDate(today);
}

// Resetting the snapshot too means a cleared form closes without the question.
void frmPasswordDataEntry::clearAll()
{
    clearEntry();
    m_saved = values();
}

// Dates go through dateValue, so a non-date's typed text takes part in the comparison.
AccountFormValues frmPasswordDataEntry::values() const
{
    return {ui->CategoryList->currentText(), ui->AccountNameText->text(), ui->AccountNoText->text(),
        ui->UserIdText->text(), ui->PasswordText->text(), dateValue(ui->AddedOnDate), dateValue(ui->ExpiryDt),
        dateValue(ui->LastUpdatedDt), ui->URLText->text(), notesText(ui->NotesText)};
}

// Dates are set as text, so a draft's non-date comes back exactly as typed. Last Updated is set
// only when withLastUpdated is true.
void frmPasswordDataEntry::setValues(const AccountFormValues& values, bool withLastUpdated)
{
    ui->CategoryList->setEditText(values.category);
    ui->AccountNameText->setText(values.name);
    ui->AccountNoText->setText(values.number);
    ui->UserIdText->setText(values.userId);
    ui->PasswordText->setText(values.password);
    ui->AddedOnDate->setText(values.effective);
    ui->ExpiryDt->setText(values.expiry);
    if (withLastUpdated)
        ui->LastUpdatedDt->setText(values.lastUpdated);
    ui->URLText->setText(values.url);
    ui->NotesText->setPlainText(values.notes);
}

bool frmPasswordDataEntry::hasChanges() const
{
    return values() != m_saved;
}

// Nothing is kept when hasChanges is false. The flag is set either way, so the close that follows
// the lock never asks.
void frmPasswordDataEntry::keepDraft()
{
    if (hasChanges()) {
        AccountDraft draft;
        draft.owner = m_session.SignedInUser.id;
        draft.adding = m_adding;
        draft.editCategory = m_editCategory;
        draft.editAccount = m_editAccount;
        draft.typed = values();
        draft.saved = m_saved;
        m_session.keepAccountDraft(std::move(draft));
    }
    m_closeWithoutAsking = true;
}

// In the other mode, Last Updated and the snapshot stay as just loaded.
void frmPasswordDataEntry::restoreDraft(const AccountDraft& draft)
{
    const bool sameMode = draft.adding == m_adding;
    setValues(draft.typed, sameMode);
    // The question on closing compares with what the form held before the lock; in the other mode,
    // with what it has just loaded.
    if (sameMode)
        m_saved = draft.saved;
}

// The flag makes closeEvent skip hasChanges and the question, so the typed values are dropped.
void frmPasswordDataEntry::closeWithoutAsking()
{
    m_closeWithoutAsking = true;
    close();
}

// The notes box keeps Enter for its new lines; the other boxes leave it, and Escape, to the form.
void frmPasswordDataEntry::keyPressEvent(QKeyEvent* event)
{
    if (!pressFormButton(event, ui->OkButton, ui->CancelButton))
        QWidget::keyPressEvent(event);
}

// The question is asked only when the flag is unset and there are changes. Any answer other than
// Yes ignores the event and the form stays as it was. closed is emitted only when the close goes
// ahead.
void frmPasswordDataEntry::closeEvent(QCloseEvent* event)
{
    if (!m_closeWithoutAsking && hasChanges()
        && m_messages.ask({QStringLiteral("Account"), tr("Discard the changes to this account?"),
               Buttons::YesNo, Answer::No})
            != Answer::Yes) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit closed();
}
