// The screens of protected vaults, driven as a person drives them: the New User form's check box, the
// System menu's Protect Vault and Remove Protection with their forms, lock and sign-in again.
#include "AppProbes.h"

#include "app/AppController.h"
#include "cipher/RecordCipher.h"
#include "cipher/VaultCrypto.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"
#include "users/VaultOperations.h"
#include "users/frmLogin1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Alice's one account record in the '~'-separated text the store holds. Its pieces "Office~Mail"
// and "mailpw" are searched for later to show that protected files no longer reveal them.
const QString kAccountLine = QStringLiteral("alice~Office~Mail~7~al~mailpw~1/1/2026~1/1/2027~1/1/2026~~~");
// The exact text both vault forms show when the typed master password does not match.
const QString kWrongPassword = QStringLiteral("The master password is not correct. Nothing was changed.");

// Sets up a data folder holding two standard users, alice/secret and bob/hunter2, each with an
// Office category and one account. The messages object records each box shown, so nothing waits
// for a click.
struct Fixture
{
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before the session takes its path.
    Session session {dir.path()};
    ScriptedMessages messages;

    Fixture()
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        // The lowest derivation cost keeps each sign-in and protect quick. Tests that need a long
        // derivation raise it again.
        session.store().setKdfParams(MinimumKdfParams());
        for (const QString& line : {QStringLiteral("alice~secret~"), QStringLiteral("bob~hunter2~")})
            append(DataFile::Users, line);
        append(DataFile::Categories, QStringLiteral("alice~Office~"));
        append(DataFile::Categories, QStringLiteral("bob~Office~"));
        append(DataFile::Accounts, kAccountLine);
        append(
            DataFile::Accounts, QStringLiteral("bob~Office~Bank~1~bo~bankpw~1/1/2026~1/1/2027~1/1/2026~~~"));
    }
    // QVERIFY returns only from this helper: a failed append is recorded while the constructor
    // carries on.
    void append(DataFile file, const QString& record)
    {
        QVERIFY(session.store().AppendRecord(file, record).ok());
    }
    // Every file of the data folder with its bytes; the settings and the lock file aside.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> found;
        const QDir folder(dir.path());
        for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            if (info.suffix() == QLatin1String("ini") || info.fileName().endsWith(QLatin1String(".lock")))
                continue;
            QFile f(info.filePath());
            found.insert(info.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return found;
    }
    // The record texts of every data file and companion, one list.
    QStringList recordTexts() const
    {
        QStringList texts;
        for (const QByteArray& bytes : files()) {
            for (const QByteArray& line : bytes.split('\n')) {
                if (!line.trimmed().isEmpty())
                    texts << DecryptText(line.trimmed());
            }
        }
        return texts;
    }
    // Reads only the file the store uses for this kind. A missing file gives an empty list.
    QStringList records(DataFile file) const
    {
        QStringList texts;
        QFile f(session.store().path(file));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                if (!line.trimmed().isEmpty())
                    texts << DecryptText(line.trimmed());
            }
        }
        return texts;
    }
};

