/*
 * Drives the account entry, add-category and rename-category forms with simulated keys and clicks,
 * then checks what the controls show, which messages reach ScriptedMessages, which signals fire
 * and what lands in the store files. Each test builds a fresh EditingFixture, seeds the categories
 * and accounts files, and sets the session's EntryMode and selections before constructing the
 * form. Controls are found by object name, so a renamed control shows up as a warning followed by
 * a failed check. Data-driven tests pair a _data slot that fills a table with a body that fetches
 * its columns row by row.
 */
#include "EditingFixture.h"

#include "common/ScriptedMessages.h"
#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DatePicker.h"
#include "editing/PasswordGenerator.h"
#include "editing/frmAddCategory.h"
#include "editing/frmPasswordDataEntry.h"
#include "editing/frmRenameCategory.h"
#include "store/Records.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one account record in field order: owner, category, name and number, then a fixed user
// id, password, effective date, expiry date, last-updated date, URL and a two-line note. Tests
// index into the split record by these positions: field 6 is the effective date (1/2/2020), field
// 7 the expiry date and field 8 the last-updated date.
QString account(const QString& owner, const QString& category, const QString& name, const QString& number)
{
    return JoinFields({owner, category, name, number, "uid", "pw", "1/2/2020", "3/4/2030", "5/6/2024", "url",
        "line one\nline two"});
}

// A miss logs the name and returns null, so the failing check that follows can be traced to the
// control that was not found.
template<typename T = QWidget>
T* control(QWidget* form, const char* name)
{
    T* found = form->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// A line edit or an editable combo box is emptied first, so the typed text replaces what was
// there. Any other widget gets the keys without being cleared. An empty text types nothing, which
// leaves a cleared box blank.
void type(QWidget* form, const char* name, const QString& text)
{
    QWidget* box = control(form, name);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(box))
        combo->clearEditText();
    QTest::keyClicks(box, text);
}

void click(QWidget* form, const char* name)
{
    // A real mouse click, so the button's clicked signal and any slots behind it run as they would
    // for a user.
    QTest::mouseClick(control<QPushButton>(form, name), Qt::LeftButton);
}

// Records how many rows the form had sent to the main list when each message showed.
class CountingMessages : public ScriptedMessages
{
public:
    // Set by the test once a spy on the form exists; while it is null, each message records -1.
    QSignalSpy* rowsSent = nullptr;
    QList<qsizetype> rowsWhenShown;
    // Samples the spy's count before the base class handles the message, so each entry tells how
    // many rows had already been sent when that message appeared.
    void inform(const Message& message) override
    {
        rowsWhenShown.append(rowsSent ? rowsSent->size() : -1);
        ScriptedMessages::inform(message);
    }
};

} // namespace

// QtTest runs each private slot as a test; a slot named with a _data suffix supplies the rows for
// the slot of the same name without it.
class tst_EditingForms : public QObject
{
    Q_OBJECT
private slots:
    void entryFormLayout();
    void addModeCategories_data();
    void addModeCategories();
    void addSaveClearsForTheNextEntry();
    void refusalKeepsTextAndMovesFocus();
    void secondAccountOfOneNameIsRefused();
    void editModeLoadsTheAccount();
    void editSavesFollowTheRow();
    void typedDates_data();
    void typedDates();
    void lastUpdatedIsShownOnly();
    void calendarAndArrowsPickDates();
    void editOfVanishedAccountChangesNothing();
    void closedIsEmittedHoweverTheFormCloses();
    void whatCountsAsAChange_data();
    void whatCountsAsAChange();
    void changesCountFromTheLastSaveOrClearAll_data();
    void changesCountFromTheLastSaveOrClearAll();
    void blankNamesComeBeforeATypedDate_data();
    void blankNamesComeBeforeATypedDate();
    void addCategoryForm();
    void renameCategoryForm();
    void renameCategoryFormCancels_data();
    void renameCategoryFormCancels();
    void generateFillsThePassword_data();
    void generateFillsThePassword();
};

// Checks the add-mode entry form's name, title, tab order, label buddies, date pickers and button
// placement.
void tst_EditingForms::entryFormLayout()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.session->EntryMode = kAddAccountsMode;
    frmPasswordDataEntry form(*f.session, messages);
    QCOMPARE(form.objectName(), QStringLiteral("frmPasswordDataEntry"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Password Account Entry"));
    form.show();

    const char* order[] = {"AccountNameText", "CategoryList", "AccountNoText", "UserIdText", "PasswordText",
        "GenerateButton", "AddedOnDate", "ExpiryDt", "LastUpdatedDt", "URLText", "NotesText", "OkButton",
        "CancelButton", "ClearAllButton"};
    QStringList expected;
    for (const char* name : order)
        expected << name;
    QStringList chain;
    // Walks the focus chain from the first control and keeps each expected name the first time it
    // appears, skipping any other widgets in between. The list equals the expected one only if the
    // controls come up in that order. The 200-step cap ends the walk if the chain cycles without
    // ever reaching some name.
    QWidget* w = control(&form, order[0]);
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(chain, expected);

    const std::pair<const char*, const char*> labels[] = {
        {"AccountName", "AccountNameText"},
        {"Category", "CategoryList"},
        {"AccountNo", "AccountNoText"},
        {"UserId", "UserIdText"},
        {"Password", "PasswordText"},
        {"AddedOn", "AddedOnDate"},
        {"ExpiryDate", "ExpiryDt"},
        {"Label1", "LastUpdatedDt"},
        {"URL", "URLText"},
        {"Notes", "NotesText"},
    };
    // A label's buddy is the control that its mnemonic sends focus to.
    for (const auto& [label, box] : labels)
        QCOMPARE(control<QLabel>(&form, label)->buddy(), control(&form, box));
    QCOMPARE(control<QLabel>(&form, "Label1")->text(), QStringLiteral("Last Updated"));
    QVERIFY(control<QLabel>(&form, "Label2")->text().contains(u"128-bit"));
    for (const char* picker : {"AddedOnDate", "ExpiryDt", "LastUpdatedDt"}) {
        QVERIFY2(control<DatePicker>(&form, picker), picker);
        QVERIFY(!control(&form, picker)->accessibleName().isEmpty());
    }
    // A new entry's expiry starts on the fixture's today, shown month/day/year without leading
    // zeros.
    QCOMPARE(control<DatePicker>(&form, "ExpiryDt")->text(), QStringLiteral("3/15/2026"));
    QVERIFY(control<QComboBox>(&form, "CategoryList")->isEditable());
    // Normal echo: the password is readable as it is typed.
    QCOMPARE(control<QLineEdit>(&form, "PasswordText")->echoMode(), QLineEdit::Normal);
    QVERIFY(
        control(&form, "NotesText")->sizeHint().height() > control(&form, "URLText")->sizeHint().height());
    // OK, Cancel and Clear All sit left to right in that order.
    const int okX = control(&form, "OkButton")->x();
    QVERIFY(okX < control(&form, "CancelButton")->x());
    QVERIFY(control(&form, "CancelButton")->x() < control(&form, "ClearAllButton")->x());
}

// selected is the session's SelectedCategory when the form opens; text is the category the combo
// box should then show. A real category is shown as chosen, the root node "Password Categories"
// falls back to the user's first category (Office), and no choice leaves the box empty.
void tst_EditingForms::addModeCategories_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    QTest::newRow("after a tree click") << "Bank"
                                        << "Bank";
    QTest::newRow("after the root") << "Password Categories"
                                    << "Office";
    QTest::newRow("nothing chosen") << ""
                                    << "";
}

