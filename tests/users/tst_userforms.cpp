/*
 * Drives the sign-in screen and the forms it opens as a user would, with QTest keystrokes and
 * mouse clicks, against a Session built on a seeded temporary directory. Message boxes go to a
 * ScriptedMessages object that records what was shown and asked and supplies scripted answers, so
 * no dialog blocks a test. Forms that derive keys own a WorkerTask child, and tests wait for it
 * before checking results. Forms that close themselves are deleted on close, so flushDeletes has
 * to run before a QPointer to one of them is checked for null.
 */
#include "UserFixture.h"

#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "common/WorkerTask.h"
#include "users/frmChangePassword.h"
#include "users/frmLogin1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace UserFixture;

namespace {

template<typename T = QWidget>
T* child(QWidget* form, const QString& name)
{
    // Searches the whole subtree, so nested controls are found by object name alone.
    T* found = form->findChild<T*>(name);
    // A missing control is reported with both names and null is returned, which makes a renamed
    // widget easy to trace from the test log.
    if (!found)
        qWarning() << "no control" << name << "in" << form->objectName();
    return found;
}

void type(QWidget* form, const QString& box, const QString& text)
{
    // Focus goes to the box before typing, as a click would, so the form's focus widget is the box
    // last typed into.
    auto* edit = child<QLineEdit>(form, box);
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

void click(QWidget* form, const QString& control)
{
    QTest::mouseClick(child(form, control), Qt::LeftButton);
}

// Waits until the key derivation that the form started, if any, has ended and its result is applied.
bool waitForWork(QWidget* form)
{
    // Only a direct WorkerTask child of the form counts. The QPointer becomes null if the task is
    // deleted, and the wait treats that the same as a finished task. A form that started no
    // derivation makes the wait return at once; otherwise it gives up after 20 seconds and returns
    // false.
    const QPointer<WorkerTask> task = form->findChild<WorkerTask*>(QString(), Qt::FindDirectChildrenOnly);
    return QTest::qWaitFor([&] { return !task || !task->isRunning(); }, 20000);
}

// Lets a form that closed itself with WA_DeleteOnClose go.
void flushDeletes()
{
    // Deferred deletes normally wait for the event loop. Sending them here lets a test check a
    // QPointer straight after a form closed itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The trailing blanks are part of the message and are compared exactly.
const QString kAdded = QStringLiteral("New User added successfully                 ");

} // namespace

class tst_UserForms : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusedSignInKeepsTextsAndFocusesUserId();
    void signInSetsSignedInUserAndCloses();
    void existingUsersListsEveryId();
    void controlsCarryTheirCaptionsAndBoxesTheirLabels();
    void newUserFormOpensBesideAndRegisters();
    void newUserFormEscapeCancels();
    void secondClickBringsTheOpenFormToTheFront_data();
    void secondClickBringsTheOpenFormToTheFront();
    void formsOpenCentredOnTheSignInScreen_data();
    void formsOpenCentredOnTheSignInScreen();
    void deleteUserNoClosesAndChangesNothing();
    void deleteUserYesDeletes();
    void deleteUserDropsOnlyTheirAccountDraft_data();
    void deleteUserDropsOnlyTheirAccountDraft();
    void changePasswordShowsSignedInUser();
    void changePasswordEmitsClosed_data();
    void changePasswordEmitsClosed();
    void changePasswordWorksWhileItsOpenerIsDisabled();

private:
    QWidget* openFromLogin(const QString& link, const QString& formName);

    // A fresh directory for each test, replaced in init so the previous one is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Session> m_session;
    // Recorded messages, questions and scripted answers. Reset in init so nothing carries over
    // between tests.
    ScriptedMessages m_messages;
    // Becomes null when the sign-in form deletes itself after a successful sign-in, so cleanup can
    // tell whether it still exists.
    QPointer<frmLogin1> m_login;
};

void tst_UserForms::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_session = std::make_unique<Session>(m_dir->path());
    QVERIFY(Seed().write(m_session->store()));
    // Cleared before the sign-in form is built, so the form never sees answers scripted for a
    // previous test.
    m_messages = ScriptedMessages();
    m_login = new frmLogin1(*m_session, m_messages);
    // Deletion on close is what the sign-in test relies on when it expects the form gone after
    // signing in.
    m_login->setAttribute(Qt::WA_DeleteOnClose);
    m_login->show();
    // Clicks and keystrokes are sent only once the window is mapped.
    QVERIFY(QTest::qWaitForWindowExposed(m_login));
}