void typeInto(QWidget* form, const char* box, const QString& text)
{
    auto* edit = child<QLineEdit>(form, box);
    QVERIFY2(edit, box);
    edit->setFocus();
    // Key clicks carry Latin-1 only; other characters come as a paste would bring them.
    if (QString::fromLatin1(text.toLatin1()) == text)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// The boxes are set directly rather than typed. After the click, the helper waits for the sign-in
// work to finish before the caller looks at the windows.
void signIn(AppController& app, const QString& id, const QString& password)
{
    frmLogin1* login = app.signInScreen();
    QVERIFY(login && login->isVisible());
    child<QLineEdit>(login, "UserIdText")->setText(id);
    child<QLineEdit>(login, "PasswordText")->setText(password);
    QTest::mouseClick(child(login, "cmdSignIn"), Qt::LeftButton);
    QVERIFY(waitForWork(login));
}

QAction* item(QWidget* main, const char* name)
{
    return main->findChild<QAction*>(QLatin1String(name));
}

// Which of the two vault items the System menu shows: "protect", "remove", or what is wrong.
QString vaultItemShown(QWidget* main)
{
    QAction* protect = item(main, "mnuSystemProtectVault");
    QAction* remove = item(main, "mnuSystemRemoveProtection");
    // "missing" means an action was not found by object name, which keeps a bad name from crashing
    // the test.
    if (!protect || !remove)
        return QStringLiteral("missing");
    if (protect->isVisible() && remove->isVisible())
        return QStringLiteral("both");
    if (!protect->isVisible() && !remove->isVisible())
        return QStringLiteral("neither");
    // Exactly one item is visible here, so the one shown decides the answer.
    return protect->isVisible() ? QStringLiteral("protect") : QStringLiteral("remove");
}

// Opens the vault form from the System menu, types the texts in its boxes and presses Enter.
QWidget* submitVaultForm(QWidget* main, const char* menuItem, const char* formName, const QString& password,
    const QString& newPassword = {}, const QString& reentered = {})
{
    // Triggering the action is what the menu click would do. The form then has to appear as a
    // top-level window.
    item(main, menuItem)->trigger();
    QWidget* form = openWindow(QLatin1String(formName));
    if (!form)
        return nullptr;
    typeInto(form, "PasswordText", password);
    // An empty new password leaves its box untouched, which is the Protect case that keeps the
    // present password.
    if (!newPassword.isEmpty())
        typeInto(form, "NewPasswordText", newPassword);
    if (!reentered.isEmpty())
        typeInto(form, "ReenterPasswordText", reentered);
    // Enter on the focused box activates the form's default button.
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    // Null when the form never opened or its work did not finish. A refused form is returned while
    // still open.
    return waitForWork(form) ? form : nullptr;
}

} // namespace

class tst_VaultScreens : public QObject
{
    Q_OBJECT
private slots:
    // Each case needs the cipher library ready before anything is encrypted.
    void initTestCase() { QVERIFY(CryptoReady()); }
    // Deletes closed windows after each case, so the windows one case leaves do not turn up in the
    // next case's searches.
    void cleanup() { deleteClosedWindows(); }

    void formsCarryNamesAndButtons_data();
    void formsCarryNamesAndButtons();
    void menuFollowsTheVault_data();
    void menuFollowsTheVault();
    void refusedProtectChangesNoFileAndKeepsTheForm_data();
    void refusedProtectChangesNoFileAndKeepsTheForm();
    void cancelClearsThePasswords();
    void protectThenLockThenSignIn_data();
    void protectThenLockThenSignIn();
    void removePutsBackTheStandardForm();
    void newUserCheckBox_data();
    void newUserCheckBox();
    void signInKeepsTheWindowPainting();
    void secondPressStartsNothing_data();
    void secondPressStartsNothing();
    void lockOrEndWaitsForTheDerivation_data();
    void lockOrEndWaitsForTheDerivation();
};

void tst_VaultScreens::formsCarryNamesAndButtons_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("protect") << "mnuSystemProtectVault"
                             << "frmProtectVault"
                             << QStringList {"PasswordText", "NewPasswordText", "ReenterPasswordText"};
    QTest::newRow("remove") << "mnuSystemRemoveProtection"
                            << "frmRemoveProtection" << QStringList {"PasswordText"};
}