void tst_EditingForms::addModeCategories()
{
    QFETCH(QString, selected);
    EditingFixture f;
    ScriptedMessages messages;
    // Bob's categories are mixed in to show that the list holds only the signed-in user's own, in
    // file order (Office, then Bank) rather than sorted.
    f.write(DataFile::Categories, f.lines({"bob~Zeta~", "alice~Office~", "alice~Bank~", "bob~Bank~"}));
    f.session->EntryMode = kAddAccountsMode;
    f.session->SelectedCategory = selected;
    frmPasswordDataEntry form(*f.session, messages);

    auto* list = control<QComboBox>(&form, "CategoryList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("Office"));
    QCOMPARE(list->itemText(1), QStringLiteral("Bank"));
    QTEST(list->currentText(), "text");
    // In add mode all three pickers start on the fixture's today.
    for (const char* picker : {"AddedOnDate", "ExpiryDt", "LastUpdatedDt"})
        QCOMPARE(control<DatePicker>(&form, picker)->date(), EditingFixture::today());
    // Clear All is enabled in add mode; editModeLoadsTheAccount shows it disabled when editing.
    QVERIFY(control(&form, "ClearAllButton")->isEnabled());
    QVERIFY(messages.shown.isEmpty());
}

// Saves a complete new account, then checks which fields reset for the next entry and that Clear
// All resets them the same way.
void tst_EditingForms::addSaveClearsForTheNextEntry()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~"}));
    f.session->EntryMode = kAddAccountsMode;
    // Selecting the root makes the combo box fall back to Office, the user's only category.
    f.session->SelectedCategory = "Password Categories";
    frmPasswordDataEntry form(*f.session, messages);
    QSignalSpy added(&form, &frmPasswordDataEntry::accountAdded);

    type(&form, "AccountNameText", "Mail");
    type(&form, "AccountNoText", "42");
    type(&form, "UserIdText", "al");
    type(&form, "PasswordText", "pw");
    type(&form, "URLText", "u");
    control<QPlainTextEdit>(&form, "NotesText")->setPlainText("one\ntwo");
    // A leap-day effective date checks that a valid 29 February survives the round trip to the
    // file.
    control<DatePicker>(&form, "AddedOnDate")->setDate(QDate(2024, 2, 29));
    control<DatePicker>(&form, "ExpiryDt")->setDate(QDate(2027, 1, 1));
    // The last-updated picker is set only to show that its value is not the one saved.
    control<DatePicker>(&form, "LastUpdatedDt")->setDate(QDate(1999, 9, 9));
    click(&form, "OkButton");

    QCOMPARE(messages.shown, (QList<Message> {{"Account", kAccountAdded}}));
    QCOMPARE(added.size(), 1);
    // The signal carries an AccountEntry whose row() gives category, name, number and user id, the
    // fields of the main list.
    QCOMPARE(added.at(0).at(0).value<AccountEntry>().row(), (AccountRow {"Office", "Mail", "42", "al"}));
    // The URL and notes go with it, so that a search of the main list finds the new account by them.
    QCOMPARE(added.at(0).at(0).value<AccountEntry>().url, QStringLiteral("u"));
    QCOMPARE(added.at(0).at(0).value<AccountEntry>().notes, QStringLiteral("one\ntwo"));
    // The stored record takes its owner from the signed-in user and writes dates as m/d/yyyy
    // without leading zeros (2/29/2024, 1/1/2027). Its last-updated field is the fixture's today
    // rather than the 1999 date on the picker.
    QCOMPARE(f.records(DataFile::Accounts),
        QStringList {"alice~Office~Mail~42~al~pw~2/29/2024~1/1/2027~3/15/2026~u~one\ntwo~"});

    // After a save every text box is empty, ready for the next account.
    for (const char* box : {"AccountNameText", "AccountNoText", "UserIdText", "PasswordText", "URLText"})
        QVERIFY2(control<QLineEdit>(&form, box)->text().isEmpty(), box);
    QVERIFY(control<QPlainTextEdit>(&form, "NotesText")->toPlainText().isEmpty());
    // The category stays, so several accounts can be added to one category in a row.
    QCOMPARE(control<QComboBox>(&form, "CategoryList")->currentText(), QStringLiteral("Office"));
    // Effective and expiry dates go back to today, while the last-updated picker keeps what it
    // held.
    QCOMPARE(control<DatePicker>(&form, "AddedOnDate")->date(), EditingFixture::today());
    QCOMPARE(control<DatePicker>(&form, "ExpiryDt")->date(), EditingFixture::today());
    QCOMPARE(control<DatePicker>(&form, "LastUpdatedDt")->date(), QDate(1999, 9, 9));

    // Clear All empties the entry in the same way.
    type(&form, "AccountNameText", "Other");
    control<DatePicker>(&form, "ExpiryDt")->setDate(QDate(2030, 1, 1));
    // Typed text and a changed date are both reset, while the category again stays as it was.
    click(&form, "ClearAllButton");
    QVERIFY(control<QLineEdit>(&form, "AccountNameText")->text().isEmpty());
    QCOMPARE(control<DatePicker>(&form, "ExpiryDt")->date(), EditingFixture::today());
    QCOMPARE(control<QComboBox>(&form, "CategoryList")->currentText(), QStringLiteral("Office"));
}

