/*
 * Opens each of the three forms that take a new password, using a session in a fresh temporary
 * directory with alice signed in and a fixed date. It checks the single strength meter each form
 * holds: its place under the password box, its accessible name, and the word it shows. That word
 * is checked as text is typed, cleared, generated or loaded from a stored account.
 */
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "common/StrengthMeter.h"
#include "editing/frmPasswordDataEntry.h"
#include "store/Records.h"
#include "users/frmChangePassword.h"
#include "users/frmNewUser.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    // Members are built in order of declaration, so dir exists before the session receives its
    // path.
    Session session {dir.path()};
    ScriptedMessages messages;

    Fixture()
    {
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
        // A fixed date keeps whatever the forms derive from today the same on every run.
        session.setToday(QDate(2026, 3, 15));
    }
};

// The meter directly under the box: its top edge below the box's bottom, its left edge at the box's.
bool isUnder(QWidget* meter, QWidget* box)
{
    const QRect m(meter->mapTo(meter->window(), QPoint(0, 0)), meter->size());
    const QRect b(box->mapTo(box->window(), QPoint(0, 0)), box->size());
    // QRect::bottom() is the last row inside the box, so a meter touching the box's lower edge
    // still counts. The gap must stay under one box height, and the left edges must match exactly.
    return m.top() >= b.bottom() && m.top() - b.bottom() < b.height() && m.left() == b.left();
}

QString word(QWidget* form)
{
    // Reads the word from the form's first StrengthMeter.
    return form->findChild<StrengthMeter*>()->word();
}

} // namespace

class tst_StrengthMeterForms : public QObject
{
    Q_OBJECT
private slots:
    void underThePasswordOfEachForm_data();
    void underThePasswordOfEachForm();
    void generatedPasswordShowsVeryStrong();
    void accountOpenedForEditingShowsItsPassword();
};

void tst_StrengthMeterForms::underThePasswordOfEachForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::newRow("account") << "frmPasswordDataEntry" << "PasswordText";
    QTest::newRow("new user") << "frmNewUser" << "PasswordText";
    QTest::newRow("change master password") << "frmChangePassword" << "NewPasswordText";
}

void tst_StrengthMeterForms::underThePasswordOfEachForm()
{
    QFETCH(QString, form);
    QFETCH(QString, box);
    Fixture f;
    std::unique_ptr<QWidget> window;
    if (form == QLatin1String("frmPasswordDataEntry")) {
        // The entry form reads EntryMode when it is built, so the mode is set first; Add_Accounts
        // opens the form empty.
        f.session.EntryMode = QStringLiteral("Add_Accounts");
        window = std::make_unique<frmPasswordDataEntry>(f.session, f.messages);
    } else if (form == QLatin1String("frmNewUser")) {
        window = std::make_unique<frmNewUser>(f.session, f.messages);
    } else {
        window = std::make_unique<frmChangePassword>(f.session, f.messages);
    }
    // The unique_ptr owns the window, so closing the window must not also delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* password = window->findChild<QLineEdit*>(box);
    auto* meter = window->findChildren<StrengthMeter*>().value(0);
    QVERIFY(password && meter);
    QCOMPARE(window->findChildren<StrengthMeter*>().size(), 1);
    QCOMPARE(meter->accessibleName(), QStringLiteral("Password strength"));
    QVERIFY(isUnder(meter, password));
    // An empty box shows no word at all.
    QCOMPARE(meter->word(), QString());

    QTest::keyClicks(password, QStringLiteral("pass"));
    QCOMPARE(meter->word(), QStringLiteral("Very weak"));
    // keyClicks appends, so the box now holds pass!Xq7#vL2, twelve characters that include all
    // four kinds.
    QTest::keyClicks(password, QStringLiteral("!Xq7#vL2"));
    QCOMPARE(meter->word(), QStringLiteral("Very strong"));
    password->clear();
    QCOMPARE(meter->word(), QString());
}

void tst_StrengthMeterForms::generatedPasswordShowsVeryStrong()
{
    Fixture f;
    f.session.EntryMode = QStringLiteral("Add_Accounts");
    frmPasswordDataEntry form(f.session, f.messages);
    form.show();
    for (int i = 0; i < 20; ++i) {
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("GenerateButton")), Qt::LeftButton);
        // Each click fills the box with a password of the default 20 characters.
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("PasswordText"))->text().size(), 20);
        QCOMPARE(word(&form), QStringLiteral("Very strong"));
    }
}

void tst_StrengthMeterForms::accountOpenedForEditingShowsItsPassword()
{
    Fixture f;
    // Stored before the form is built, so the form finds the account when it opens.
    QVERIFY(f.session.store()
                .AppendRecord(DataFile::Accounts,
                    JoinFields({"alice", "Web", "mail", "", "uid", "qwertyuiop", "1/1/2026", "1/1/2027",
                        "1/1/2026", "", ""}))
                .ok());
    f.session.EntryMode = QStringLiteral("ListView");
    f.session.SelectedCategory = QStringLiteral("Web");
    f.session.SelectedAccount = QStringLiteral("mail");
    frmPasswordDataEntry form(f.session, f.messages);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("PasswordText"))->text(), QStringLiteral("qwertyuiop"));
    // A ten-letter, all lower-case password reads Weak, between the two words seen above.
    QCOMPARE(word(&form), QStringLiteral("Weak"));
}

QTEST_MAIN(tst_StrengthMeterForms)
#include "tst_strengthmeterforms.moc"