// Each form: its boxes with accessible names, the keyboard in the first, tab order boxes then Ok then
// Cancel, Escape closes it with nothing changed.
void tst_VaultScreens::formsCarryNamesAndButtons()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, form);
    QFETCH(QStringList, boxes);
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    // Remove Protection is offered only on a protected vault, so the case protects first, keeping
    // the present password.
    if (form == QLatin1String("frmRemoveProtection")) {
        // Protected first, through the other form.
        QVERIFY(submitVaultForm(app.mainWindow(), "mnuSystemProtectVault", "frmProtectVault", "secret"));
        deleteClosedWindows();
    }
    frmMain* main = app.mainWindow();
    QVERIFY(main);
    // Files and messages are captured after sign-in, so the final comparison shows that Escape
    // changed nothing.
    const auto before = f.files();
    f.messages.shown.clear();

    main->findChild<QAction*>(menuItem)->trigger();
    QWidget* window = openWindow(form);
    QVERIFY(window);
    // The main window stays disabled while the form is open.
    QVERIFY(!main->isEnabled());
    QCOMPARE(window->focusWidget(), child(window, "PasswordText"));
    QStringList order;
    QWidget* at = window->focusWidget();
    // Walks the focus chain from the first box, skipping widgets that take no focus. For the
    // Protect form that is 3 boxes plus Ok and Cancel, 5 names in all.
    for (int i = 0; i < boxes.size() + 2; ++i, at = at->nextInFocusChain()) {
        while (at->focusPolicy() == Qt::NoFocus)
            at = at->nextInFocusChain();
        order << at->objectName();
    }
    QCOMPARE(order, boxes + QStringList({"cmdOk", "cmdCancel"}));
    for (const QString& box : boxes)
        QVERIFY2(!window->findChild<QLineEdit*>(box)->accessibleName().isEmpty(), qPrintable(box));
    // Ok must be the default button so that Enter submits from any box.
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("cmdOk"))->isDefault());

    // A QPointer turns null once the form is deleted, which proves Escape closed it rather than
    // hiding it.
    QPointer<QWidget> guard(window);
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    deleteClosedWindows();
    QVERIFY(guard.isNull());
    QVERIFY(main->isEnabled());
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.files(), before);
}

void tst_VaultScreens::menuFollowsTheVault_data()
{
    QTest::addColumn<QString>("vault");
    QTest::addColumn<QString>("shown");
    QTest::newRow("standard") << "none"
                              << "protect";
    QTest::newRow("protection unfinished") << "unfinished"
                                           << "both";
    QTest::newRow("protected") << "finished"
                               << "remove";
}

void tst_VaultScreens::menuFollowsTheVault()
{
    QFETCH(QString, vault);
    QFETCH(QString, shown);
    Fixture f;
    // "none" signs in with no open vault. Otherwise alice gets an open vault with a fresh random
    // key, and the finished flag separates a protection still under way from a completed one.
    std::shared_ptr<OpenVault> open;
    if (vault != QLatin1String("none")) {
        open = std::make_shared<OpenVault>();
        open->owner = QStringLiteral("alice");
        open->key = SecretBytes::random(kVaultKeyBytes);
        open->finished = vault == QLatin1String("finished");
    }
    // Sign-in goes straight to the session and the main window is built directly, so no sign-in
    // form is involved.
    f.session.signIn(QStringLiteral("alice"), QStringLiteral("secret"), open);
    frmMain main(f.session, f.messages);
    QCOMPARE(vaultItemShown(&main), shown);
    QCOMPARE(item(&main, "mnuSystemProtectVault")->text(), QStringLiteral("&Protect Vault..."));
    QCOMPARE(item(&main, "mnuSystemRemoveProtection")->text(), QStringLiteral("&Remove Protection..."));
    // In the System menu, before Lock.
    const QList<QAction*> system = main.findChild<QMenu*>(QStringLiteral("mnuSystem"))->actions();
    QVERIFY(system.contains(item(&main, "mnuSystemProtectVault")));
    QCOMPARE(system.last(), item(&main, "mnuSystemLock"));
}

void tst_VaultScreens::refusedProtectChangesNoFileAndKeepsTheForm_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("reentered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Differs from "secret" only in case, so the password check must be case-sensitive.
    QTest::newRow("wrong password") << "Secret"
                                    << ""
                                    << "" << kWrongPassword << "PasswordText";
    // This row signs in with a password that the file no longer holds.
    QTest::newRow("sign-in password gone stale") << "old"
                                                 << ""
                                                 << "" << kWrongPassword << "PasswordText";
    // Mismatched typings are refused, with focus sent to the second typing.
    QTest::newRow("new passwords differ") << "secret"
                                          << "brand new"
                                          << "brand nwe"
                                          << "The new master password and its second typing do not match."
                                          << "ReenterPasswordText";
    // A character outside Windows-1252 is refused. The message text is not pinned, only the title,
    // the focus on the new-password box and the unchanged files.
    QTest::newRow("new password outside Windows-1252")
        << "secret" << QString::fromUtf8("pass\u4e2d") << QString::fromUtf8("pass\u4e2d") << ""
        << "NewPasswordText";
}