// A refused save shows a message, moves focus to the field at fault, keeps every other field's
// text and writes nothing.
void tst_EditingForms::refusalKeepsTextAndMovesFocus()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.session->EntryMode = kAddAccountsMode;
    frmPasswordDataEntry form(*f.session, messages);
    // The window has to be shown and active before focus checks and Alt mnemonics can work.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    type(&form, "AccountNameText", "Mail");
    type(&form, "UserIdText", "kept");
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier); // "&Ok" clicks after its press animation
    // QTRY_ polls because the mnemonic's click arrives late. With no category chosen, the first
    // refusal is for the blank category and focus goes to that box.
    QTRY_COMPARE(messages.shown, (QList<Message> {{"Category", kAddBlankCategory}}));
    QVERIFY(control(&form, "CategoryList")->hasFocus());

    type(&form, "CategoryList", "Office");
    // The password holds '~', the character that separates record fields. It draws a second
    // message under the title Account and focus moves to the password box.
    type(&form, "PasswordText", "a~b");
    click(&form, "OkButton");
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last().title, QStringLiteral("Account"));
    QVERIFY(control(&form, "PasswordText")->hasFocus());
    QCOMPARE(control<QLineEdit>(&form, "UserIdText")->text(), QStringLiteral("kept"));
    // Neither refusal created the accounts file.
    QVERIFY(!QFile::exists(f.store().path(DataFile::Accounts)));
}

// Adding an account whose owner, category and name match one already in the file is refused, and
// the file stays byte for byte as it was.
void tst_EditingForms::secondAccountOfOneNameIsRefused()
{
    EditingFixture f;
    ScriptedMessages messages;
    // The seeded bytes are kept so the end check can compare the exact file content, not just the
    // decoded records.
    const QByteArray before = f.lines({account("alice", "Office", "Mail", "1")});
    f.write(DataFile::Categories, f.lines({"alice~Office~"}));
    f.write(DataFile::Accounts, before);
    f.session->EntryMode = kAddAccountsMode;
    frmPasswordDataEntry form(*f.session, messages);
    QSignalSpy added(&form, &frmPasswordDataEntry::accountAdded);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    type(&form, "CategoryList", "Office");
    type(&form, "AccountNameText", "Mail");
    type(&form, "URLText", "https://example.com");
    click(&form, "OkButton");
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("Account"));
    QVERIFY(messages.shown[0].text.contains(u"already exists"));
    // Focus goes to the account name, and the URL typed alongside it is kept.
    QVERIFY(control(&form, "AccountNameText")->hasFocus());
    QCOMPARE(control<QLineEdit>(&form, "URLText")->text(), QStringLiteral("https://example.com"));
    QCOMPARE(added.size(), 0);
    QCOMPARE(f.bytes(DataFile::Accounts), before);
}

// With EntryMode "ListView" the form opens on the session's selected category and account and
// fills every field from the stored record.
void tst_EditingForms::editModeLoadsTheAccount()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~", "alice~Bank~"}));
    // Two records share owner, category and name; the form loads the later one, whose number is
    // "last".
    f.write(DataFile::Accounts,
        f.lines({account("alice", "Office", "Mail", "first"), account("alice", "Office", "Mail", "last")}));
    f.session->EntryMode = "ListView";
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);

    auto* list = control<QComboBox>(&form, "CategoryList");
    // While editing, the combo box lists no categories, even though the file has two; it only
    // carries the account's category as its text.
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->currentText(), QStringLiteral("Office"));
    QCOMPARE(control<QLineEdit>(&form, "AccountNameText")->text(), QStringLiteral("Mail"));
    QCOMPARE(control<QLineEdit>(&form, "AccountNoText")->text(), QStringLiteral("last"));
    QCOMPARE(control<QLineEdit>(&form, "PasswordText")->text(), QStringLiteral("pw"));
    QCOMPARE(
        control<QPlainTextEdit>(&form, "NotesText")->toPlainText(), QStringLiteral("line one\nline two"));
    QCOMPARE(control<DatePicker>(&form, "AddedOnDate")->date(), QDate(2020, 1, 2));
    QCOMPARE(control<DatePicker>(&form, "ExpiryDt")->date(), QDate(2030, 3, 4));
    QCOMPARE(control<DatePicker>(&form, "LastUpdatedDt")->date(), QDate(2024, 5, 6));
    // Clear All is disabled while editing, while OK stays usable.
    QVERIFY(!control(&form, "ClearAllButton")->isEnabled());
    QVERIFY(control(&form, "OkButton")->isEnabled());
    // The form takes the selections and empties them on the session.
    QVERIFY(f.session->SelectedCategory.isEmpty());
    QVERIFY(f.session->SelectedAccount.isEmpty());
}

