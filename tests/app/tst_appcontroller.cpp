// The round of one run: sign-in, main window, lock (by command and by idleness), sign-in again, end.
#include "AppProbes.h"

#include "app/AppController.h"
#include "cipher/RecordCipher.h"
#include "common/FormSupport.h"
#include "common/IdleWatcher.h"
#include "common/MessageBoxService.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"
#include "users/VaultOperations.h"
#include "users/frmLogin1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// Each test's world. It is a temporary folder holding a users file with alice/secret and
// bob/hunter2, one category and one account of alice's, plus a settings file and a help folder
// path inside it. A ScriptedMessages records what is shown and asked instead of opening boxes. The
// folder is removed when the fixture is destroyed.
struct Fixture
{
    // Declared before session, which is built from its path; members are built in declaration
    // order.
    QTemporaryDir dir;
    Session session {dir.path()};
    // Tests read its shown and asked lists and preload its answers.
    ScriptedMessages messages;

    Fixture()
    {
        // Settings live in the temporary folder, so every run starts without saved settings.
        session.setSettingsFile(settingsPath());
        // Help is looked for only under dir/help, which holds a file only after withHelpFile.
        // Without it, F1 gives the missing-file message.
        session.setHelpFolders({dir.filePath(QStringLiteral("help"))});
        // One users record per person: id then password, joined by JoinFields.
        for (const auto& [id, password] : {std::pair {"alice", "secret"}, std::pair {"bob", "hunter2"}})
            append(DataFile::Users, {QLatin1String(id), QLatin1String(password)});
        append(DataFile::Categories, {QStringLiteral("alice"), QStringLiteral("Office")});
        // Eleven fields. Later checks read index 2 as the name, 3 as the number, 7 as the expiry
        // date and 10 as the notes; here the number is 7 and the expiry is 1/1/2027.
        append(DataFile::Accounts,
            {QStringLiteral("alice"), QStringLiteral("Office"), QStringLiteral("Mail"), QStringLiteral("7"),
                QStringLiteral("al"), QStringLiteral("pw"), QStringLiteral("1/1/2026"),
                QStringLiteral("1/1/2027"), QStringLiteral("1/1/2026"), QString(), QString()});
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    // Alice's vault protected, as System > Protect Vault leaves it, with the cheapest key derivation.
    void protectAlice()
    {
        session.store().setKdfParams(MinimumKdfParams());
        // No open vault is wanted back, so a later sign-in has to open the vault from the files
        // with the password.
        const Outcome done = ProtectVault(
            session.store(), {QStringLiteral("alice"), QStringLiteral("secret"), {}, {}}, nullptr);
        // QVERIFY2 in a helper returns only from the helper. The calling test goes on after a
        // failure here.
        QVERIFY2(done.succeeded(), qPrintable(done.message.text));
    }
    void append(DataFile file, const QStringList& fields)
    {
        QVERIFY(session.store().AppendRecord(file, JoinFields(fields)).ok());
    }
    bool withHelpFile()
    {
        // Copies the help file the build names in TORVANEL_HELP_FILE to dir/help under
        // kHelpFileName. Returns false if the folder or the copy fails, and callers wrap it in
        // QVERIFY.
        return QDir().mkpath(dir.filePath(QStringLiteral("help")))
            && QFile::copy(QStringLiteral(TORVANEL_HELP_FILE),
                dir.filePath(QStringLiteral("help/")) + QString::fromLatin1(kHelpFileName));
    }
    QString saved(const QString& key) const
    {
        // A fresh QSettings per call reads the ini file again, so it sees what the program has
        // written since.
        return QSettings(settingsPath(), QSettings::IniFormat)
            .value(QStringLiteral("Settings/") + key)
            .toString();
    }
    void setSetting(const QString& key, const QString& value)
    {
        // The temporary QSettings writes the value out when it is destroyed at the end of the
        // statement, so the program reads it at its next start or sign-in.
        QSettings(settingsPath(), QSettings::IniFormat).setValue(QStringLiteral("Settings/") + key, value);
    }
    QByteArray bytes(DataFile file) const
    {
        // Raw bytes, empty if the file is missing. Tests compare copies from before and after to
        // show a step wrote nothing.
        QFile f(session.store().path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The visible top-level windows, by object name (message boxes and menus aside).
QStringList openWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Menus and tooltips are popup or tooltip windows and are left out.
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            names << w->objectName();
    }
    // Sorted, so comparisons do not depend on the order in which windows were made.
    names.sort();
    return names;
}

// Signs in on the controller's sign-in screen as a person would.
void signIn(AppController& app, const QString& id, const QString& password)
{
    frmLogin1* login = app.signInScreen();
    QVERIFY(login && login->isVisible());
    auto* idBox = child<QLineEdit>(login, "UserIdText");
    auto* passwordBox = child<QLineEdit>(login, "PasswordText");
    idBox->setText(id);
    // The box is cleared, then typed key by key, so it gets the key events a person's typing would
    // give.
    passwordBox->clear();
    QTest::keyClicks(passwordBox, password);
    QTest::mouseClick(child(login, "cmdSignIn"), Qt::LeftButton);
    // The key derivation runs in a WorkerTask. This waits for it, up to 20 seconds, before the
    // main window is looked for.
    QVERIFY(waitForWork(login));
    QVERIFY(app.mainWindow());
    // The main window must be on screen, not only created, before tests click or type in it.
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
}

QAbstractItemView* view(QWidget* main, const char* name)
{
    return child<QAbstractItemView>(main, name);
}

// Counts the children of the tree's first top row; after sign-in the checks expect 1 for alice and
// 0 for bob.
int categoryNodes(QWidget* main)
{
    const QAbstractItemModel* tree = view(main, "tvTreeView")->model();
    return tree->rowCount(tree->index(0, 0));
}

// A double click on the first row of the account list, as the mouse gives it.
void openFirstAccount(QWidget* main)
{
    QAbstractItemView* list = view(main, "lvListView");
    // The centre of row 0, column 1. The single click makes the row current before the double
    // click opens the account form.
    const QPoint at = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void trigger(QWidget* window, const char* name)
{
    // Found by object name. trigger() runs the action as its menu item or shortcut would, without
    // opening the menu.
    auto* action = window->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    action->trigger();
}

// Opens a form from the main window as the user would and types into it; returns the form.
QWidget* openForm(frmMain* main, const QString& form)
{
    if (form == QLatin1String("add account")) {
        trigger(main, "mnuAccountsAddAccount");
        // Each command must show its window at once, because openWindow finds only visible
        // windows.
        QWidget* entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
        QTest::keyClicks(child(entry, "AccountNameText"), QStringLiteral("Typed, not saved"));
        QTest::keyClicks(child(entry, "PasswordText"), QStringLiteral("half a password"));
        return entry;
    }
    if (form == QLatin1String("edit account")) {
        openFirstAccount(main);
        QWidget* entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
        // setText replaces the stored password outright, so the edit form has a change to ask
        // about on close.
        child<QLineEdit>(entry, "PasswordText")->setText(QStringLiteral("changed, not saved"));
        return entry;
    }
    if (form == QLatin1String("add category")) {
        trigger(main, "mnuCategoryAddCategory");
        QWidget* category = openWindow(QStringLiteral("frmAddCategory"));
        QTest::keyClicks(child(category, "CategoryNameText"), QStringLiteral("Not added"));
        return category;
    }
    if (form == QLatin1String("change password")) {
        trigger(main, "mnuFileChangePassword");
        QWidget* change = openWindow(QStringLiteral("frmChangePassword"));
        QTest::keyClicks(child(change, "OldPasswordText"), QStringLiteral("secret"));
        QTest::keyClicks(child(change, "NewPasswordText"), QStringLiteral("not changed"));
        return change;
    }
    if (form == QLatin1String("about")) {
        trigger(main, "mnuSystemAbout");
        return openWindow(QStringLiteral("frmAbout"));
    }
    if (form == QLatin1String("help")) {
        trigger(main, "mnuSystemHelp");
        return openWindow(QStringLiteral("frmHelp"));
    }
    // Only the four report cases remain: "expiry report", "expiry report result", "update report"
    // and "update report result". The prefix picks the report; the "result" suffix also runs it.
    const bool expiry = form.startsWith(QLatin1String("expiry"));
    trigger(main, expiry ? "mnuPasswordExpiry" : "mnuAccountUpdated");
    QWidget* parameters
        = openWindow(expiry ? QStringLiteral("frmPasswordExpRep") : QStringLiteral("frmAccountsUpdRep"));
    // Both report parameter forms have a DayExpiryText box.
    QTest::keyClicks(child(parameters, "DayExpiryText"), QStringLiteral("400"));
    if (!form.endsWith(QLatin1String("result")))
        return parameters;
    // Run opens the result window, which is returned in place of the parameters form.
    QTest::mouseClick(child(parameters, "cmdRun"), Qt::LeftButton);
    return openWindow(
        expiry ? QStringLiteral("frmPasswordExpRepResult") : QStringLiteral("frmAccountsUpdRepResult"));
}

// Real message boxes, answered by nobody: each stays open until something closes it. Notes whether the
// window that asked was still there when its question returned, for the command to go on in.
class RealBoxes : public MessageBoxService
{
public:
    // Counts every box shown, inform or ask.
    int shown = 0;
    // Set by the test to the window whose command shows the box.
    QPointer<QWidget> asker;
    QList<bool> askerAliveAfter;
    void inform(const Message& message) override
    {
        ++shown;
        // The base opens a real modal box and returns only once something closes it. The note
        // taken after it records whether the asking window outlived whatever closed the box.
        MessageBoxService::inform(message);
        askerAliveAfter << !asker.isNull();
    }
    Answer ask(const Question& question) override
    {
        ++shown;
        const Answer answer = MessageBoxService::ask(question);
        askerAliveAfter << !asker.isNull();
        return answer;
    }
};

} // namespace

// Runs a whole AppController against a Fixture, driving its windows by clicks, keys and actions.
class tst_AppController : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void lockFromEachOpenForm_data();
    void lockFromEachOpenForm();
    void lockCommand();
    void lockBeginsWhileTheWindowIsWhole();
    void lockClearsACopiedPassword();
    void anotherUserMaySignInAfterALock();
    void programEnds_data();
    void programEnds();

    void closingTheAccountForm_data();
    void closingTheAccountForm();
    void lockKeepsTheAccountDraft_data();
    void lockKeepsTheAccountDraft();
    void draftOfAnAccountGoneMeanwhile();
    void protectedVaultCountsLinesThatDoNotOpen();

    void idleLock();
    void inputPutsTheIdleLockOff();
    void idleLockDismissesAnOpenQuestion_data();
    void idleLockDismissesAnOpenQuestion();
    void lockMinutesFromTheSettings_data();
    void lockMinutesFromTheSettings();

    void helpFromTheSignInScreen_data();
    void helpFromTheSignInScreen();
};

void tst_AppController::cleanup()
{
    // Every top-level window is closed after each test and deferred deletions are run, so no
    // window carries over into the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    deleteClosedWindows();
}

void tst_AppController::lockFromEachOpenForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how");
    // An empty form means the lock is given in the main window itself, by menu or by Ctrl+L. Every
    // other row opens that form first and presses Ctrl+L in it.
    QTest::newRow("main window, menu") << ""
                                       << "menu";
    QTest::newRow("main window, Ctrl+L") << ""
                                         << "keys";
    for (const char* form : {"add account", "edit account", "add category", "change password", "about",
             "help", "expiry report", "expiry report result", "update report", "update report result"})
        QTest::newRow(form) << form << "keys";
}