void tst_VaultScreens::refusedProtectChangesNoFileAndKeepsTheForm()
{
    QFETCH(QString, password);
    QFETCH(QString, newPassword);
    QFETCH(QString, reentered);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    // A password changed after sign-in in another way leaves the typed one behind: the file decides.
    if (password == QLatin1String("old")) {
        QVERIFY(f.session.store()
                    .RewriteDataFile(DataFile::Users,
                        [](const Record& record) {
                            return record.text.startsWith(QLatin1String("alice~"))
                                ? RewriteAction::replace(QStringLiteral("alice~old~"))
                                : RewriteAction::keep();
                        })
                    .ok());
        signIn(app, QStringLiteral("alice"), QStringLiteral("old"));
        QVERIFY(f.session.store()
                    .RewriteDataFile(DataFile::Users,
                        [](const Record& record) {
                            return record.text.startsWith(QLatin1String("alice~"))
                                ? RewriteAction::replace(QStringLiteral("alice~secret~"))
                                : RewriteAction::keep();
                        })
                    .ok());
    } else {
        signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    }
    frmMain* main = app.mainWindow();
    QVERIFY(main);
    const auto before = f.files();

    QWidget* form
        = submitVaultForm(main, "mnuSystemProtectVault", "frmProtectVault", password, newPassword, reentered);
    QVERIFY(form);
    deleteClosedWindows();
    // Exactly one box, titled Protect Vault, reports the refusal.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Protect Vault"));
    if (!message.isEmpty())
        QCOMPARE(f.messages.shown[0].text, message);
    // The form stays open with focus on the box that needs correcting.
    QVERIFY(openWindow(QStringLiteral("frmProtectVault")));
    QCOMPARE(form->focusWidget()->objectName(), focus);
    // A refusal writes no file, the menu still offers Protect, and the session does not count as
    // protected.
    QCOMPARE(f.files(), before);
    QCOMPARE(vaultItemShown(main), QStringLiteral("protect"));
    QVERIFY(!f.session.vaultProtected());
}

void tst_VaultScreens::cancelClearsThePasswords()
{
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    app.mainWindow()->findChild<QAction*>(QStringLiteral("mnuSystemProtectVault"))->trigger();
    QWidget* form = openWindow(QStringLiteral("frmProtectVault"));
    QVERIFY(form);
    QList<QPointer<QLineEdit>> boxes;
    for (const char* name : {"PasswordText", "NewPasswordText", "ReenterPasswordText"}) {
        typeInto(form, name, QStringLiteral("typed"));
        boxes << child<QLineEdit>(form, name);
    }
    // Cancel closes the form, but the form is not yet deleted because deleteClosedWindows has not
    // run. The boxes are still alive here and must already be empty.
    QTest::mouseClick(child(form, "cmdCancel"), Qt::LeftButton);
    // Not yet deleted: what it still holds is what a closed form keeps.
    for (const QPointer<QLineEdit>& box : boxes) {
        QVERIFY(box);
        QCOMPARE(box->text(), QString());
    }
}

void tst_VaultScreens::protectThenLockThenSignIn_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("present password kept") << "";
    QTest::newRow("new password") << "n3w-Master";
}