// Editing rewrites every record of the signed-in user that matches the loaded category and name,
// updates the main list's row through accountChanged, and keeps the form on the saved values.
void tst_EditingForms::editSavesFollowTheRow()
{
    EditingFixture f;
    CountingMessages messages;
    // Bob's record, with the same category and name, sits between alice's two to show that another
    // owner's record is left alone.
    const QString other = account("bob", "Office", "Mail", "bob's");
    f.write(DataFile::Accounts,
        f.lines({account("alice", "Office", "Mail", "1"), other, account("alice", "Office", "Mail", "2")}));
    f.session->EntryMode = "ListView";
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    QSignalSpy changed(&form, &frmPasswordDataEntry::accountChanged);
    // Hooked up only after construction, because the spy can exist only once the form does.
    messages.rowsSent = &changed;

    type(&form, "CategoryList", "Home");
    type(&form, "AccountNameText", "Webmail");
    click(&form, "OkButton");
    QCOMPARE(messages.shown, (QList<Message> {{"Account", kAccountChanged}}));
    QCOMPARE(changed.size(), 1);
    // The row carries the new category and name, with number "2" from the later record that was
    // loaded and the user id that was not edited.
    QCOMPARE(changed.at(0).at(0).value<AccountEntry>().row(), (AccountRow {"Home", "Webmail", "2", "uid"}));
    // The row was updated before the message showed.
    QCOMPARE(messages.rowsWhenShown, QList<qsizetype> {1});
    // The form goes on showing the account as saved, its last update the day of the save.
    QCOMPARE(control<QLineEdit>(&form, "AccountNameText")->text(), QStringLiteral("Webmail"));
    QCOMPARE(control<QComboBox>(&form, "CategoryList")->currentText(), QStringLiteral("Home"));
    QCOMPARE(control<QLineEdit>(&form, "AccountNoText")->text(), QStringLiteral("2"));
    QCOMPARE(control<QLineEdit>(&form, "PasswordText")->text(), QStringLiteral("pw"));
    QCOMPARE(control<QLineEdit>(&form, "URLText")->text(), QStringLiteral("url"));
    QCOMPARE(control<DatePicker>(&form, "ExpiryDt")->date(), QDate(2030, 3, 4));
    QCOMPARE(control<DatePicker>(&form, "LastUpdatedDt")->date(), EditingFixture::today());

    // The second save finds the account under the names the row now shows, and keeps what was not
    // typed over.
    type(&form, "AccountNameText", "Webmail 2");
    type(&form, "AccountNoText", "n2");
    click(&form, "OkButton");
    QCOMPARE(changed.size(), 2);
    QCOMPARE(messages.shown.last().text, QString(kAccountChanged));
    // Effective and expiry dates keep their loaded values, while last updated becomes the
    // fixture's today.
    const QString saved
        = "alice~Home~Webmail 2~n2~uid~pw~1/2/2020~3/4/2030~3/15/2026~url~line one\nline two~";
    // Both of alice's records are rewritten to the same text, in place, while bob's record between
    // them keeps its old content.
    QCOMPARE(f.records(DataFile::Accounts), (QStringList {saved, other, saved}));
}

// A valid date is rewritten with no leading zeros in month or day, while the year keeps four
// digits (1/2/0100). Text that is not a valid date stays as typed and is refused on save. Letters
// never enter the box, so it keeps today's date.
void tst_EditingForms::typedDates_data()
{
    QTest::addColumn<QString>("how"); // "click": a click into the box; "tab": the Tab key
    QTest::addColumn<QString>("typed"); // "<clear>": the text deleted
    QTest::addColumn<QString>("shown"); // the box's text once left
    QTest::addColumn<QString>("stored"); // the effective date saved; empty when refused
    QTest::newRow("leading zeros") << "click"
                                   << "06/01/2026"
                                   << "6/1/2026"
                                   << "6/1/2026";
    QTest::newRow("leading zeros, by Tab") << "tab"
                                           << "06/01/2026"
                                           << "6/1/2026"
                                           << "6/1/2026";
    QTest::newRow("as stored") << "click"
                               << "12/31/2026"
                               << "12/31/2026"
                               << "12/31/2026";
    QTest::newRow("leap day") << "tab"
                              << "2/29/2024"
                              << "2/29/2024"
                              << "2/29/2024";
    QTest::newRow("far past") << "click"
                              << "1/2/0100"
                              << "1/2/0100"
                              << "1/2/0100";
    QTest::newRow("first year") << "click"
                                << "1/1/0001"
                                << "1/1/0001"
                                << "1/1/0001";
    QTest::newRow("letters are not taken") << "click"
                                           << "abc"
                                           << "3/15/2026"
                                           << "3/15/2026";
    // Month 13 stays as typed but cannot be saved.
    QTest::newRow("no month 13") << "click"
                                 << "13/45/2026"
                                 << "13/45/2026"
                                 << "";
    QTest::newRow("no 30th of February") << "tab"
                                         << "2/30/2026"
                                         << "2/30/2026"
                                         << "";
    // A two-digit year is not accepted as a date.
    QTest::newRow("two-digit year") << "click"
                                    << "1/2/26"
                                    << "1/2/26"
                                    << "";
    // Year 0 is refused, while year 1 ("first year") is accepted.
    QTest::newRow("year 0") << "click"
                            << "1/1/0000"
                            << "1/1/0000"
                            << "";
    // An emptied box is refused too, so the effective date cannot be left blank.
    QTest::newRow("deleted") << "click"
                             << "<clear>"
                             << ""
                             << "";
}

