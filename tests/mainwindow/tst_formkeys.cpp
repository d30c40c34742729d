// Enter and Escape on every form: Enter presses OK (or the button that has the keyboard) and Escape
// closes the form, except where a form keeps the keys for itself (the notes box's new lines, the report
// parameter forms, the sign-in screen).
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"
#include "store/Records.h"
#include "users/frmLogin1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the first visible top-level widget whose object name matches, or null when none is
// shown. Forms hidden by earlier rows are skipped by the visibility test.
QWidget* openWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == name)
            return w;
    }
    return nullptr;
}

// Finds the action among the window's children by object name and runs it as a menu choice would.
// QVERIFY2 in this void helper records the failure and returns from the helper only, so the
// calling test carries on to its next check.
void trigger(QWidget* window, const char* name)
{
    auto* action = window->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

// Lookup that tolerates a null form: a form that never opened gives null instead of a crash, and
// the caller's QVERIFY then reports it.
template<typename T = QWidget>
T* child(QWidget* form, const QString& name)
{
    return form ? form->findChild<T*>(name) : nullptr;
}

} // namespace

class tst_FormKeys : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void enterAndEscape_data();
    void enterAndEscape();
};

// Runs after each data row. It closes every top-level window, then delivers pending deferred
// deletions, so widgets released with deleteLater are destroyed before the next row builds its own
// session and windows.
void tst_FormKeys::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_FormKeys::enterAndEscape_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control"); // has the keyboard when the key is pressed
    QTest::addColumn<int>("key");
    // ok: the form's OK ran (it refuses the empty entry with a message); closed: the form is gone;
    // nothing: neither; newline: the box took the key; generated, cleared: that button ran.
    QTest::addColumn<QString>("outcome");

    // Qt::Key_Return is the main Enter key and Qt::Key_Enter the keypad one. The keypad row is
    // sent with KeypadModifier further down.
    const int enter = Qt::Key_Return;
    const int keypadEnter = Qt::Key_Enter;
    const int escape = Qt::Key_Escape;
    const QString entry = QStringLiteral("frmPasswordDataEntry");
    QTest::newRow("entry: account name, Enter") << entry << "AccountNameText" << enter << "ok";
    QTest::newRow("entry: category, Enter") << entry << "CategoryList" << enter << "ok";
    QTest::newRow("entry: account no, keypad Enter") << entry << "AccountNoText" << keypadEnter << "ok";
    QTest::newRow("entry: password, Enter") << entry << "PasswordText" << enter << "ok";
    QTest::newRow("entry: effective date, Enter") << entry << "AddedOnDate" << enter << "ok";
    QTest::newRow("entry: last updated, Enter") << entry << "LastUpdatedDt" << enter << "ok";
    QTest::newRow("entry: URL, Enter") << entry << "URLText" << enter << "ok";
    // Notes is a multi-line box: Enter adds a line break there instead of pressing OK. The check
    // at the end expects its text to be exactly "\n".
    QTest::newRow("entry: notes, Enter") << entry << "NotesText" << enter << "newline";
    QTest::newRow("entry: OK, Enter") << entry << "OkButton" << enter << "ok";
    // A button that holds the keyboard runs itself on Enter instead of OK. After Generate the test
    // expects PasswordText to hold 20 characters.
    QTest::newRow("entry: Generate, Enter") << entry << "GenerateButton" << enter << "generated";
    QTest::newRow("entry: Close, Enter") << entry << "CancelButton" << enter << "closed";
    QTest::newRow("entry: Clear All, Enter") << entry << "ClearAllButton" << enter << "cleared";
    QTest::newRow("entry: account name, Escape") << entry << "AccountNameText" << escape << "closed";
    QTest::newRow("entry: category, Escape") << entry << "CategoryList" << escape << "closed";
    // Escape from a date control closes the form just as it does from a text box.
    QTest::newRow("entry: expiry date, Escape") << entry << "ExpiryDt" << escape << "closed";
    QTest::newRow("entry: notes, Escape") << entry << "NotesText" << escape << "closed";

    const QString category = QStringLiteral("frmAddCategory");
    QTest::newRow("category: name, Enter") << category << "CategoryNameText" << enter << "ok";
    QTest::newRow("category: Close, Enter") << category << "CloseButton" << enter << "closed";
    QTest::newRow("category: name, Escape") << category << "CategoryNameText" << escape << "closed";

    const QString password = QStringLiteral("frmChangePassword");
    QTest::newRow("change password: old, Enter") << password << "OldPasswordText" << enter << "ok";
    QTest::newRow("change password: old, Escape") << password << "OldPasswordText" << escape << "closed";
    QTest::newRow("change password: Cancel, Enter") << password << "cmdCancel" << enter << "closed";

    // Both vault forms use the same control names, so one loop adds the same three rows for each,
    // with the form name put into the row tag through addRow's format.
    for (const char* vault : {"frmProtectVault", "frmRemoveProtection"}) {
        const QString name = QLatin1String(vault);
        QTest::addRow("%s: password, Enter", vault) << name << "PasswordText" << enter << "ok";
        QTest::addRow("%s: password, Escape", vault) << name << "PasswordText" << escape << "closed";
        QTest::addRow("%s: Cancel, Enter", vault) << name << "cmdCancel" << enter << "closed";
    }

    QTest::newRow("About: Enter") << "frmAbout"
                                  << "cmdOK" << enter << "closed";
    QTest::newRow("About: Escape") << "frmAbout"
                                   << "cmdOK" << escape << "closed";
    QTest::newRow("Help: Escape") << "frmHelp"
                                  << "HelpBrowser" << escape << "closed";

    // Each report's result window is named by adding "Result" to the parameter form's name. For
    // example "frmPasswordExpRep" becomes "frmPasswordExpRepResult", and Escape in its list closes
    // it.
    for (const char* report : {"frmPasswordExpRep", "frmAccountsUpdRep"}) {
        const QString name = QLatin1String(report);
        QTest::addRow("%s: days, Enter", report) << name << "DayExpiryText" << enter << "nothing";
        QTest::addRow("%s: days, Escape", report) << name << "DayExpiryText" << escape << "nothing";
        QTest::addRow("%s: Run, Enter", report) << name << "cmdRun" << enter << "nothing";
        QTest::addRow("%s: Cancel, Escape", report) << name << "cmdCancel" << escape << "nothing";
        QTest::addRow("%sResult: list, Escape", report) << name + "Result"
                                                        << "ListView1" << escape << "closed";
    }

    // The two user forms open from links on the sign-in screen, so for them the test builds that
    // screen instead of the main window.
    QTest::newRow("new user: Enter") << "frmNewUser"
                                     << "UserIdText" << enter << "ok";
    QTest::newRow("new user: Escape") << "frmNewUser"
                                      << "UserIdText" << escape << "closed";
    QTest::newRow("delete user: Enter") << "frmDeleteUser"
                                        << "UserIdText" << enter << "ok";
    QTest::newRow("delete user: Escape") << "frmDeleteUser"
                                         << "UserIdText" << escape << "closed";
    // Escape does not close the sign-in screen: that would end the program.
    QTest::newRow("sign-in: Escape") << "frmLogin1"
                                     << "UserIdText" << escape << "nothing";
}