void tst_UserForms::cleanup()
{
    // Deleting a null QPointer does nothing, which covers tests where the form already went away.
    // Forms parented to it go with it, and pending deferred deletes are flushed after.
    delete m_login;
    flushDeletes();
}

QWidget* tst_UserForms::openFromLogin(const QString& link, const QString& formName)
{
    click(m_login, link);
    // The opened form is looked up as a child of the sign-in form, even though it is a window of
    // its own.
    auto* form = m_login->findChild<QWidget*>(formName);
    if (form) {
        // Activated explicitly, so keystrokes sent to it next are delivered even where the window
        // system does not activate a new window.
        form->activateWindow();
        QApplication::setActiveWindow(form);
    }
    return form;
}

void tst_UserForms::refusedSignInKeepsTextsAndFocusesUserId()
{
    type(m_login, "UserIdText", "Alice");
    type(m_login, "PasswordText", "PW1");
    // The password box echoes one asterisk per character: three typed, three shown.
    QCOMPARE(child<QLineEdit>(m_login, "PasswordText")->displayText(), "***");
    // Return in the password box submits the same way the sign-in button does.
    QTest::keyClick(child(m_login, "PasswordText"), Qt::Key_Return);
    QVERIFY(waitForWork(m_login));

    // Exactly one message, with the login title and the invalid-login text.
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].title, "Login");
    QCOMPARE(m_messages.shown[0].text,
        "Invalid User Id Or Password, Please enter valid User information           ");
    QCOMPARE(child<QLineEdit>(m_login, "UserIdText")->text(), "Alice");
    QCOMPARE(child<QLineEdit>(m_login, "PasswordText")->text(), "PW1");
    QCOMPARE(m_login->focusWidget(), child(m_login, "UserIdText"));
    QVERIFY(m_login->isVisible());
    // A refusal leaves the session with no signed-in user.
    QVERIFY(m_session->SignedInUser.id.isEmpty());
}

void tst_UserForms::signInSetsSignedInUserAndCloses()
{
    QSignalSpy signedIn(m_login, &frmLogin1::signedIn);
    bool setBeforeSignal = false;
    bool loginShownAtSignal = true;
    // These values are captured inside the slot because the form may be gone by the time the spy
    // is inspected. This proves the session is set before signedIn is emitted.
    connect(m_login, &frmLogin1::signedIn, this, [&] {
        setBeforeSignal = m_session->SignedInUser.id == "bob";
        loginShownAtSignal = m_login->isVisible();
    });
    type(m_login, "UserIdText", "bob");
    type(m_login, "PasswordText", "Secret");
    click(m_login, "cmdSignIn");
    QVERIFY(waitForWork(m_login));

    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(signedIn.size(), 1);
    QVERIFY(setBeforeSignal);
    // The main window opens on this signal: the sign-in screen is gone by then.
    QVERIFY(!loginShownAtSignal);
    QCOMPARE(m_session->SignedInUser.id, "bob");
    // The session keeps the password as typed, as well as the id.
    QCOMPARE(m_session->SignedInUser.password, "Secret");
    flushDeletes();
    // After the deferred delete runs, the sign-in form no longer exists.
    QVERIFY(m_login.isNull());
}

void tst_UserForms::existingUsersListsEveryId()
{
    // The link is triggered once by mouse and once by Space with focus on it. That is why two
    // messages are expected below.
    click(m_login, "lblRegUser");
    // The link answers the keyboard as well.
    child(m_login, "lblRegUser")->setFocus();
    QTest::keyClick(child(m_login, "lblRegUser"), Qt::Key_Space);

    QCOMPARE(m_messages.shown.size(), 2);
    for (const Message& message : m_messages.shown) {
        QCOMPARE(message.title, "ActiveUsers");
        // Ids come in file order, each ending in a line feed. The seed holds Alice, bob and carol,
        // and nothing else appears.
        QCOMPARE(message.text, "Following is list of currently active users \nAlice\nbob\ncarol\n");
    }
}