// Types into the effective-date picker, leaves it with Tab, checks the text it tidied to, and then
// checks either the saved field or the refusal.
void tst_EditingForms::typedDates()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    EditingFixture f;
    ScriptedMessages messages;
    f.session->EntryMode = kAddAccountsMode;
    f.session->SelectedCategory = "Office";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    type(&form, "AccountNameText", "Mail");

    auto* picker = control<DatePicker>(&form, "AddedOnDate");
    // Generate comes just before the effective-date picker in the tab order, so Tab from it lands
    // on the picker; otherwise the picker is clicked inside its text area.
    if (how == QLatin1String("tab")) {
        control(&form, "GenerateButton")->setFocus();
        QTest::keyClick(control(&form, "GenerateButton"), Qt::Key_Tab);
    } else {
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 3, picker->height() / 2));
    }
    QVERIFY(picker->hasFocus());
    // Every row expects the typed text to replace the shown date rather than add to it, so
    // entering the picker must leave its old text replaceable, and a single Delete then empties
    // it.
    if (typed == QLatin1String("<clear>"))
        QTest::keyClick(picker, Qt::Key_Delete);
    else
        QTest::keyClicks(picker, typed);
    // Leaving the box is what makes it tidy its text.
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(picker->text(), shown);

    click(&form, "OkButton");
    // A valid entry is saved, and field 6 of the record holds the effective date in stored form.
    if (!stored.isEmpty()) {
        QCOMPARE(messages.shown, (QList<Message> {{"Account", kAccountAdded}}));
        const QStringList records = f.records(DataFile::Accounts);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].split(u'~').value(6), stored);
        return;
    }
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("Account"));
    // The message names the field and quotes the text as it stands in the box.
    QVERIFY(messages.shown[0].text.startsWith(QStringLiteral("Effective Date \"") + shown + u'"'));
    QVERIFY(picker->hasFocus());
    // The picker's text is left selected, so the next keys replace it.
    QCOMPARE(picker->selectedText(), shown); // ready to be typed over
    QVERIFY(!QFile::exists(f.store().path(DataFile::Accounts)));
}

// The last-updated picker is for display only: typing, arrows and F4 change nothing, and saving
// sets the date to today.
void tst_EditingForms::lastUpdatedIsShownOnly()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Accounts, f.lines({account("alice", "Office", "Mail", "1")}));
    f.session->EntryMode = "ListView";
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* updated = control<DatePicker>(&form, "LastUpdatedDt");
    QVERIFY(updated->isReadOnly());
    QCOMPARE(updated->text(), QStringLiteral("5/6/2024"));
    updated->setFocus();
    // Ctrl+A, typing, the Up arrow and F4 would each alter or open an editable picker; here the
    // text stays the loaded date and no calendar pops up.
    QTest::keyClick(updated, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(updated, QStringLiteral("1/1/2000"));
    QTest::keyClick(updated, Qt::Key_Up);
    QTest::keyClick(updated, Qt::Key_F4);
    QCOMPARE(updated->text(), QStringLiteral("5/6/2024"));
    QVERIFY(!QApplication::activePopupWidget());

    click(&form, "OkButton");
    // After an edit save, field 8 holds the fixture's today rather than the loaded 5/6/2024.
    QCOMPARE(f.records(DataFile::Accounts).value(0).split(u'~').value(8), QStringLiteral("3/15/2026"));
}

// Arrow keys move the expiry date a day at a time, and Alt+Down opens a calendar whose click sets
// the date and closes the popup.
void tst_EditingForms::calendarAndArrowsPickDates()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.session->EntryMode = kAddAccountsMode;
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* expiry = control<DatePicker>(&form, "ExpiryDt");
    expiry->setFocus();

    // From today, Up gives the next day, and two Downs from there give the day before today.
    QTest::keyClick(expiry, Qt::Key_Up);
    QCOMPARE(expiry->date(), QDate(2026, 3, 16));
    QTest::keyClick(expiry, Qt::Key_Down);
    QTest::keyClick(expiry, Qt::Key_Down);
    QCOMPARE(expiry->date(), QDate(2026, 3, 14));

    // Alt+Down opens the calendar popup, which starts on the picker's current date.
    QTest::keyClick(expiry, Qt::Key_Down, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    auto* calendar = popup->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 14));
    // Emitting clicked directly picks a date without having to find the day's cell on screen.
    emit calendar->clicked(QDate(2027, 7, 4));
    QCOMPARE(expiry->text(), QStringLiteral("7/4/2027"));
    // Polled because the popup may close only after the event loop runs.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// If the selected account is missing from the store (here no accounts file exists at all), OK
// reports an Account message other than kAccountChanged, emits no signal, keeps the typed text and
// creates neither the accounts file nor its companion.
void tst_EditingForms::editOfVanishedAccountChangesNothing()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.session->EntryMode = "ListView";
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    QSignalSpy changed(&form, &frmPasswordDataEntry::accountChanged);

    type(&form, "CategoryList", "Office");
    type(&form, "AccountNameText", "Mail");
    click(&form, "OkButton");
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("Account"));
    QVERIFY(messages.shown[0].text != QString(kAccountChanged));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(control<QLineEdit>(&form, "AccountNameText")->text(), QStringLiteral("Mail"));
    QVERIFY(!QFile::exists(f.store().path(DataFile::Accounts)));
    QVERIFY(!f.companionExists(DataFile::Accounts));
}

// Both forms emit closed exactly once, whether they are closed by their own button or by close(),
// and with WA_DeleteOnClose they are then deleted.
void tst_EditingForms::closedIsEmittedHoweverTheFormCloses()
{
    EditingFixture f;
    ScriptedMessages messages;
    QWidget owner;
    for (const bool byButton : {true, false}) {
        f.session->EntryMode = kAddAccountsMode;
        // Given a parent, each form still opens as a separate window, and the QPointers go null
        // once it has been deleted.
        QPointer<QWidget> entry = new frmPasswordDataEntry(*f.session, messages, &owner);
        QPointer<QWidget> category = new frmAddCategory(*f.session, messages, &owner);
        for (QWidget* form : {entry.data(), category.data()}) {
            QVERIFY(form->isWindow());
            form->setAttribute(Qt::WA_DeleteOnClose);
            // Old-style SIGNAL syntax, because form is only a QWidget* here; this check also
            // confirms that both classes declare a closed() signal.
            QSignalSpy closed(form, SIGNAL(closed()));
            form->show();
            if (byButton)
                click(form, form == entry ? "CancelButton" : "CloseButton");
            else
                form->close(); // the window's own close command
            QCOMPARE(closed.size(), 1);
        }
        // Deletion on close is deferred to the event loop, so the check polls until both pointers
        // are null.
        QTRY_VERIFY(!entry && !category);
    }
}