void tst_AppController::lockFromEachOpenForm()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    Fixture f;
    if (form == QLatin1String("help"))
        QVERIFY(f.withHelpFile());
    AppController app(f.session, f.messages);
    QSignalSpy finished(&app, &AppController::finished);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QPointer<frmMain> main = app.mainWindow();
    // A size set by the test, so the width check below compares against a known window.
    main->resize(700, 500);
    // File snapshots taken before the lock, to show the lock writes no data file.
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    const QByteArray categories = f.bytes(DataFile::Categories);
    const QByteArray users = f.bytes(DataFile::Users);

    QPointer<QWidget> opened;
    QWidget* target = main;
    if (!form.isEmpty()) {
        opened = openForm(main, form);
        QVERIFY(opened);
        // Help opens beside the main window; the other forms keep it from input.
        QCOMPARE(main->isEnabled(), form == QLatin1String("help"));
        target = opened;
    }
    // The form has the keyboard; the main window takes none while it is open.
    QTRY_COMPARE(QApplication::activeWindow(), target);
    // Measured before the lock: the frame width converted to twips and rounded is what the lock
    // must save as MainWidth.
    const QString width = QString::number(qRound(PixelsToTwips(main->frameGeometry().width(), main)));
    if (how == QLatin1String("menu"))
        trigger(main, "mnuSystemLock");
    else
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_L,
            Qt::ControlModifier);

    // The sign-in screen alone, for the same user, with no password in it.
    QCOMPARE(openWindows(), QStringList {QStringLiteral("frmLogin1")});
    frmLogin1* login = app.signInScreen();
    QVERIFY(login);
    QCOMPARE(child<QLineEdit>(login, "UserIdText")->text(), QStringLiteral("alice"));
    QVERIFY(child<QLineEdit>(login, "PasswordText")->text().isEmpty());
    QVERIFY(!app.mainWindow());
    // The lock forgets who was signed in, password included.
    QVERIFY(f.session.SignedInUser.id.isEmpty());
    QVERIFY(f.session.SignedInUser.password.isEmpty());
    // Windows closed by the lock are removed with deleteLater, so the QPointers become null only
    // after deferred deletions run.
    deleteClosedWindows();
    QVERIFY(!main);
    QVERIFY(!opened);
    QCOMPARE(finished.size(), 0);
    // The idle watcher stops while the sign-in screen shows.
    QVERIFY(!app.idleWatcher().isRunning());

    // Saved as a close saves, without a question; what was typed in the forms was not written. The
    // account form's changes wait for the next sign-in; what was typed in the others was dropped.
    QCOMPARE(f.saved(QStringLiteral("MainWidth")), width);
    QCOMPARE(f.saved(QStringLiteral("ViewMode")), QStringLiteral("3"));
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    QCOMPARE(f.bytes(DataFile::Users), users);
    // Nothing was shown and nothing was asked, not even for a changed account form.
    QCOMPARE(f.messages.shown, QList<Message> {});
    QVERIFY(f.messages.asked.isEmpty());

    // A fresh main window for the next sign-in, which takes the password typed before.
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* again = app.mainWindow();
    // True for "add account" and "edit account". Only their form comes back at the next sign-in,
    // and it keeps the main window disabled.
    const bool accountForm = form.endsWith(QLatin1String(" account"));
    QCOMPARE(again->isEnabled(), !accountForm);
    QCOMPARE(again->secondaryForms().openForms().size(), accountForm ? 1 : 0);
    // The user's data is there again: one account and one category.
    QCOMPARE(accountRows(again), 1);
    QCOMPARE(categoryNodes(again), 1);
    QCOMPARE(f.session.SignedInUser.id, QStringLiteral("alice"));
    QVERIFY(app.idleWatcher().isRunning());
    QStringList windows {QStringLiteral("frmMain")};
    if (accountForm)
        windows.append(QStringLiteral("frmPasswordDataEntry"));
    QCOMPARE(openWindows(), windows);
    QCOMPARE(finished.size(), 0);
}

