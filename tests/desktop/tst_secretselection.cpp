// The PRIMARY selection on an X server, read back with xclip as another program would: a password shown
// in the clear is marked secret there and gone once its box or form is, unless something newer replaced
// it. Run under xvfb-run on the xcb platform.

#include "../editing/EditingFixture.h"
#include "common/ClipboardGuard.h"
#include "common/ClipboardTools.h"
#include "common/ScriptedMessages.h"
#include "editing/frmPasswordDataEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSecret = QStringLiteral("Xs-Pw!4 secret");

// What another program reads from the selection; empty when nothing is there. Our own window keeps
// answering meanwhile.
QByteArray primary(const QStringList& arguments = {})
{
    SystemClipboardTools tools;
    // xclip -o prints the current PRIMARY selection; extra arguments such as "-t TARGETS" ask for
    // one target instead of the text.
    const ToolRun run = tools.run(QStringLiteral("xclip"),
        QStringList {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")}
            + arguments,
        5s);
    // A run that timed out or exited non-zero reads as empty, the same as an empty selection.
    return run.finished && run.exitCode == 0 ? run.output : QByteArray();
}

bool markedSecret()
{
    // Both reads are needed: the target list must name the hint, and reading that target must give
    // exactly "secret".
    return primary({QStringLiteral("-t"), QStringLiteral("TARGETS")}).contains("x-kde-passwordManagerHint")
        && primary({QStringLiteral("-t"), QStringLiteral("x-kde-passwordManagerHint")}) == "secret";
}

// Selects the whole text with the mouse, as a person drags over it.
void dragOver(QLineEdit* box)
{
    // Presses 2 pixels inside each edge at mid height, so the drag covers all the text of a box
    // that fits it.
    const int y = box->height() / 2;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(box, QPoint(box->width() - 2, y));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() - 2, y));
}

} // namespace

class tst_SecretSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void selectionOfABox_data();
    void selectionOfABox();
    void accountFormPasswordLeavesTheSelection_data();
    void accountFormPasswordLeavesTheSelection();
};

void tst_SecretSelection::initTestCase()
{
    // These tests rely on X's PRIMARY selection, so they stop at once on any other platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
}

void tst_SecretSelection::init()
{
    // Each row starts with an empty selection, so nothing left over from the previous row can make
    // it pass.
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
}

void tst_SecretSelection::selectionOfABox_data()
{
    QTest::addColumn<bool>("masked");
    QTest::addColumn<bool>("newerSelection");
    QTest::addColumn<QByteArray>("whileShown");
    QTest::addColumn<QByteArray>("afterwards");
    // Rows: a shown password is readable while its box lives and gone after; a masked one never
    // reaches the selection; a newer selection by another program survives the box's deletion.
    QTest::newRow("shown password: marked, gone with its box")
        << false << false << kSecret.toUtf8() << QByteArray();
    QTest::newRow("masked password: never there") << true << false << QByteArray() << QByteArray();
    QTest::newRow("newer selection by another program stays")
        << false << true << kSecret.toUtf8() << QByteArray("newer selection");
}

void tst_SecretSelection::selectionOfABox()
{
    QFETCH(bool, masked);
    QFETCH(bool, newerSelection);
    QFETCH(QByteArray, whileShown);
    QFETCH(QByteArray, afterwards);

    ClipboardGuard guard;
    QWidget window;
    auto* box = new QLineEdit(kSecret, &window);
    box->resize(300, box->sizeHint().height());
    if (masked)
        box->setEchoMode(QLineEdit::Password);
    guard.guardSelection(box, QStringLiteral("Password"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    dragOver(box);
    QVERIFY(box->hasSelectedText());
    QCOMPARE(primary(), whileShown);
    QCOMPARE(markedSecret(), !masked);
    // The guard holds the selection only when the shown text actually went into it.
    QCOMPARE(guard.holdsSelection(), !masked);

    QProcess other;
    if (newerSelection) {
        // xclip with -quiet stays running and serving what it read from stdin, which takes the
        // selection away from our window.
        other.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
        QVERIFY(other.waitForStarted(5000));
        other.write("newer selection");
        other.closeWriteChannel();
        // Waits until the guard has noticed the loss before deleting the box, so the test shows
        // that a newer selection is left alone.
        QTRY_VERIFY_WITH_TIMEOUT(!guard.holdsSelection(), 5000);
    }
    // Deleting the box is what must clear a selection the guard still holds.
    delete box;
    QCOMPARE(primary(), afterwards);
    // Ends the xclip that may still own the selection.
    other.kill();
    other.waitForFinished(3000);
}

void tst_SecretSelection::accountFormPasswordLeavesTheSelection_data()
{
    QTest::addColumn<bool>("byLock");
    QTest::newRow("the form closes") << false;
    QTest::newRow("a lock while it is open") << true;
}

void tst_SecretSelection::accountFormPasswordLeavesTheSelection()
{
    QFETCH(bool, byLock);
    EditingFixture f;
    f.session->EntryMode = QStringLiteral("Add_Accounts");
    ScriptedMessages messages;
    messages.answers = {Answer::Yes}; // discard what was typed
    ClipboardGuard guard;
    // The QPointer turns null when WA_DeleteOnClose deletes the form, which the QTRY_VERIFY below
    // waits for.
    QPointer<frmPasswordDataEntry> form = new frmPasswordDataEntry(*f.session, messages, nullptr, &guard);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Generating fills the password box with a value that must not be empty.
    form->findChild<QPushButton*>(QStringLiteral("GenerateButton"))->click();
    auto* password = form->findChild<QLineEdit*>(QStringLiteral("PasswordText"));
    const QByteArray generated = password->text().toUtf8();
    QVERIFY(!generated.isEmpty());

    dragOver(password);
    QCOMPARE(primary(), generated);
    QVERIFY(markedSecret());

    if (byLock) {
        // Clears the selection as a lock does, and it must be empty before the form closes.
        guard.clearNow();
        QCOMPARE(primary(), QByteArray());
        form->close();
    } else {
        form->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    }
    QTRY_VERIFY(!form);
    QCOMPARE(primary(), QByteArray());
    // The clearing must not have been refused at any point.
    QVERIFY(!guard.clearingFailed());
}

QTEST_MAIN(tst_SecretSelection)
#include "tst_secretselection.moc"