// Rows in edit mode start from the loaded account; rows in add mode start from the fresh form.
// Retyping the same text, or the same date with leading zeros, is not a change, because dates
// compare by value. Text that is not yet a date differs from the loaded value, so it counts as a
// change. A Generate click counts as a change.
void tst_EditingForms::whatCountsAsAChange_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("box"); // the control changed; empty for none
    QTest::addColumn<QString>("typed"); // what is typed into it; "<click>" presses it
    QTest::addColumn<bool>("changed");
    const QString edit = QStringLiteral("ListView");
    const QString add = QString::fromLatin1(kAddAccountsMode);
    QTest::newRow("nothing") << edit << ""
                             << "" << false;
    QTest::newRow("account name") << edit << "AccountNameText"
                                  << "Webmail" << true;
    QTest::newRow("account name typed again") << edit << "AccountNameText"
                                              << "Mail" << false;
    QTest::newRow("category") << edit << "CategoryList"
                              << "Home" << true;
    QTest::newRow("account no") << edit << "AccountNoText"
                                << "2" << true;
    QTest::newRow("user id") << edit << "UserIdText"
                             << "uid2" << true;
    QTest::newRow("password") << edit << "PasswordText"
                              << "pw2" << true;
    QTest::newRow("URL") << edit << "URLText"
                         << "url2" << true;
    QTest::newRow("notes") << edit << "NotesText"
                           << "more" << true;
    QTest::newRow("effective date") << edit << "AddedOnDate"
                                    << "1/3/2020" << true;
    QTest::newRow("same date, leading zeros") << edit << "AddedOnDate"
                                              << "01/02/2020" << false;
    QTest::newRow("expiry date, not a date yet") << edit << "ExpiryDt"
                                                 << "3/4/20" << true;
    QTest::newRow("Generate") << edit << "GenerateButton"
                              << "<click>" << true;
    QTest::newRow("add: nothing") << add << ""
                                  << "" << false;
    QTest::newRow("add: category picked") << add << "CategoryList"
                                          << "Bank" << true;
    QTest::newRow("add: expiry date") << add << "ExpiryDt"
                                      << "3/16/2026" << true;
    QTest::newRow("add: Generate") << add << "GenerateButton"
                                   << "<click>" << true;
}

// Makes a single change, or none, checks hasChanges(), then closes to see whether the form asks
// before it goes.
void tst_EditingForms::whatCountsAsAChange()
{
    QFETCH(QString, mode);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~", "alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Office", "Mail", "1")}));
    f.session->EntryMode = mode;
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy closed(&form, &frmPasswordDataEntry::closed);

    if (typed == QLatin1String("<click>")) {
        click(&form, box.toLatin1().constData());
    } else if (box == QLatin1String("NotesText")) {
        control(&form, "NotesText")->setFocus();
        QTest::keyClicks(control(&form, "NotesText"), typed);
    } else if (box == QLatin1String("CategoryList") && mode != QLatin1String("ListView")) {
        auto* list = control<QComboBox>(&form, "CategoryList");
        list->setCurrentIndex(list->findText(typed));
    } else if (!box.isEmpty()) {
        QWidget* control = form.findChild<QWidget*>(box);
        control->setFocus();
        type(&form, box.toLatin1().constData(), typed);
        // Tab makes a date picker tidy its text before the check; for other boxes it only moves
        // focus.
        QTest::keyClick(control, Qt::Key_Tab); // a date box tidies its text when left
    }
    QCOMPARE(form.hasChanges(), changed);

    form.close();
    // With changes, closing asks once; ScriptedMessages gives No, so the form stays visible and
    // closed is not emitted. Without changes, it closes without asking and closed fires once.
    QCOMPARE(messages.asked.size(), changed ? 1 : 0);
    QCOMPARE(form.isVisible(), changed); // answered No
    QCOMPARE(closed.size(), changed ? 0 : 1);
}

// A successful save or Clear All sets a new baseline, so closing asks only if something was typed
// after the last one, or if the last save was refused.
void tst_EditingForms::changesCountFromTheLastSaveOrClearAll_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("steps"); // "name", "category", "password": typed into; "ok", "clear"
    QTest::addColumn<bool>("asks");
    const QString edit = QStringLiteral("ListView");
    const QString add = QString::fromLatin1(kAddAccountsMode);
    QTest::newRow("add, saved") << add << QStringList {"name", "password", "ok"} << false;
    // With no account name the save is refused, so the typed password still counts as unsaved.
    QTest::newRow("add, refused") << add << QStringList {"password", "ok"} << true;
    QTest::newRow("add, typed after a save") << add << QStringList {"name", "ok", "password"} << true;
    QTest::newRow("add, Clear All") << add << QStringList {"name", "password", "clear"} << false;
    // Even after a typed category, Clear All leaves nothing to ask about.
    QTest::newRow("add, other category, Clear All") << add << QStringList {"category", "clear"} << false;
    QTest::newRow("add, typed after Clear All") << add << QStringList {"clear", "name"} << true;
    QTest::newRow("edit, saved") << edit << QStringList {"password", "ok"} << false;
    // A save under a new category and name also sets the new baseline.
    QTest::newRow("edit, new category saved") << edit << QStringList {"category", "name", "ok"} << false;
    QTest::newRow("edit, typed after a save") << edit << QStringList {"password", "ok", "name"} << true;
}

void tst_EditingForms::changesCountFromTheLastSaveOrClearAll()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, steps);
    QFETCH(bool, asks);
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~", "alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Office", "Mail", "1")}));
    f.session->EntryMode = mode;
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    // Each typed step gets its own text ("typed 1", "typed 2", ...), so a later entry never
    // matches an earlier one by chance.
    int typed = 0;
    for (const QString& step : steps) {
        const QString text = QStringLiteral("typed %1").arg(++typed);
        if (step == QLatin1String("name"))
            type(&form, "AccountNameText", text);
        else if (step == QLatin1String("password"))
            type(&form, "PasswordText", text);
        else if (step == QLatin1String("category"))
            type(&form, "CategoryList", text);
        else
            click(&form, step == QLatin1String("ok") ? "OkButton" : "ClearAllButton");
    }
    // A run that pressed OK must have drawn some message, whether success or refusal, so a click
    // that never landed cannot pass as "no change".
    QVERIFY(!messages.shown.isEmpty() || !steps.contains(QStringLiteral("ok")));
    form.close();
    QCOMPARE(messages.asked.size(), asks ? 1 : 0);
    QCOMPARE(form.isVisible(), asks);
}