// Protect: the files hold no field of the user and no password in the standard form, the menu switches,
// the list still shows the account; after a lock the password that is now in force signs in.
void tst_VaultScreens::protectThenLockThenSignIn()
{
    QFETCH(QString, newPassword);
    // The password in force after protecting: the typed new one, or "secret" when the new-password
    // boxes are left empty.
    const QString inForce = newPassword.isEmpty() ? QStringLiteral("secret") : newPassword;
    Fixture f;
    const QStringList bobLines {QStringLiteral("bob~hunter2~"), QStringLiteral("bob~Office~"),
        QStringLiteral("bob~Office~Bank~1~bo~bankpw~1/1/2026~1/1/2027~1/1/2026~~~")};
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* main = app.mainWindow();
    QVERIFY(main);
    QCOMPARE(vaultItemShown(main), QStringLiteral("protect"));

    // The new password goes into both the new and the second-typing boxes. In the empty row both
    // are left untouched.
    QVERIFY(submitVaultForm(
        main, "mnuSystemProtectVault", "frmProtectVault", "secret", newPassword, newPassword));
    deleteClosedWindows();
    QVERIFY(!openWindow(QStringLiteral("frmProtectVault")));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Protect Vault"));
    QCOMPARE(f.messages.shown[0].icon, MessageIcon::Information);
    QVERIFY(main->isEnabled());
    QCOMPARE(vaultItemShown(main), QStringLiteral("remove"));
    QVERIFY(f.session.vaultProtected());
    // Once the vault is protected, the session keeps no plain copy of the password.
    QCOMPARE(f.session.SignedInUser.password, QString());
    QCOMPARE(accountRows(main), 1);

    // Every alice record must be in protected form. Her password, the password in force, her
    // account password and her category/account pair must appear only in bob's standard lines, and
    // bob's three lines must survive unchanged.
    const QStringList texts = f.recordTexts();
    for (const QString& text : texts) {
        if (text.startsWith(QLatin1String("alice~")))
            QVERIFY2(IsProtectedText(text), qPrintable(text));
        for (const QString& secret :
            {QStringLiteral("secret"), QStringLiteral("mailpw"), QStringLiteral("Office~Mail"), inForce})
            QVERIFY2(!text.contains(secret) || text.startsWith(QLatin1String("bob~")), qPrintable(text));
    }
    for (const QString& line : bobLines)
        QVERIFY(texts.contains(line));

    // A lock closes the open vault, so the session reports as unprotected until the next sign-in.
    item(main, "mnuSystemLock")->trigger();
    deleteClosedWindows();
    QVERIFY(!f.session.vaultProtected());
    // After protecting with a new password, the old "secret" must no longer open a main window.
    if (!newPassword.isEmpty()) {
        signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
        QVERIFY(!app.mainWindow());
    }
    signIn(app, QStringLiteral("alice"), inForce);
    main = app.mainWindow();
    QVERIFY(main);
    // Waits until the window is on screen before counting the rows of its list.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QCOMPARE(accountRows(main), 1);
    QCOMPARE(vaultItemShown(main), QStringLiteral("remove"));
}

// Remove Protection: a wrong password changes nothing; the right one writes the very lines a standard
// vault holds, and the menu, the session and the next sign-in follow.
void tst_VaultScreens::removePutsBackTheStandardForm()
{
    Fixture f;
    // The standard texts are captured before protection, so removal must restore exactly these
    // records.
    const QStringList standardUsers = f.records(DataFile::Users);
    const QStringList standardAccounts = f.records(DataFile::Accounts);
    AppController app(f.session, f.messages);
    app.start();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(submitVaultForm(app.mainWindow(), "mnuSystemProtectVault", "frmProtectVault", "secret"));
    deleteClosedWindows();
    frmMain* main = app.mainWindow();
    QCOMPARE(vaultItemShown(main), QStringLiteral("remove"));
    f.messages.shown.clear();
    const auto protectedFiles = f.files();

    // The wrong password gets one message, focus back in the password box and protected files that
    // are byte for byte unchanged.
    QWidget* form = submitVaultForm(main, "mnuSystemRemoveProtection", "frmRemoveProtection", "wrong");
    QVERIFY(form);
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].text, kWrongPassword);
    QCOMPARE(form->focusWidget()->objectName(), QStringLiteral("PasswordText"));
    QCOMPARE(f.files(), protectedFiles);
    // The same form is reused with the right password, and Enter is pressed again.
    child<QLineEdit>(form, "PasswordText")->setText(QStringLiteral("secret"));
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    QVERIFY(waitForWork(form));
    deleteClosedWindows();
    QVERIFY(!openWindow(QStringLiteral("frmRemoveProtection")));
    // The second message is the success notice of the removal.
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.shown[1].title, QStringLiteral("Remove Protection"));

    QCOMPARE(f.records(DataFile::Users), standardUsers);
    QCOMPARE(f.records(DataFile::Accounts), standardAccounts);
    QCOMPARE(vaultItemShown(main), QStringLiteral("protect"));
    QVERIFY(!f.session.vaultProtected());
    // After removal, the session again holds the plain password used by the standard form.
    QCOMPARE(f.session.SignedInUser.password, QStringLiteral("secret"));
    QCOMPARE(accountRows(main), 1);

    // A lock followed by a standard sign-in with "secret" must still show alice's one account.
    item(main, "mnuSystemLock")->trigger();
    deleteClosedWindows();
    signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(app.mainWindow());
    QCOMPARE(accountRows(app.mainWindow()), 1);
}

