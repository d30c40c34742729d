/*
 * Checks the prompt for a backup's master password: the form's title, modality, masked box, button
 * names and focus order, and what askBackupPassword returns for each way a person closes it. The
 * answers test arms a zero-delay timer before calling askBackupPassword. The timer fires inside
 * the dialog's modal loop, types into the box and closes the form by button or key. Only then does
 * the call return, and its result is checked against the row.
 */
#include "backup/frmImportPassword.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The question for the master password a backup was made with, as a person answers it.
class tst_ImportPassword : public QObject
{
    Q_OBJECT
private slots:
    void formShowsAMaskedBox();
    void answers_data();
    void answers();
};

void tst_ImportPassword::formShowsAMaskedBox()
{
    frmImportPassword form;
    QCOMPARE(form.objectName(), QStringLiteral("frmImportPassword"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Import"));
    QVERIFY(form.isModal());
    auto* box = form.findChild<QLineEdit*>(QStringLiteral("BackupPasswordText"));
    QVERIFY(box);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(box->accessibleName(), QStringLiteral("Backup Master Password"));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OkButton"));
    auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelButton"));
    QVERIFY(ok && cancel);
    QVERIFY(ok->isDefault());
    QVERIFY(!ok->accessibleName().isEmpty() && !cancel->accessibleName().isEmpty());
    QCOMPARE(box->nextInFocusChain(), ok);
    QCOMPARE(ok->nextInFocusChain(), cancel);

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), box);
}

void tst_ImportPassword::answers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // ok, enter, cancel, escape
    QTest::addColumn<bool>("given");
    // The trailing space checks that the answer comes back exactly as typed, not trimmed.
    QTest::newRow("OK") << "old pw "
                        << "ok" << true;
    QTest::newRow("Enter") << "old pw"
                           << "enter" << true;
    // An empty box with OK is still an answer: an empty string, not an empty optional.
    QTest::newRow("OK with the box empty") << ""
                                           << "ok" << true;
    QTest::newRow("Cancel") << "old pw"
                            << "cancel" << false;
    QTest::newRow("Escape") << "old pw"
                            << "escape" << false;
}

void tst_ImportPassword::answers()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, given);
    bool answered = false;
    // The lambda runs only once an event loop spins, which here is the dialog's loop inside
    // askBackupPassword, so the form is up when it looks; a failed QVERIFY returns from the lambda
    // alone, leaving answered false for the check after the call.
    QTimer::singleShot(0, this, [&] {
        QWidget* form = QApplication::activeModalWidget();
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("frmImportPassword"));
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("BackupPasswordText"));
        QTest::keyClicks(box, typed);
        if (how == u"ok")
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        else if (how == u"cancel")
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
        else
            QTest::keyClick(box, how == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
        answered = true;
    });

    ImportPasswordDialog dialog;
    const std::optional<QString> password = dialog.askBackupPassword();

    QVERIFY(answered);
    QCOMPARE(password.has_value(), given);
    if (given)
        QCOMPARE(*password, typed);
    // No modal widget left means the form closed rather than staying open.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(tst_ImportPassword)
#include "tst_importpassword.moc"
