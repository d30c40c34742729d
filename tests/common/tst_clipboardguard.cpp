#include "common/ClipboardGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kSecret = QStringLiteral("Pw!7 secret");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

QString clipboardText()
{
    const QMimeData* data = clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// What happens on the clipboard between our copy and the end of the delay.
enum class Meanwhile { Nothing, OtherText, OtherImage, SameTextAgain, EmptiedByOther };

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class tst_ClipboardGuard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copyIsMarkedSecret();
    void clearsAfterTheDelayOnlyItsOwnCopy_data();
    void clearsAfterTheDelayOnlyItsOwnCopy();
    void aNewCopyRestartsTheDelay();
    void clearNow_data();
    void clearNow();
    void destructionClears();
    void statusTexts_data();
    void statusTexts();
};

void tst_ClipboardGuard::init()
{
    clipboard()->clear();
}

void tst_ClipboardGuard::copyIsMarkedSecret()
{
    ClipboardGuard guard;
    QCOMPARE(guard.clearDelay(), 20000ms);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    const QDateTime before = QDateTime::currentDateTime();
    guard.copy(kSecret, QStringLiteral("Password"));

    const QMimeData* data = clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(QStringLiteral("text/plain")));
    QCOMPARE(data->text(), kSecret);
    QVERIFY(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    QVERIFY(guard.holdsCopy());
    QCOMPARE(guard.what(), QStringLiteral("Password"));
    QVERIFY(guard.clearsAt() >= before.addSecs(20));
    QVERIFY(guard.clearsAt() <= QDateTime::currentDateTime().addSecs(20));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toString(), QStringLiteral("Password copied; cleared in 20 s."));
}

void tst_ClipboardGuard::clearsAfterTheDelayOnlyItsOwnCopy_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("clearedByGuard");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("imageAfter");
    QTest::newRow("untouched copy is cleared") << Meanwhile::Nothing << true << QString() << false;
    QTest::newRow("newer text by another program stays")
        << Meanwhile::OtherText << false << QStringLiteral("newer copy") << false;
    QTest::newRow("newer picture stays") << Meanwhile::OtherImage << false << QString() << true;
    // A clipboard keeper that took the text over without the mark still holds the secret.
    QTest::newRow("same secret copied again unmarked is cleared")
        << Meanwhile::SameTextAgain << true << QString() << false;
    QTest::newRow("emptied by another program") << Meanwhile::EmptiedByOther << false << QString() << false;
}

void tst_ClipboardGuard::clearsAfterTheDelayOnlyItsOwnCopy()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, clearedByGuard);
    QFETCH(QString, textAfter);
    QFETCH(bool, imageAfter);

    ClipboardGuard guard;
    guard.setClearDelay(150ms);
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    QSignalSpy superseded(&guard, &ClipboardGuard::superseded);
    QSignalSpy status(&guard, &ClipboardGuard::statusChanged);
    guard.copy(kSecret, QStringLiteral("User Id"));

    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::OtherText:
        clipboard()->setText(QStringLiteral("newer copy"));
        break;
    case Meanwhile::OtherImage: {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard()->setImage(image);
        break;
    }
    case Meanwhile::SameTextAgain:
        clipboard()->setText(kSecret);
        break;
    case Meanwhile::EmptiedByOther:
        clipboard()->clear();
        break;
    }
    QCOMPARE(guard.holdsCopy(), clearedByGuard);

    QTest::qWait(400);
    QCOMPARE(cleared.size(), clearedByGuard ? 1 : 0);
    QCOMPARE(superseded.size(), clearedByGuard ? 0 : 1);
    QCOMPARE(clipboardText(), textAfter);
    QCOMPARE(clipboard()->mimeData() && clipboard()->mimeData()->hasImage(), imageAfter);
    QVERIFY(!guard.holdsCopy());
    QVERIFY(guard.what().isEmpty());
    QVERIFY(!guard.clearsAt().isValid());
    if (clearedByGuard)
        QCOMPARE(status.last()[0].toString(), QStringLiteral("Clipboard cleared."));
}

void tst_ClipboardGuard::aNewCopyRestartsTheDelay()
{
    ClipboardGuard guard;
    guard.setClearDelay(300ms);
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    guard.copy(QStringLiteral("first"), QStringLiteral("User Id"));
    QTest::qWait(200);
    guard.copy(kSecret, QStringLiteral("Password"));
    QTest::qWait(200); // past the first copy's time, not the second's
    QCOMPARE(clipboardText(), kSecret);
    QCOMPARE(guard.what(), QStringLiteral("Password"));
    QVERIFY(cleared.wait(2000));
    QCOMPARE(clipboardText(), QString());
    QCOMPARE(cleared.size(), 1);
}

void tst_ClipboardGuard::clearNow_data()
{
    QTest::addColumn<bool>("newerCopy");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("own copy goes at once") << false << QString();
    QTest::newRow("newer copy stays") << true << QStringLiteral("newer copy");
}

void tst_ClipboardGuard::clearNow()
{
    QFETCH(bool, newerCopy);
    QFETCH(QString, textAfter);
    ClipboardGuard guard; // the default delay: only clearNow() can clear within the test
    QSignalSpy cleared(&guard, &ClipboardGuard::cleared);
    guard.copy(kSecret, QStringLiteral("Password"));
    if (newerCopy)
        clipboard()->setText(QStringLiteral("newer copy"));
    guard.clearNow();
    QCOMPARE(clipboardText(), textAfter);
    QCOMPARE(cleared.size(), newerCopy ? 0 : 1);
    QVERIFY(!guard.holdsCopy());

    // Nothing is left to clear: a later copy by someone else is safe from a second call.
    clipboard()->setText(QStringLiteral("later"));
    guard.clearNow();
    QCOMPARE(clipboardText(), QStringLiteral("later"));
}

void tst_ClipboardGuard::destructionClears()
{
    {
        ClipboardGuard guard;
        guard.copy(kSecret, QStringLiteral("Password"));
    }
    QCOMPARE(clipboardText(), QString());
}

void tst_ClipboardGuard::statusTexts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("password, default delay") << "Password" << 20000 << "Password copied; cleared in 20 s.";
    QTest::newRow("one second") << "User Id" << 1000 << "User Id copied; cleared in 1 s.";
    QTest::newRow("part of a second counts whole") << "User Id" << 1500 << "User Id copied; cleared in 2 s.";
}

void tst_ClipboardGuard::statusTexts()
{
    QFETCH(QString, what);
    QFETCH(int, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(ClipboardGuard::copiedText(what, std::chrono::milliseconds(milliseconds)), text);
}

QTEST_MAIN(tst_ClipboardGuard)
#include "tst_clipboardguard.moc"