void tst_VaultScreens::newUserCheckBox_data()
{
    QTest::addColumn<bool>("check");
    QTest::newRow("left unchecked") << false;
    QTest::newRow("checked") << true;
}

// Unchecked, the form writes the standard lines it always wrote; checked, the user line and categories
// are protected, the password is in no file, and the new user signs in to the seven categories.
void tst_VaultScreens::newUserCheckBox()
{
    QFETCH(bool, check);
    const QString password = QStringLiteral("Kq7-distinct");
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    // Clicking the New User label on the sign-in screen opens the New User form.
    QTest::mouseClick(child(app.signInScreen(), "lblNewUser"), Qt::LeftButton);
    QWidget* form = openWindow(QStringLiteral("frmNewUser"));
    QVERIFY(form);
    auto* box = child<QCheckBox>(form, "chkProtectVault");
    QVERIFY(box);
    // The visible text carries an '&' keyboard mnemonic. The accessible name is the same words
    // without it.
    QCOMPARE(box->text(), QStringLiteral("&Protect my vault with this master password"));
    QCOMPARE(box->accessibleName(), QStringLiteral("Protect my vault with this master password"));
    QVERIFY(!box->isChecked());
    // After the password boxes, before the buttons.
    QCOMPARE(child(form, "ReenterPasswordText")->nextInFocusChain(), box);

    typeInto(form, "UserIdText", QStringLiteral("dave"));
    typeInto(form, "PasswordText", password);
    typeInto(form, "ReenterPasswordText", password);
    if (check) {
        box->setFocus();
        // Space toggles the focused check box, as a keyboard user would do.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
    }
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    QVERIFY(waitForWork(form));
    deleteClosedWindows();
    QVERIFY(!openWindow(QStringLiteral("frmNewUser")));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("New User"));

    const QStringList users = f.records(DataFile::Users);
    // The third user line is dave's, after alice and bob.
    QCOMPARE(users.size(), 3);
    int daveCategories = 0;
    // Dave gets 7 categories, protected exactly when the box was checked.
    for (const QString& text : f.records(DataFile::Categories)) {
        if (text.startsWith(QLatin1String("dave~"))) {
            ++daveCategories;
            QCOMPARE(IsProtectedText(text), check);
        }
    }
    QCOMPARE(daveCategories, 7);
    if (check) {
        // A protected user line keeps the id in plain text, followed by the "tvu2:" marker.
        QVERIFY(users[2].startsWith(QLatin1String("dave~tvu2:")));
        // The password must appear neither in any decrypted record nor in the raw bytes of any
        // file.
        for (const QString& text : f.recordTexts())
            QVERIFY2(!text.contains(password), qPrintable(text));
        for (const QByteArray& bytes : f.files())
            QVERIFY(!bytes.contains(password.toLatin1()));
    } else {
        // Unchecked, the line is the standard "dave~<password>~", and the Office category is
        // stored in plain text.
        QCOMPARE(users[2], QStringLiteral("dave~") + password + QStringLiteral("~"));
        QVERIFY(f.records(DataFile::Categories).contains(QStringLiteral("dave~Office~")));
    }

    signIn(app, QStringLiteral("dave"), password);
    frmMain* main = app.mainWindow();
    QVERIFY(main);
    const QAbstractItemModel* tree = child<QAbstractItemView>(main, "tvTreeView")->model();
    // The first top-level item of the tree holds the 7 categories as its rows.
    QCOMPARE(tree->rowCount(tree->index(0, 0)), 7);
    QCOMPARE(vaultItemShown(main), check ? QStringLiteral("remove") : QStringLiteral("protect"));
}