void tst_AppController::lockCommand()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    auto* item = app.mainWindow()->findChild<QAction*>(QStringLiteral("mnuSystemLock"));
    QVERIFY(item);
    // The & marks the menu mnemonic, so the letter L is underlined.
    QCOMPARE(item->text(), QStringLiteral("&Lock"));
    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    // After the items of the System menu.
    auto* system = app.mainWindow()->findChild<QMenu*>(QStringLiteral("mnuSystem"));
    // Lock is the last item of the System menu and Help the first.
    QCOMPARE(system->actions().last(), item);
    QCOMPARE(system->actions().first()->objectName(), QStringLiteral("mnuSystemHelp"));
}

void tst_AppController::lockBeginsWhileTheWindowIsWhole()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* main = app.mainWindow();
    openForm(main, QStringLiteral("add account"));
    // Where a copied password is cleared: the forms and the window are still there.
    QList<bool> wholeAtLocking;
    // locking is the moment to check. The window must still be visible, with the one account form
    // open, when the signal comes.
    connect(main, &frmMain::locking, this,
        [&] { wholeAtLocking << (main->isVisible() && main->secondaryForms().openForms().size() == 1); });
    QSignalSpy locked(main, &frmMain::locked);
    main->lock();
    // locking came once before the teardown, and locked once after it.
    QCOMPARE(wholeAtLocking, QList<bool> {true});
    QCOMPARE(locked.size(), 1);
}