void tst_FormKeys::enterAndEscape()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(QString, outcome);

    // Each row gets its own temporary data folder, settings file and scripted message box, so no
    // state carries over from one row to the next.
    QTemporaryDir dir;
    Session session(dir.path());
    session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
    ScriptedMessages messages;
    // One stored account gives the main window's list and the reports a row to show.
    QVERIFY(session.store()
                .AppendRecord(DataFile::Accounts,
                    JoinFields(
                        {"alice", "Office", "Mail", "", "", "", "1/1/2026", "1/1/2099", "1/1/2026", "", ""}))
                .ok());
    // Help opens only if its file is found. The help folder list is pointed at the temporary
    // folder, and the build's help file is copied there under the name the program looks for.
    if (form == QLatin1String("frmHelp")) {
        session.setHelpFolders({dir.path()});
        QVERIFY(QFile::copy(QStringLiteral(TORVANEL_HELP_FILE), dir.filePath(QLatin1String(kHelpFileName))));
    }

    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmLogin1> login;
    // These three forms belong to the sign-in screen and need no signed-in user.
    const bool besideSignIn = form == QLatin1String("frmNewUser") || form == QLatin1String("frmDeleteUser")
        || form == QLatin1String("frmLogin1");
    if (besideSignIn) {
        login = std::make_unique<frmLogin1>(session, messages);
        login->show();
        if (form != QLatin1String("frmLogin1")) {
            QWidget* link
                = child(login.get(), form == QLatin1String("frmNewUser") ? "lblNewUser" : "lblDeleteUser");
            // A click at the centre of the link label opens the new-user or delete-user form.
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        }
    } else {
        // Every other form opens from the main window, which needs a signed-in user before it is
        // built.
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        main = std::make_unique<frmMain>(session, messages);
        main->show();
        // The window must be exposed before its menu actions run, so that the forms they open have
        // a shown owner.
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        if (form == QLatin1String("frmPasswordDataEntry"))
            trigger(main.get(), "mnuAccountsAddAccount");
        else if (form == QLatin1String("frmAddCategory"))
            trigger(main.get(), "mnuCategoryAddCategory");
        else if (form == QLatin1String("frmChangePassword"))
            trigger(main.get(), "mnuFileChangePassword");
        else if (form == QLatin1String("frmProtectVault"))
            trigger(main.get(), "mnuSystemProtectVault");
        else if (form == QLatin1String("frmRemoveProtection"))
            trigger(main.get(), "mnuSystemRemoveProtection");
        else if (form == QLatin1String("frmAbout"))
            trigger(main.get(), "mnuSystemAbout");
        else if (form == QLatin1String("frmHelp"))
            trigger(main.get(), "mnuSystemHelp");
        else {
            // Only report forms are left at this point. The name's prefix picks the menu command,
            // and both a parameter form and its result window start from that command.
            const bool expiry = form.startsWith(QLatin1String("frmPasswordExpRep"));
            trigger(main.get(), expiry ? "mnuPasswordExpiry" : "mnuAccountUpdated");
            // A result window exists only after its parameter form has run, so a day count is
            // typed and Run is clicked.
            if (form.endsWith(QLatin1String("Result"))) {
                QWidget* parameters = openWindow(expiry ? "frmPasswordExpRep" : "frmAccountsUpdRep");
                QTest::keyClicks(child(parameters, "DayExpiryText"), QStringLiteral("99999"));
                QTest::mouseClick(child(parameters, "cmdRun"), Qt::LeftButton);
            }
        }
    }
    // The QPointer turns null if the form is deleted on close, so the closed check below never
    // touches a freed widget.
    QPointer<QWidget> opened = openWindow(form);
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    // Nothing has been shown yet, so any message found later came from the key press.
    QVERIFY(messages.shown.isEmpty());
    if (form == QLatin1String("frmPasswordDataEntry")) {
        // The typed text leaves unsaved input in the form. Closing it then asks a question, which
        // the queued Yes answers, and the check below counts that one question.
        QTest::keyClicks(child(opened, "AccountNameText"), QStringLiteral("Typed"));
        // What was typed is discarded only when the user says so.
        messages.answers = {Answer::Yes};
    }
    QWidget* target = child(opened, control);
    QVERIFY2(target, qPrintable(control));
    // Focus goes only to the active window, so the form is activated first. QTRY waits because
    // focus arrives through the event loop.
    opened->activateWindow();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    // Keypad Enter is sent with KeypadModifier, as a real keypad delivers it.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // A button pressed by the keyboard clicks after its press animation.
    QTest::qWait(200);

    // A form counts as closed whether it was deleted or only hidden.
    const bool closed = !opened || !opened->isVisible();
    QCOMPARE(closed, outcome == QLatin1String("closed"));
    // Only the "ok" outcome shows a message, the one OK gives when it refuses. Every other outcome
    // must show none.
    QCOMPARE(!messages.shown.isEmpty(), outcome == QLatin1String("ok"));
    // Help leaves the main window enabled; every other form keeps it from input while open.
    if (main && form != QLatin1String("frmHelp"))
        QCOMPARE(main->isEnabled(), closed);
    // The only question comes from closing the entry form with typed text in it. A form that stays
    // open has asked nothing.
    if (form == QLatin1String("frmPasswordDataEntry"))
        QCOMPARE(messages.asked.size(), closed ? 1 : 0);
    // If the entry form is still open, each button's effect shows in one box: a line break in
    // Notes, a filled PasswordText, or an empty account name. The boxes the key did not touch must
    // keep their earlier state.
    if (form == QLatin1String("frmPasswordDataEntry") && !closed) {
        QCOMPARE(child<QPlainTextEdit>(opened, "NotesText")->toPlainText(),
            outcome == QLatin1String("newline") ? QStringLiteral("\n") : QString());
        QCOMPARE(child<QLineEdit>(opened, "PasswordText")->text().size(),
            outcome == QLatin1String("generated") ? 20 : 0);
        QCOMPARE(child<QLineEdit>(opened, "AccountNameText")->text(),
            outcome == QLatin1String("cleared") ? QString() : QStringLiteral("Typed"));
    }
}

QTEST_MAIN(tst_FormKeys)
#include "tst_formkeys.moc"