// A frozen window would let the timer fire once at most, after the derivation.
void tst_VaultScreens::signInKeepsTheWindowPainting()
{
    Fixture f;
    // A costlier derivation keeps the sign-in running long enough for several timer ticks.
    f.session.store().setKdfParams({8, quint64(32) << 20});
    std::shared_ptr<OpenVault> vault;
    // Alice's vault is protected directly, before the app starts, so the sign-in has to derive the
    // key.
    QVERIFY(
        ProtectVault(f.session.store(), {QStringLiteral("alice"), QStringLiteral("secret"), {}, {}}, &vault)
            .succeeded());
    AppController app(f.session, f.messages);
    app.start();
    frmLogin1* login = app.signInScreen();
    QVERIFY(QTest::qWaitForWindowExposed(login));
    typeInto(login, "UserIdText", QStringLiteral("alice"));
    typeInto(login, "PasswordText", QStringLiteral("secret"));
    // The sign-in form's worker is a direct child. The QPointer turns null if that worker is
    // deleted.
    const QPointer<WorkerTask> task = login->findChild<WorkerTask*>(QString(), Qt::FindDirectChildrenOnly);
    int ticks = 0;
    QTimer timer;
    // Counts ticks only while the worker runs, and asks for a repaint each time. Every 2 ms during
    // the derivation, the event loop must keep running.
    connect(&timer, &QTimer::timeout, this, [&] {
        if (task && task->isRunning()) {
            ++ticks;
            login->update();
        }
    });
    timer.start(2);

    QTest::mouseClick(child(login, "cmdSignIn"), Qt::LeftButton);
    QVERIFY(waitForWork(login));
    timer.stop();
    // At least 3 ticks shows the event loop kept running during the derivation. The message gives
    // the count on failure.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(app.mainWindow());
    QVERIFY(f.session.vaultProtected());
}

void tst_VaultScreens::secondPressStartsNothing_data()
{
    QTest::addColumn<bool>("protectForm");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pressEnter"); // the second time; else a second click
    QTest::newRow("Sign In clicked twice") << false << "secret" << false;
    QTest::newRow("Sign In refused, Enter pressed again") << false << "wrong" << true;
    QTest::newRow("Protect Vault Ok, Enter pressed again") << true << "secret" << true;
}

// While the key derivation runs the form's controls are disabled under the busy cursor, and a second
// press starts no second run; afterwards the form takes input again.
void tst_VaultScreens::secondPressStartsNothing()
{
    QFETCH(bool, protectForm);
    QFETCH(QString, password);
    QFETCH(bool, pressEnter);
    Fixture f;
    AppController app(f.session, f.messages);
    app.start();
    QWidget* form = app.signInScreen();
    const char* okName = "cmdSignIn";
    // The Protect row needs a signed-in session, and its Ok button is named cmdOk rather than
    // cmdSignIn.
    if (protectForm) {
        signIn(app, QStringLiteral("alice"), QStringLiteral("secret"));
        item(app.mainWindow(), "mnuSystemProtectVault")->trigger();
        form = openWindow(QStringLiteral("frmProtectVault"));
        okName = "cmdOk";
    } else {
        typeInto(form, "UserIdText", QStringLiteral("alice"));
    }
    QVERIFY(form);
    typeInto(form, "PasswordText", password);
    // The spy counts how many times the form's worker starts.
    auto* task = form->findChild<WorkerTask*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(task);
    QSignalSpy started(task, &WorkerTask::started);
    auto* ok = child<QPushButton>(form, okName);

    // The first press must disable Ok and the password box and set the wait cursor before the work
    // ends.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!ok->isEnabled());
    QVERIFY(!child(form, "PasswordText")->isEnabled());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The second press comes while the controls are disabled: either Enter on the form or a click
    // on the disabled button.
    if (pressEnter)
        QTest::keyClick(form, Qt::Key_Return);
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(waitForWork(form));

    // Only one run started, and the busy cursor is gone once the work ends.
    QCOMPARE(started.size(), 1);
    QVERIFY(!QGuiApplication::overrideCursor());
    if (protectForm) {
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.shown[0].title, QStringLiteral("Protect Vault"));
        QVERIFY(f.session.vaultProtected());
    } else if (password == QLatin1String("secret")) {
        QVERIFY(f.messages.shown.isEmpty());
        QVERIFY(app.mainWindow());
    } else {
        QCOMPARE(f.messages.shown.size(), 1);
        QVERIFY(!app.mainWindow());
        QVERIFY(ok->isEnabled());
        QCOMPARE(form->focusWidget(), child(form, "UserIdText"));
    }
}