void tst_AppController::lockClearsACopiedPassword()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QAbstractItemView* list = view(app.mainWindow(), "lvListView");
    // An account must be current for Copy Password to have something to copy.
    list->setCurrentIndex(list->model()->index(0, 1));
    trigger(app.mainWindow(), "mnuAccountsCopyPassword");
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(!copied.isEmpty());

    trigger(app.mainWindow(), "mnuSystemLock");
    QVERIFY(app.signInScreen() && app.signInScreen()->isVisible());
    // Anything on the clipboard after a lock would be readable from the sign-in screen.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void tst_AppController::anotherUserMaySignInAfterALock()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    openFirstAccount(app.mainWindow());
    QVERIFY(openWindow(QStringLiteral("frmPasswordDataEntry")));
    // Ctrl+L is pressed inside the open account form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);

    // Nothing chosen by the last user carries over.
    QVERIFY(f.session.SelectedCategory.isEmpty());
    QVERIFY(f.session.SelectedAccount.isEmpty());
    QVERIFY(f.session.EntryMode.isEmpty());
    signIn(app, QStringLiteral("bob"), QStringLiteral("hunter2"));
    QCOMPARE(f.session.SignedInUser.id, QStringLiteral("bob"));
    // Bob has no categories or accounts in the fixture.
    QCOMPARE(accountRows(app.mainWindow()), 0);
    QCOMPARE(categoryNodes(app.mainWindow()), 0);

    // A wrong password after a lock is refused as at the start.
    trigger(app.mainWindow(), "mnuSystemLock");
    frmLogin1* login = app.signInScreen();
    // The id box still holds bob from the lock, so only the wrong password is typed.
    QTest::keyClicks(child(login, "PasswordText"), QStringLiteral("wrong"));
    QTest::mouseClick(child(login, "cmdSignIn"), Qt::LeftButton);
    // Even a refused password goes through the key derivation, so the test waits for it.
    QVERIFY(waitForWork(login));
    QVERIFY(!app.mainWindow());
    // Exactly one message, titled Login, and no main window.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Login"));
}

void tst_AppController::programEnds_data()
{
    QTest::addColumn<bool>("lockFirst");
    QTest::addColumn<QString>("close");
    // Each row ends the program a different way: the sign-in screen's own close, File Close, the
    // toolbar Close button or the window frame. Some rows lock first.
    QTest::newRow("sign-in screen closed at start") << false << "sign-in";
    QTest::newRow("sign-in screen closed after a lock") << true << "sign-in";
    QTest::newRow("Exit") << false << "mnuFileClose";
    QTest::newRow("toolbar Close") << false << "tbClose";
    QTest::newRow("frame") << false << "frame";
    QTest::newRow("Exit after a lock") << true << "mnuFileClose";
}

void tst_AppController::programEnds()
{
    QFETCH(bool, lockFirst);
    QFETCH(QString, close);
    Fixture f;
    AppController app(f.session, f.messages);
    QSignalSpy finished(&app, &AppController::finished);
    app.start();
    // Sign in unless the row closes the sign-in screen at start. After a lock, sign in again
    // unless the row closes the sign-in screen.
    if (close != QLatin1String("sign-in") || lockFirst) {
        signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
        if (lockFirst) {
            trigger(app.mainWindow(), "mnuSystemLock");
            deleteClosedWindows();
            if (close != QLatin1String("sign-in"))
                signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
        }
    }
    QCOMPARE(finished.size(), 0);

    if (close == QLatin1String("sign-in"))
        app.signInScreen()->close();
    else if (close == QLatin1String("frame"))
        app.mainWindow()->close();
    else
        trigger(app.mainWindow(), close.toLatin1().constData());
    // finished is counted only after deferred deletions have run.
    deleteClosedWindows();
    QCOMPARE(finished.size(), 1);
    // No window is left behind once the program has ended.
    QVERIFY(openWindows().isEmpty());
}

void tst_AppController::closingTheAccountForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("yes"); // the answer to the question
    // Each way of closing gets three rows: unchanged, changed with the answer Yes, and changed
    // with No. Two extra rows cover the added form.
    const char* hows[] = {"Close button", "Escape", "window close", "main window close"};
    for (const char* how : hows) {
        QTest::addRow("%s, unchanged", how) << "edit account" << how << false << false;
        QTest::addRow("%s, changed, Yes", how) << "add account" << how << true << true;
        QTest::addRow("%s, changed, No", how) << "edit account" << how << true << false;
    }
    QTest::newRow("Escape, added, changed, No") << "add account"
                                                << "Escape" << true << false;
    QTest::newRow("main window close, added, unchanged") << "add account"
                                                         << "main window close" << false << false;
}