// The blank-name checks run before the typed date is checked: the date message, with focus on the
// picker, appears only once both names are filled in. With both names blank, the message is
// kAddBlankBoth and focus goes to the account name.
void tst_EditingForms::blankNamesComeBeforeATypedDate_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the text, or how it begins
    QTest::addColumn<QString>("focus");
    const QString edit = QStringLiteral("ListView");
    const QString add = QString::fromLatin1(kAddAccountsMode);
    const QString notADate = QStringLiteral("Effective Date \"2/30/2026\" is not a date.");
    QTest::newRow("both blank") << add << ""
                                << "" << kAddBlankBoth << "AccountNameText";
    QTest::newRow("category blank") << add << ""
                                    << "Mail" << kAddBlankCategory << "CategoryList";
    QTest::newRow("name blank") << add << "Office"
                                << "" << kAddBlankAccount << "AccountNameText";
    QTest::newRow("names given") << add << "Office"
                                 << "Mail" << notADate << "AddedOnDate";
    QTest::newRow("edit, name blank") << edit << "Office"
                                      << "" << kEditBlankAccount << "AccountNameText";
    QTest::newRow("edit, names given") << edit << "Office"
                                       << "Mail" << notADate << "AddedOnDate";
}

void tst_EditingForms::blankNamesComeBeforeATypedDate()
{
    QFETCH(QString, mode);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    EditingFixture f;
    ScriptedMessages messages;
    const QByteArray accounts = f.lines({account("alice", "Office", "Mail", "1")});
    f.write(DataFile::Accounts, accounts);
    f.session->EntryMode = mode;
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // An empty category or name types nothing into a box that was just cleared, leaving it blank.
    type(&form, "CategoryList", category);
    type(&form, "AccountNameText", name);
    type(&form, "AddedOnDate", "2/30/2026");
    click(&form, "OkButton");
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.startsWith(message), qPrintable(messages.shown[0].text));
    QVERIFY(control(&form, focus.toLatin1().constData())->hasFocus());
    // Whichever check refuses the save, the accounts file keeps its seeded bytes.
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
}

// Checks the add-category form's layout, its case-insensitive refusal of an existing name, and a
// successful add that empties the box and appends the user's record.
void tst_EditingForms::addCategoryForm()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~"}));
    frmAddCategory form(*f.session, messages);
    form.show();
    QCOMPARE(form.objectName(), QStringLiteral("frmAddCategory"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Add Category"));
    QCOMPARE(control<QLabel>(&form, "Category")->text(), QStringLiteral("New Category Name"));
    QCOMPARE(control<QLabel>(&form, "Category")->buddy(), control(&form, "CategoryNameText"));
    // Tab from the name box goes straight to Close.
    QCOMPARE(control(&form, "CategoryNameText")->nextInFocusChain(), control(&form, "CloseButton"));
    QVERIFY(control(&form, "OkButton")->x() < control(&form, "CloseButton")->x());
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy added(&form, &frmAddCategory::categoryAdded);

    // "OFFICE" matches the existing "Office" regardless of case, so the add is refused.
    type(&form, "CategoryNameText", "OFFICE");
    click(&form, "OkButton");
    QCOMPARE(messages.shown, (QList<Message> {{"Category", kCategoryExists}}));
    QCOMPARE(control<QLineEdit>(&form, "CategoryNameText")->text(), QStringLiteral("OFFICE"));
    QVERIFY(control(&form, "CategoryNameText")->hasFocus());

    type(&form, "CategoryNameText", "Travel");
    // Pressed by its Alt mnemonic, with QTRY_ below for the click that arrives later.
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last(), (Message {"Category", kCategoryAdded}));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Travel"));
    QVERIFY(control<QLineEdit>(&form, "CategoryNameText")->text().isEmpty());
    // The new record is added after the existing one, under the signed-in user.
    QCOMPARE(f.records(DataFile::Categories), (QStringList {"alice~Office~", "alice~Travel~"}));
}