void tst_UserForms::controlsCarryTheirCaptionsAndBoxesTheirLabels()
{
    QCOMPARE(child<QLabel>(m_login, "Label2")->text(), "          Torvanel Password Manager 1.3");
    QCOMPARE(child<QLabel>(m_login, "Label2")->font().family(), "Garamond");
    QCOMPARE(child<QLabel>(m_login, "lblNewUser")->font().family(), "Arial");
    QCOMPARE(child<QLabel>(m_login, "lblNewUser")->text(), "First Time User");
    QCOMPARE(child<QLabel>(m_login, "lblRegUser")->text(), "Existing Users");
    QCOMPARE(child<QLabel>(m_login, "lblDeleteUser")->text(), "Delete User");
    // The label's buddy is the user id box, so its mnemonic moves focus there.
    QCOMPARE(child<QLabel>(m_login, "lblLabels_0")->buddy(), child(m_login, "UserIdText"));
    // The password box has an accessible name, which screen readers announce in place of its
    // masked text.
    QCOMPARE(child(m_login, "PasswordText")->accessibleName(), "Master Password");

    QWidget* form = openFromLogin("lblNewUser", "frmNewUser");
    QVERIFY(form);
    QCOMPARE(child<QLabel>(form, "lblLabels_2")->text(), " Re-enter Password");
    // The re-entry label points at its box and the box carries a matching accessible name, so
    // either route finds the same control.
    QCOMPARE(child<QLabel>(form, "lblLabels_2")->buddy(), child(form, "ReenterPasswordText"));
    QCOMPARE(child(form, "ReenterPasswordText")->accessibleName(), "Re-enter Password");
    QCOMPARE(child<QPushButton>(form, "cmdOk")->text(), "&Ok");
    QCOMPARE(child<QPushButton>(form, "cmdCancel")->text(), "&Cancel");
    // Tab order; the protect check box after the boxes
    QWidget* w = child(form, "UserIdText");
    QStringList order;
    // Walks the focus chain from the user id box, skipping widgets without Tab focus, and records
    // six names. A control missing from the chain or out of place shows up as a mismatch in the
    // list.
    for (int i = 0; i < 6; ++i) {
        order << w->objectName();
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order,
        (QStringList {
            "UserIdText", "PasswordText", "ReenterPasswordText", "chkProtectVault", "cmdOk", "cmdCancel"}));
}

void tst_UserForms::newUserFormOpensBesideAndRegisters()
{
    QWidget* form = openFromLogin("lblNewUser", "frmNewUser");
    QVERIFY(form);
    QVERIFY(form->isWindow());
    // Non-modal, so the sign-in screen stays usable while the registration form is open.
    QCOMPARE(form->windowModality(), Qt::NonModal);
    QCOMPARE(form->windowTitle(), "New User Registration");
    QPointer<QWidget> guard(form);

    type(form, "UserIdText", "dave");
    type(form, "PasswordText", "pw");
    // Return with the re-entry box still empty is refused, and focus is sent to that box so the
    // user can fill it.
    QTest::keyClick(child(form, "PasswordText"), Qt::Key_Return);
    QVERIFY(waitForWork(form));
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown[0].text, "Reentered Password cannot be blank, please enter valid password    ");
    QCOMPARE(form->focusWidget(), child(form, "ReenterPasswordText"));

    type(form, "ReenterPasswordText", "pw");
    QTest::keyClick(child(form, "ReenterPasswordText"), Qt::Key_Return);
    QVERIFY(waitForWork(form));
    QCOMPARE(m_messages.shown.size(), 2);
    // Success shows the added message, then the form closes and is deleted while the sign-in
    // screen stays up.
    QCOMPARE(m_messages.shown[1], (Message {"New User", kAdded}));
    flushDeletes();
    QVERIFY(guard.isNull());
    QVERIFY(m_login->isVisible());

    // Signing in through the sign-in screen proves the new line was written to the users file.
    type(m_login, "UserIdText", "dave");
    type(m_login, "PasswordText", "pw");
    click(m_login, "cmdSignIn");
    QVERIFY(waitForWork(m_login));
    QCOMPARE(m_session->SignedInUser.id, "dave");
}