void tst_AppController::closingTheAccountForm()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    QFETCH(bool, changed);
    QFETCH(bool, yes);
    Fixture f;
    AppController app(f.session, f.messages);
    QSignalSpy finished(&app, &AppController::finished);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QPointer<frmMain> main = app.mainWindow();
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    QPointer<QWidget> entry;
    // openForm types into the form, which makes it changed. The other branches open the form
    // without typing, so it stays unchanged.
    if (changed) {
        entry = openForm(main, form);
    } else if (form == QLatin1String("add account")) {
        trigger(main, "mnuAccountsAddAccount");
        entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
    } else {
        openFirstAccount(main);
        entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
    }
    QVERIFY(entry);
    const QString name = child<QLineEdit>(entry, "AccountNameText")->text();
    const QString password = child<QLineEdit>(entry, "PasswordText")->text();
    // One scripted answer for the one question a changed form asks.
    f.messages.answers = {yes ? Answer::Yes : Answer::No};

    if (how == QLatin1String("Close button"))
        QTest::mouseClick(child(entry, "CancelButton"), Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(child(entry, "UserIdText"), Qt::Key_Escape);
    else if (how == QLatin1String("window close"))
        entry->close();
    else
        main->close();

    // A changed form asks, and only Yes lets it go. An unchanged form closes without asking.
    const bool closes = !changed || yes;
    QCOMPARE(f.messages.asked.size(), changed ? 1 : 0);
    if (changed) {
        const Question& asked = f.messages.asked[0];
        QCOMPARE(asked.title, QStringLiteral("Account"));
        QCOMPARE(asked.text, QStringLiteral("Discard the changes to this account?"));
        QCOMPARE(asked.buttons, Buttons::YesNo);
        QCOMPARE(asked.defaultAnswer, Answer::No);
    }
    QCOMPARE(entry && entry->isVisible(), !closes);
    if (!closes) {
        // Kept as it was, and the main window waits for it.
        QCOMPARE(child<QLineEdit>(entry, "AccountNameText")->text(), name);
        QCOMPARE(child<QLineEdit>(entry, "PasswordText")->text(), password);
        QVERIFY(main && main->isVisible() && !main->isEnabled());
        QCOMPARE(finished.size(), 0);
    } else if (how == QLatin1String("main window close")) {
        deleteClosedWindows();
        QVERIFY(!main);
        QCOMPARE(finished.size(), 1);
    } else {
        QVERIFY(main->isVisible() && main->isEnabled());
    }
    // Whatever the answer, closing never saves the account, and no draft is kept, because only a
    // lock keeps one.
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(!f.session.accountDraft());
}

void tst_AppController::lockKeepsTheAccountDraft_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("idle"); // locked by the idle timer, else by Ctrl+L
    QTest::addColumn<QString>("next"); // who signs in after the lock
    QTest::addColumn<bool>("protectedVault"); // alice's vault protected: the draft waits sealed
    QTest::newRow("add, Ctrl+L, same user") << "add account" << false << "alice" << false;
    QTest::newRow("add, idle, same user") << "add account" << true << "alice" << false;
    QTest::newRow("edit, Ctrl+L, same user") << "edit account" << false << "alice" << false;
    QTest::newRow("edit, idle, same user") << "edit account" << true << "alice" << false;
    QTest::newRow("add, Ctrl+L, other user") << "add account" << false << "bob" << false;
    QTest::newRow("edit, idle, other user") << "edit account" << true << "bob" << false;
    QTest::newRow("protected, add, same user") << "add account" << false << "alice" << true;
    QTest::newRow("protected, edit, idle, same user") << "edit account" << true << "alice" << true;
    QTest::newRow("protected, edit, other user") << "edit account" << false << "bob" << true;
}