void tst_VaultScreens::lockOrEndWaitsForTheDerivation_data()
{
    QTest::addColumn<bool>("lock"); // else the program ends
    QTest::newRow("lock") << true;
    QTest::newRow("end of the program") << false;
}

// A lock, or the end of the program, while Protect Vault derives its key: the change runs to its end
// before the form goes, shows nothing over the lock, and leaves a vault that opens.
void tst_VaultScreens::lockOrEndWaitsForTheDerivation()
{
    QFETCH(bool, lock);
    Fixture f;
    // Costly enough that the derivation is still running when the lock comes.
    f.session.store().setKdfParams({4, quint64(32) << 20});
    // Held in a unique_ptr so that reset() can stand for the end of the program by destroying the
    // controller while the derivation runs.
    auto app = std::make_unique<AppController>(f.session, f.messages);
    app->start();
    signIn(*app, QStringLiteral("alice"), QStringLiteral("secret"));
    frmMain* main = app->mainWindow();
    QVERIFY(main);
    item(main, "mnuSystemProtectVault")->trigger();
    QWidget* form = openWindow(QStringLiteral("frmProtectVault"));
    QVERIFY(form);
    typeInto(form, "PasswordText", QStringLiteral("secret"));
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    const QPointer<WorkerTask> task = form->findChild<WorkerTask*>(QString(), Qt::FindDirectChildrenOnly);
    // The worker must still be running when the lock or the reset comes, or the case proves
    // nothing.
    QVERIFY(task && task->isRunning());

    // Lock, or destroy the controller. Either one must return only after the worker has stopped.
    if (lock)
        item(main, "mnuSystemLock")->trigger();
    else
        app.reset();
    QVERIFY(!task || !task->isRunning());
    QVERIFY(!QGuiApplication::overrideCursor());
    deleteClosedWindows();
    QVERIFY(!openWindow(QStringLiteral("frmProtectVault")));
    // No message may appear: neither the Protect success box nor any error over the lock.
    QVERIFY(f.messages.shown.isEmpty());

    // Every alice record in the three files is protected, so the change ran to completion instead
    // of stopping halfway.
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
        for (const QString& text : f.records(file)) {
            if (text.startsWith(QLatin1String("alice~")))
                QVERIFY2(IsProtectedText(text), qPrintable(text));
        }
    }
    // After the reset, a fresh controller on the same session stands for the next start of the
    // program.
    if (!app) {
        app = std::make_unique<AppController>(f.session, f.messages);
        app->start();
    }
    // The finished vault opens with "secret", shows the one account and offers Remove Protection.
    signIn(*app, QStringLiteral("alice"), QStringLiteral("secret"));
    QVERIFY(app->mainWindow());
    QVERIFY(f.session.vaultProtected());
    QCOMPARE(accountRows(app->mainWindow()), 1);
    QCOMPARE(vaultItemShown(app->mainWindow()), QStringLiteral("remove"));
}

QTEST_MAIN(tst_VaultScreens)
#include "tst_vaultscreens.moc"