void tst_UserForms::newUserFormEscapeCancels()
{
    const auto before = snapshot(m_dir->path());
    QPointer<QWidget> form = openFromLogin("lblNewUser", "frmNewUser");
    QVERIFY(form);
    type(form, "UserIdText", "dave");
    // Escape closes the form without any message, and the snapshot shows that no file was written.
    QTest::keyClick(child(form, "UserIdText"), Qt::Key_Escape);
    flushDeletes();
    QVERIFY(form.isNull());
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_UserForms::secondClickBringsTheOpenFormToTheFront_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("form");
    QTest::newRow("First Time User") << "lblNewUser"
                                     << "frmNewUser";
    QTest::newRow("Delete User") << "lblDeleteUser"
                                 << "frmDeleteUser";
}

void tst_UserForms::secondClickBringsTheOpenFormToTheFront()
{
    QFETCH(QString, link);
    QFETCH(QString, form);
    const auto open = [&] {
        // Counts only visible children with the row's object name, so a form that was closed but
        // not yet deleted is not counted.
        QList<QWidget*> found;
        for (QWidget* w : m_login->findChildren<QWidget*>(form))
            if (w->isVisible())
                found << w;
        return found;
    };
    click(m_login, link);
    const QList<QWidget*> first = open();
    QCOMPARE(first.size(), 1);
    QVERIFY(QTest::qWaitForWindowActive(first[0]));
    type(first[0], "UserIdText", "typed");

    // Activation returns to the sign-in screen, so the second click has to raise the existing form
    // again.
    m_login->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_login));
    click(m_login, link);
    // The second click yields the same single widget, and the typed text is still there: no second
    // form was created.
    QCOMPARE(open(), first);
    QVERIFY(QTest::qWaitForWindowActive(first[0]));
    QCOMPARE(child<QLineEdit>(first[0], "UserIdText")->text(), "typed");

    // Once closed, the next click opens it afresh.
    first[0]->close();
    click(m_login, link);
    QCOMPARE(open().size(), 1);
    QVERIFY(open()[0] != first[0]);
    QVERIFY(child<QLineEdit>(open()[0], "UserIdText")->text().isEmpty());
}

void tst_UserForms::formsOpenCentredOnTheSignInScreen_data()
{
    // The same link and form rows as the test above.
    secondClickBringsTheOpenFormToTheFront_data();
}

void tst_UserForms::formsOpenCentredOnTheSignInScreen()
{
    QFETCH(QString, link);
    QFETCH(QString, form);
    // A little off the middle of the screen, where a window system might have put the form anyway, with
    // room for the form all round.
    QRect place = m_login->frameGeometry();
    // The sign-in screen is moved so its centre sits 20 by 15 pixels off the centre of the
    // available area. A form centred on the screen rather than on the sign-in window would then
    // miss by about that much.
    place.moveCenter(m_login->screen()->availableGeometry().center() + QPoint(20, 15));
    m_login->move(place.topLeft());
    // Waits until the window system has actually applied the move before opening the form.
    QTRY_COMPARE(m_login->frameGeometry().topLeft(), place.topLeft());
    QWidget* opened = openFromLogin(link, form);
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    // Distance between frame centres. Zero would mean the form is exactly centred on the sign-in
    // window.
    const QPoint offset = opened->frameGeometry().center() - m_login->frameGeometry().center();
    // Placed before it is shown, when its frame is not known yet: off by half a frame at most.
    QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4,
        qPrintable(QStringLiteral("form centre is off by %1,%2").arg(offset.x()).arg(offset.y())));
}