void tst_AppController::lockKeepsTheAccountDraft()
{
    QFETCH(QString, form);
    QFETCH(bool, idle);
    QFETCH(QString, next);
    QFETCH(bool, protectedVault);
    Fixture f;
    // Protected before the controller starts, so sign-in opens a protected vault.
    if (protectedVault)
        f.protectAlice();
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(f.session.vaultProtected(), protectedVault);
    const bool adding = form == QLatin1String("add account");
    QPointer<QWidget> entry = openForm(app.mainWindow(), form);
    // More than the helper types: a category, a number, notes and a typed date.
    if (adding)
        QTest::keyClicks(child(entry, "CategoryList"), QStringLiteral("Office"));
    child<QLineEdit>(entry, "AccountNoText")->setText(QStringLiteral("8"));
    child<QPlainTextEdit>(entry, "NotesText")->setPlainText(QStringLiteral("first\nsecond"));
    auto* expiry = child<QLineEdit>(entry, "ExpiryDt");
    expiry->setText(QStringLiteral("7/4/2031"));
    const QStringList boxes {QStringLiteral("AccountNameText"), QStringLiteral("CategoryList"),
        QStringLiteral("AccountNoText"), QStringLiteral("UserIdText"), QStringLiteral("PasswordText"),
        QStringLiteral("AddedOnDate"), QStringLiteral("ExpiryDt"), QStringLiteral("LastUpdatedDt"),
        QStringLiteral("URLText")};
    // Reads the nine boxes in a fixed order, then the notes. Line edits give text(); every other
    // control gives its currentText property.
    const auto texts = [&](QWidget* window) {
        QStringList shown;
        for (const QString& box : boxes) {
            QWidget* control = window->findChild<QWidget*>(box);
            if (auto* line = qobject_cast<QLineEdit*>(control))
                shown << line->text();
            else
                shown << control->property("currentText").toString();
        }
        return shown << window->findChild<QPlainTextEdit*>(QStringLiteral("NotesText"))->toPlainText();
    };
    const QStringList typed = texts(entry);
    // Snapshot of the accounts file, to show the lock writes nothing.
    const QByteArray accounts = f.bytes(DataFile::Accounts);

    // The quiet time is up, as the watcher says it (its timing has a test of its own).
    if (idle)
        emit const_cast<IdleWatcher&>(app.idleWatcher()).idleTimeout();
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(app.signInScreen());
    deleteClosedWindows();
    QVERIFY(!entry);
    QCOMPARE(openWindows(), QStringList {QStringLiteral("frmLogin1")});
    // A lock neither asks nor writes.
    QVERIFY(f.messages.asked.isEmpty());
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    // The vault key is gone with the lock; a protected vault's draft waits sealed, not in the clear.
    QVERIFY(!f.session.vaultProtected());
    // Of the two kinds of draft, only the one for a standard vault remains visible through
    // accountDraft after the lock.
    QCOMPARE(f.session.accountDraft() != nullptr, !protectedVault);

    // Each user signs in with their own fixture password.
    signIn(app, next, next == QLatin1String("bob") ? QStringLiteral("hunter2") : QStringLiteral("secret"));
    if (next != QLatin1String("alice")) {
        // Another user's sign-in drops the draft: not for bob, nor for alice after him.
        QCOMPARE(openWindows(), QStringList {QStringLiteral("frmMain")});
        QVERIFY(!f.session.accountDraft());
        // Alice signing in again after bob gets only the main window; the draft is not brought
        // back.
        trigger(app.mainWindow(), "mnuSystemLock");
        signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
        QCOMPARE(openWindows(), QStringList {QStringLiteral("frmMain")});
        return;
    }

    // The same user gets the form back as it was, in its mode, and still with its changes.
    frmMain* main = app.mainWindow();
    QCOMPARE(
        openWindows(), (QStringList {QStringLiteral("frmMain"), QStringLiteral("frmPasswordDataEntry")}));
    entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
    // The restored form keeps the main window disabled, as an open account form does.
    QVERIFY(!main->isEnabled());
    // The draft is used up when the form is rebuilt from it.
    QVERIFY(!f.session.accountDraft());
    QCOMPARE(texts(entry), typed);
    // Clear All is enabled only in add mode, so this shows the mode came back.
    QCOMPARE(child(entry, "ClearAllButton")->isEnabled(), adding);
    QVERIFY(f.messages.shown.isEmpty());
    entry->close();
    QCOMPARE(f.messages.asked.size(), 1); // answered No
    QVERIFY(entry->isVisible());

    // An edit is tied again to its account: OK changes it, and its row, rather than adding one.
    QTest::mouseClick(child(entry, "OkButton"), Qt::LeftButton);
    const QStringList records = [&] {
        QStringList out;
        f.session.store().ReadRecords(DataFile::Accounts, [&](const Record& r) { out << r.text; });
        return out;
    }();
    // An added account is appended after alice's original one. An edit rewrites that single
    // record.
    const QString account = adding ? records.value(1) : records.value(0);
    QCOMPARE(records.size(), adding ? 2 : 1);
    QCOMPARE(f.messages.shown.size(), 1);
    // kAccountAdded is a C string and needs fromLatin1; kAccountChanged compares as it is.
    QCOMPARE(f.messages.shown[0].text, adding ? QString::fromLatin1(kAccountAdded) : kAccountChanged);
    const QStringList fields = account.split(u'~');
    QCOMPARE(fields.value(2), adding ? QStringLiteral("Typed, not saved") : QStringLiteral("Mail"));
    QCOMPARE(fields.value(3), QStringLiteral("8"));
    QCOMPARE(fields.value(7), QStringLiteral("7/4/2031"));
    QCOMPARE(fields.value(10), QStringLiteral("first\nsecond"));
    QCOMPARE(accountRows(main), adding ? 2 : 1);
    const QAbstractItemModel* list = view(main, "lvListView")->model();
    QStringList numbers;
    for (int row = 0; row < list->rowCount(); ++row)
        numbers << list->index(row, 2).data().toString();
    // Column 2 of the list shows the account number: 7 and 8 after an add, only 8 after an edit.
    QCOMPARE(numbers, adding ? (QStringList {QStringLiteral("7"), QStringLiteral("8")}) : QStringList {"8"});
}

void tst_AppController::draftOfAnAccountGoneMeanwhile()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QWidget* entry = openForm(app.mainWindow(), QStringLiteral("edit account"));
    trigger(app.mainWindow(), "mnuSystemLock");
    deleteClosedWindows();
    // The accounts file is deleted while locked, so the account being edited is gone when the
    // draft comes back.
    QVERIFY(QFile::remove(f.session.store().path(DataFile::Accounts)));

    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    entry = openWindow(QStringLiteral("frmPasswordDataEntry"));
    QVERIFY(entry);
    // Offered as a new account, with what was typed, and the user told why.
    QVERIFY(child(entry, "ClearAllButton")->isEnabled());
    QCOMPARE(child<QLineEdit>(entry, "AccountNameText")->text(), QStringLiteral("Mail"));
    QCOMPARE(child<QLineEdit>(entry, "PasswordText")->text(), QStringLiteral("changed, not saved"));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Account"));
    QVERIFY(f.messages.shown[0].text.contains(QStringLiteral("\"Mail\"")));
    // Restoring the draft wrote nothing; the file appears only after OK.
    QVERIFY(!QFile::exists(f.session.store().path(DataFile::Accounts)));

    QTest::mouseClick(child(entry, "OkButton"), Qt::LeftButton);
    QCOMPARE(f.messages.shown.last().text, QString::fromLatin1(kAccountAdded));
    QStringList records;
    f.session.store().ReadRecords(DataFile::Accounts, [&](const Record& r) { records << r.text; });
    QCOMPARE(records.size(), 1);
    // The first six fields are user, category, name, number, user id and password, with the edited
    // password.
    QCOMPARE(records[0].section(u'~', 0, 5), QStringLiteral("alice~Office~Mail~7~al~changed, not saved"));
}