// The rename form opens with the old name selected for editing. A case-insensitive duplicate is
// refused, and Enter on a new name renames the category silently, updates the accounts that use
// it, and closes.
void tst_EditingForms::renameCategoryForm()
{
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~", "alice~Bank~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Bank", "Main", "1")}));
    QWidget owner;
    // Created on the heap under an owner so that WA_DeleteOnClose can delete it; the QPointer
    // shows when that has happened.
    QPointer<frmRenameCategory> form = new frmRenameCategory(*f.session, messages, "Bank", &owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(form->objectName(), QStringLiteral("frmRenameCategory"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Rename Category"));
    auto* box = control<QLineEdit>(form, "CategoryNameText");
    QCOMPARE(box->accessibleName(), QStringLiteral("Category Name"));
    QCOMPARE(control<QLabel>(form, "Category")->buddy(), box);
    QCOMPARE(box->text(), QStringLiteral("Bank"));
    QVERIFY(box->hasFocus());
    QVERIFY(control(form, "OkButton")->x() < control(form, "CancelButton")->x());
    QSignalSpy renamed(form.data(), &frmRenameCategory::categoryRenamed);
    QSignalSpy closed(form.data(), &frmRenameCategory::closed);

    // A refusal keeps the form open with what was typed, the box given the keyboard.
    type(form, "CategoryNameText", "office");
    // "office" matches Office regardless of case and is refused, while the form stays open.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(messages.shown, (QList<Message> {{"Category", kCategoryExists}}));
    QVERIFY(form);
    QCOMPARE(box->text(), QStringLiteral("office"));
    QVERIFY(box->hasFocus());
    QCOMPARE(renamed.size(), 0);

    // Enter renames, says nothing, and closes.
    type(form, "CategoryNameText", "Banking");
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(renamed.size(), 1);
    // The signal gives the old name, then the new one.
    QCOMPARE(renamed[0], (QVariantList {"Bank", "Banking"}));
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(!form);
    QCOMPARE(f.records(DataFile::Categories), (QStringList {"alice~Office~", "alice~Banking~"}));
    // The account's category field is rewritten too, and its other fields are unchanged.
    QCOMPARE(f.records(DataFile::Accounts), QStringList {account("alice", "Banking", "Main", "1")});
}

// Four ways out that leave the category as it is, OK on the unchanged name among them.
void tst_EditingForms::renameCategoryFormCancels_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("the window's close command") << "close";
    QTest::newRow("OK on the same name") << "same";
}

void tst_EditingForms::renameCategoryFormCancels()
{
    QFETCH(QString, how);
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Bank~"}));
    // Captured after writing, so the end check compares against exactly what was seeded.
    const QByteArray before = f.bytes(DataFile::Categories);
    QWidget owner;
    QPointer<frmRenameCategory> form = new frmRenameCategory(*f.session, messages, "Bank", &owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QSignalSpy renamed(form.data(), &frmRenameCategory::categoryRenamed);
    QSignalSpy closed(form.data(), &frmRenameCategory::closed);
    if (how != u"same")
        type(form, "CategoryNameText", "Banking");
    if (how == u"escape")
        QTest::keyClick(control(form, "CategoryNameText"), Qt::Key_Escape);
    else if (how == u"cancel")
        click(form, "CancelButton");
    else if (how == u"close")
        form->close();
    else
        click(form, "OkButton");
    // Every way out emits closed once, emits no rename and shows no message.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(renamed.size(), 0);
    QVERIFY(messages.shown.isEmpty());
    QTRY_VERIFY(!form);
    QCOMPARE(f.bytes(DataFile::Categories), before);
    // The categories file is untouched and no companion file is left beside it.
    QVERIFY(!f.companionExists(DataFile::Categories));
}

// record is the text OK should store, with <pw> standing where the generated password goes. The
// add row takes category Office from the selection, leaves number, user id, URL and notes empty,
// and sets all three dates to today. The edit row keeps the loaded fields and only sets last
// updated to today.
void tst_EditingForms::generateFillsThePassword_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("record"); // what OK stores, with <pw> for the generated password
    QTest::newRow("add") << kAddAccountsMode << "alice~Office~Mail~~~<pw>~3/15/2026~3/15/2026~3/15/2026~~~";
    QTest::newRow("edit")
        << "ListView"
        << "alice~Office~Mail~n~uid~<pw>~1/2/2020~3/4/2030~3/15/2026~url~line one\nline two~";
}

void tst_EditingForms::generateFillsThePassword()
{
    QFETCH(QString, mode);
    QFETCH(QString, record);
    EditingFixture f;
    ScriptedMessages messages;
    f.write(DataFile::Categories, f.lines({"alice~Office~"}));
    f.write(DataFile::Accounts, f.lines({account("alice", "Office", "Mail", "n")}));
    f.session->EntryMode = mode;
    f.session->SelectedCategory = "Office";
    f.session->SelectedAccount = "Mail";
    frmPasswordDataEntry form(*f.session, messages);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The seeded Mail account was needed to open the edit row, but in add mode it would make Mail
    // a duplicate, so the file is emptied after the form opens.
    if (mode == QLatin1String(kAddAccountsMode)) {
        f.write(DataFile::Accounts, {});
        type(&form, "AccountNameText", "Mail");
    }

    auto* generate = control<QPushButton>(&form, "GenerateButton");
    auto* password = control<QLineEdit>(&form, "PasswordText");
    QCOMPARE(generate->text(), QStringLiteral("&Generate"));
    QCOMPARE(generate->accessibleName(), QStringLiteral("Generate"));
    // Beside the password box, on its line.
    QVERIFY(generate->x() > password->geometry().right());
    QVERIFY(qAbs(generate->geometry().center().y() - password->geometry().center().y()) <= 2);

    QTest::mouseClick(generate, Qt::LeftButton);
    const QString first = password->text();
    // This one generated password has the default length, lies wholly within
    // kPasswordFirstChar..kPasswordLastChar, and holds at least one lower-case letter, upper-case
    // letter, digit and character that is neither.
    QCOMPARE(first.size(), kPasswordDefaultLength);
    bool lower = false, upper = false, digit = false, symbol = false;
    for (QChar c : first) {
        QVERIFY2(
            c >= QLatin1Char(kPasswordFirstChar) && c <= QLatin1Char(kPasswordLastChar), qPrintable(first));
        lower |= c.isLower();
        upper |= c.isUpper();
        digit |= c.isDigit();
        symbol |= !c.isLetterOrNumber();
    }
    QVERIFY2(lower && upper && digit && symbol, qPrintable(first));
    // Alt+G presses it too, and each press makes a new one.
    QTest::keyClick(&form, Qt::Key_G, Qt::AltModifier);
    // Polled because the Alt mnemonic's click arrives late; the new text must differ from the
    // first password.
    QTRY_VERIFY(password->text() != first);
    QCOMPARE(password->text().size(), kPasswordDefaultLength);
    QVERIFY(messages.shown.isEmpty());

    // What OK stores is the password shown.
    const QString generated = password->text();
    click(&form, "OkButton");
    QCOMPARE(messages.shown.size(), 1);
    // The placeholder is filled in with the password shown at the moment OK was pressed.
    QCOMPARE(f.records(DataFile::Accounts), QStringList {QString(record).replace("<pw>", generated)});
}

// QTEST_MAIN supplies main() with the application object. The .moc include is needed because this
// file itself defines a Q_OBJECT class.
QTEST_MAIN(tst_EditingForms)
#include "tst_editing_forms.moc"