void tst_UserForms::deleteUserNoClosesAndChangesNothing()
{
    const auto before = snapshot(m_dir->path());
    QPointer<QWidget> form = openFromLogin("lblDeleteUser", "frmDeleteUser");
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), "Delete User");
    QCOMPARE(child<QLabel>(form, "Label2")->text(),
        "                      user.  Once deleted Accounts and categories cannot be recovered !!!!!");
    type(form, "UserIdText", "bob");
    type(form, "PasswordText", "Secret");
    type(form, "ReenterPasswordText", "Secret");
    // The single scripted answer, No, is the reply to the confirmation question.
    m_messages.answers = {Answer::No};
    click(form, "cmdOk");
    QVERIFY(waitForWork(form));

    // One question asked, no message shown, the form closed, and the directory unchanged byte for
    // byte.
    QCOMPARE(m_messages.asked.size(), 1);
    QVERIFY(m_messages.shown.isEmpty());
    flushDeletes();
    QVERIFY(form.isNull());
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_UserForms::deleteUserYesDeletes()
{
    QPointer<QWidget> form = openFromLogin("lblDeleteUser", "frmDeleteUser");
    QVERIFY(form);
    type(form, "UserIdText", "bob");
    type(form, "PasswordText", "Secret");
    type(form, "ReenterPasswordText", "Secret");
    m_messages.answers = {Answer::Yes};
    // Return in the re-entry box submits the same way Ok does.
    QTest::keyClick(child(form, "ReenterPasswordText"), Qt::Key_Return);
    QVERIFY(waitForWork(form));

    QCOMPARE(m_messages.asked.size(), 1);
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(
        m_messages.shown[0], (Message {"Delete User", "UserId dropped successfully                      "}));
    flushDeletes();
    QVERIFY(form.isNull());
    // Bob's standard line, encrypted as it is stored, no longer appears in the raw bytes of the
    // users file.
    QVERIFY(!readBytes(m_session->store().path(DataFile::Users)).contains(EncryptText(u"bob~Secret~")));
}

void tst_UserForms::deleteUserDropsOnlyTheirAccountDraft_data()
{
    QTest::addColumn<QString>("draftOwner");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the deleted user's") << "bob" << true << false;
    QTest::newRow("another user's") << "carol" << true << true;
    // Bob with a capital B keeps the draft: the id is matched case-sensitively.
    QTest::newRow("an id differing in letter case") << "Bob" << true << true;
    // Answering No deletes nothing, so even bob's own draft stays.
    QTest::newRow("deletion answered No") << "bob" << false << true;
}

// An account form left with changes at a lock waits for its user's next sign-in. Once that user is
// deleted, someone who registers the same id must not be shown what they typed.
void tst_UserForms::deleteUserDropsOnlyTheirAccountDraft()
{
    QFETCH(QString, draftOwner);
    QFETCH(bool, confirmed);
    QFETCH(bool, kept);
    AccountDraft draft;
    draft.owner = draftOwner;
    draft.typed.name = QStringLiteral("Bank");
    draft.typed.password = QStringLiteral("typed before the lock");
    // The draft is stored in the session before the delete form opens, as if left there at a lock.
    m_session->keepAccountDraft(draft);

    QPointer<QWidget> form = openFromLogin("lblDeleteUser", "frmDeleteUser");
    QVERIFY(form);
    type(form, "UserIdText", "bob");
    type(form, "PasswordText", "Secret");
    type(form, "ReenterPasswordText", "Secret");
    m_messages.answers = {confirmed ? Answer::Yes : Answer::No};
    click(form, "cmdOk");
    QVERIFY(waitForWork(form));
    flushDeletes();
    QVERIFY(form.isNull());

    // The draft survives exactly when the row says so, and a surviving draft still holds the
    // password typed before the lock.
    QCOMPARE(m_session->accountDraft() != nullptr, kept);
    if (kept)
        QCOMPARE(m_session->accountDraft()->typed.password, QStringLiteral("typed before the lock"));
}