void tst_AppController::idleLock()
{
    Fixture f;
    AppController app(f.session, f.messages);
    // A short timeout, so the lock comes within the wait below.
    app.setIdleTimeout(150ms);
    app.start();
    // Not while the sign-in screen shows.
    QVERIFY(!app.idleWatcher().isRunning());
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(app.idleWatcher().isRunning());
    QCOMPARE(app.idleWatcher().timeout(), 150ms);
    QPointer<QWidget> entry = openForm(app.mainWindow(), QStringLiteral("add account"));

    // Up to five seconds is allowed for a 150 ms timeout on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(app.signInScreen() && app.signInScreen()->isVisible(), 5000);
    QCOMPARE(openWindows(), QStringList {QStringLiteral("frmLogin1")});
    deleteClosedWindows();
    QVERIFY(!entry);
    // The idle lock saves the window settings as the command does.
    QVERIFY(!f.saved(QStringLiteral("MainWidth")).isEmpty());

    // The sign-in screen itself does not lock or go, however long it waits.
    QVERIFY(!app.idleWatcher().isRunning());
    // Well over the timeout, and the sign-in screen is still there.
    QTest::qWait(400);
    QVERIFY(app.signInScreen()->isVisible());
    // The watcher runs again after the new sign-in and locks again when left alone.
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QTRY_VERIFY_WITH_TIMEOUT(!app.mainWindow(), 5000);
}

void tst_AppController::inputPutsTheIdleLockOff()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.setIdleTimeout(400ms);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QWidget* entry = openForm(app.mainWindow(), QStringLiteral("add category"));
    QElapsedTimer typing;
    typing.start();
    // For 1.2 seconds, three timeouts long, a key comes every 100 ms. Each must restart the quiet
    // time, or the window would lock during the loop.
    while (typing.elapsed() < 1200) {
        QTest::keyClick(child(entry, "CategoryNameText"), Qt::Key_A);
        QTest::qWait(100);
        QVERIFY2(app.mainWindow(), "locked while typing");
    }
    // Once the typing stops, the lock follows.
    QTRY_VERIFY_WITH_TIMEOUT(!app.mainWindow(), 5000);
}

void tst_AppController::idleLockDismissesAnOpenQuestion_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("question of the main window") << "main window";
    QTest::newRow("message of a form") << "add category";
}

void tst_AppController::idleLockDismissesAnOpenQuestion()
{
    QFETCH(QString, where);
    Fixture f;
    RealBoxes boxes;
    // RealBoxes instead of ScriptedMessages, so a real modal box is open when the lock comes.
    AppController app(f.session, boxes);
    app.setIdleTimeout(300ms);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* main = app.mainWindow();
    const QByteArray accounts = f.bytes(DataFile::Accounts);
    const QByteArray categories = f.bytes(DataFile::Categories);

    // A message box waits for an answer when the lock comes: "delete this account?", or the refusal of
    // an empty category name. Closed unanswered, it deletes nothing.
    QWidget* asker = main;
    QWidget* ok = nullptr;
    if (where == QLatin1String("main window")) {
        QAbstractItemView* list = view(main, "lvListView");
        // An account must be current for Delete Account to ask.
        list->setCurrentIndex(list->model()->index(0, 0));
    } else {
        asker = openForm(main, where);
        // An empty name makes OK refuse with a message box.
        child<QLineEdit>(asker, "CategoryNameText")->clear();
        ok = child(asker, "OkButton");
    }
    boxes.asker = asker;
    // Queued, so the modal box runs its own loop from the event loop while QTRY waits below. A
    // direct call would leave the test stuck inside the box.
    QTimer::singleShot(0, main, [main, ok] {
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            trigger(main, "mnuAccountsDeleteAccount");
    });
    QTRY_VERIFY_WITH_TIMEOUT(boxes.shown == 1, 5000);
    // The idle lock arrives while the box waits, and closing it is left to the lock.
    QTRY_VERIFY_WITH_TIMEOUT(app.signInScreen() && app.signInScreen()->isVisible(), 5000);
    // No modal box is left once the sign-in screen shows.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes.shown, 1);
    // The command that showed the box went on in a whole window; the lock came after it.
    QCOMPARE(boxes.askerAliveAfter, QList<bool> {true});
    // The unanswered question deleted nothing and added nothing.
    QCOMPARE(f.bytes(DataFile::Accounts), accounts);
    QCOMPARE(f.bytes(DataFile::Categories), categories);
    deleteClosedWindows();
    QCOMPARE(openWindows(), QStringList {QStringLiteral("frmLogin1")});
}

void tst_AppController::lockMinutesFromTheSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("minutes");
    // With no setting the timeout is 10 minutes. "0" gives 0, the row named "never".
    QTest::newRow("missing") << QString() << 10;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("never") << "0" << 0;
}

void tst_AppController::lockMinutesFromTheSettings()
{
    QFETCH(QString, setting);
    QFETCH(int, minutes);
    Fixture f;
    // isNull tells the "missing" row apart from the rows that write a value.
    if (!setting.isNull())
        f.setSetting(QStringLiteral("LockMinutes"), setting);
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    // The setting is in minutes and the watcher holds milliseconds; 1 minute gives 60000 ms.
    QCOMPARE(app.idleWatcher().timeout(), std::chrono::milliseconds(std::chrono::minutes(minutes)));
    // Read at every sign-in: a change made meanwhile counts from the next one.
    trigger(app.mainWindow(), "mnuSystemLock");
    // Changed while locked, and read at the next sign-in.
    f.setSetting(QStringLiteral("LockMinutes"), QStringLiteral("3"));
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QCOMPARE(app.idleWatcher().timeout(), std::chrono::milliseconds(3min));
}

// F1 on the sign-in screen opens the main window's help, once, over the sign-in screen; it goes when the
// sign-in does. Without a help file, a message says so.
void tst_AppController::helpFromTheSignInScreen_data()
{
    QTest::addColumn<bool>("helpFile");
    QTest::addColumn<QString>("focus"); // where the keyboard is when F1 is pressed
    QTest::newRow("user id box") << true << "UserIdText";
    QTest::newRow("password box") << true << "PasswordText";
    QTest::newRow("no help file") << false << "UserIdText";
}

void tst_AppController::helpFromTheSignInScreen()
{
    QFETCH(bool, helpFile);
    QFETCH(QString, focus);
    Fixture f;
    if (helpFile)
        QVERIFY(f.withHelpFile());
    AppController app(f.session, f.messages);
    app.start();
    frmLogin1* login = app.signInScreen();
    // The window must be active for the key clicks to reach the chosen box.
    QVERIFY(QTest::qWaitForWindowActive(login));
    QWidget* box = login->findChild<QWidget*>(focus);
    box->setFocus();

    QTest::keyClick(box, Qt::Key_F1);
    QTest::keyClick(box, Qt::Key_F1); // a second F1 brings the same window forward

    if (!helpFile) {
        // Without the file, each F1 gives its own message, so there are two.
        QCOMPARE(f.messages.shown.size(), 2);
        QCOMPARE(f.messages.shown[0].title, QStringLiteral("Help"));
        QVERIFY(f.messages.shown[0].text.contains(QLatin1String(kHelpFileName)));
        QCOMPARE(openWindows(), QStringList {QStringLiteral("frmLogin1")});
        return;
    }
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(openWindows(), (QStringList {QStringLiteral("frmHelp"), QStringLiteral("frmLogin1")}));
    QWidget* help = openWindow(QStringLiteral("frmHelp"));
    // The help window's transient parent is the sign-in screen, so it stays above it.
    QVERIFY(help->windowHandle() && help->windowHandle()->transientParent() == login->windowHandle());
    QPointer<QWidget> guard(help);

    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    deleteClosedWindows();
    // Signing in removes the help window.
    QVERIFY(guard.isNull());
    QCOMPARE(openWindows(), QStringList {QStringLiteral("frmMain")});
}

void tst_AppController::protectedVaultCountsLinesThatDoNotOpen()
{
    Fixture f;
    f.protectAlice();
    f.session.setToday(QDate(2026, 12, 20)); // alice's one account expires within the month
    // A standard record slipped into her finished vault, and one of her sealed lines with a byte changed.
    QString sealed;
    // The callback keeps the last record read, which is alice's only account, sealed by
    // protectAlice.
    f.session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) { sealed = record.text; });
    QVERIFY(IsProtectedText(sealed));
    // One character three from the end is set to A, or to B if it already is A, so the line surely
    // differs.
    const qsizetype last = sealed.size() - 3;
    sealed[last] = sealed[last] == u'A' ? u'B' : u'A';
    QFile accounts(f.session.store().path(DataFile::Accounts));
    QVERIFY(accounts.open(QIODevice::Append));
    // Each line is enciphered with EncryptText and ended with CR LF.
    accounts.write(EncryptText(sealed) + "\r\n");
    // A standard record for alice, planted in a protected vault.
    accounts.write(EncryptText(u"alice~Office~Planted~1~x~y~1/1/2026~1/1/2030~1/1/2026~~~") + "\r\n");
    accounts.close();

    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* main = app.mainWindow();
    // Only the intact account is listed; the altered line and the planted one are both left out.
    QCOMPARE(accountRows(main), 1);
    const QString status = main->findChild<QLabel*>(QStringLiteral("sbStatusText"))->text();
    // The status bar counts both unreadable lines and still reports the password expiring within
    // the month.
    QVERIFY2(
        status.startsWith(QLatin1String("2 records of your vault could not be opened")), qPrintable(status));
    QVERIFY2(status.contains(QLatin1String("1 password expires within")), qPrintable(status));
    // The count goes to the status bar only, never to a message box.
    QVERIFY(f.messages.shown.isEmpty());

    // Bob's vault is standard: nothing is counted for him.
    trigger(main, "mnuSystemLock");
    signIn(app, QStringLiteral("bob"), QStringLiteral("hunter2"));
    QVERIFY(!app.mainWindow()
                 ->findChild<QLabel*>(QStringLiteral("sbStatusText"))
                 ->text()
                 .contains(QLatin1String("could not be opened")));
}

QTEST_MAIN(tst_AppController)
#include "tst_appcontroller.moc"