void tst_UserForms::changePasswordShowsSignedInUser()
{
    // The signed-in user is set on the session directly; the form reads it from there when built.
    m_session->SignedInUser = {"bob", "Secret"};
    auto* form = new frmChangePassword(*m_session, m_messages);
    form->show();
    auto* userId = child<QLineEdit>(form, "UserIdText");
    QCOMPARE(userId->text(), "bob");
    // The id box is disabled, so only the signed-in user's password can be changed, and focus
    // starts in the old password box.
    QVERIFY(!userId->isEnabled());
    QCOMPARE(form->focusWidget(), child(form, "OldPasswordText"));
    delete form;
}

void tst_UserForms::changePasswordEmitsClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("changed");
    QTest::newRow("cancel") << "cmdCancel"
                            << "Secret" << false;
    QTest::newRow("ok") << "cmdOk"
                        << "Secret" << true;
    // An empty value means the window is closed directly instead of through a button.
    QTest::newRow("window close") << ""
                                  << "Secret" << false;
    // A wrong old password is refused: the form stays open and closed is not emitted.
    QTest::newRow("refusal keeps it open") << "cmdOk"
                                           << "wrong" << false;
}

void tst_UserForms::changePasswordEmitsClosed()
{
    QFETCH(QString, how);
    QFETCH(QString, password);
    QFETCH(bool, changed);
    m_session->SignedInUser = {"bob", "Secret"};
    QPointer<frmChangePassword> form = new frmChangePassword(*m_session, m_messages);
    form->show();
    QSignalSpy closed(form.data(), &frmChangePassword::closed);
    const QByteArray before = readBytes(m_session->store().path(DataFile::Users));

    type(form, "OldPasswordText", password);
    type(form, "NewPasswordText", "fresh");
    type(form, "ReenterNewPasswordText", "fresh");
    if (how.isEmpty())
        form->close();
    else
        click(form, how);
    // After Cancel or a window close the form may already be deleted. Only a live form can have a
    // derivation to wait for.
    if (form)
        QVERIFY(waitForWork(form));

    // Only the wrong-password row is refused. Every other row, Cancel and close included, emits
    // closed once and ends with the form deleted.
    const bool refused = password != "Secret";
    QCOMPARE(closed.size(), refused ? 0 : 1);
    flushDeletes();
    QCOMPARE(form.isNull(), !refused);
    // The users file changes only in the Ok row with the right password.
    QCOMPARE(readBytes(m_session->store().path(DataFile::Users)) != before, changed);
    if (changed)
        QCOMPARE(m_messages.shown.last(),
            (Message {"Password", "Password changed successfully                      "}));
    if (refused) {
        QCOMPARE(
            m_messages.shown.last().text, "Invalid old password, Please enter valid password               ");
        // The refusal sends focus back to the old password box. The form is then deleted by hand
        // because it did not close.
        QCOMPARE(form->focusWidget(), child(form, "OldPasswordText"));
        delete form;
    }
    // The session keeps Secret as the signed-in password in every row, even after a successful
    // change.
    QCOMPARE(m_session->SignedInUser.password, "Secret");
}

void tst_UserForms::changePasswordWorksWhileItsOpenerIsDisabled()
{
    m_session->SignedInUser = {"bob", "Secret"};
    QWidget opener;
    opener.show();
    opener.setEnabled(false);
    // The opener is disabled before the form is created with it as parent. The form must still
    // come up enabled.
    QPointer<frmChangePassword> form = new frmChangePassword(*m_session, m_messages, &opener);
    form->show();
    QVERIFY(form->isEnabled());
    opener.setEnabled(false); // disabling again after the form opened must not lock it either
    QVERIFY(child(form, "cmdCancel")->isEnabled());
    // The test's own slot re-enables the opener when closed fires. Cancel must emit closed for the
    // opener to come back.
    connect(form, &frmChangePassword::closed, &opener, [&opener] { opener.setEnabled(true); });
    click(form, "cmdCancel");
    QVERIFY(opener.isEnabled());
    flushDeletes();
    QVERIFY(form.isNull());
}

// Widgets need a full QApplication, which QTEST_MAIN creates.
QTEST_MAIN(tst_UserForms)
#include "tst_userforms.moc"
