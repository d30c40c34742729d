/*
 * Tests PrintWindowImage and its two helpers. RoundHalfToEven sends ties to the even integer.
 * PrintedSizeTwips fits a window's twip size to a page width. The print path itself is tested by
 * writing a PDF file. PdfPrinter is the printer provider the tests hand in; its path decides
 * whether open() yields nothing, a working PDF printer, or one that cannot start. The PDF test
 * recomputes the printed size and drawn rectangle from the details the print reports, using the
 * same rounding rules. The failure test checks the message and that no file was written.
 */
#include "common/PrintWindowImage.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Prints to a PDF file, or stands for a machine without a printer when path is empty.
class PdfPrinter : public PrinterProvider
{
public:
    explicit PdfPrinter(QString path)
        : m_path(std::move(path))
    { }
    std::unique_ptr<QPrinter> open() override
    {
        if (m_path.isEmpty())
            return {};
        // High resolution fixes the device resolution that the drawn-rectangle checks divide by.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_path);
        return printer;
    }

private:
    QString m_path;
};

// Returns null if the window is never exposed, so each caller must QVERIFY the result before using
// it.
std::unique_ptr<QWidget> shownWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Window to print"));
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("Some contents"), window.get()));
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return {};
    return window;
}

} // namespace

class tst_PrintWindowImage : public QObject
{
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void printedSize_data();
    void printedSize();
    void printsWindowOnPdfPage_data();
    void printsWindowOnPdfPage();
    void failureIsReportedNotHidden_data();
    void failureIsReportedNotHidden();
};

void tst_PrintWindowImage::roundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    // Ties go to the even neighbour (0.5→0, 2.5→2, but 1.5→2 and 3.5→4), other values to the
    // nearest integer, and negatives mirror this (-2.5→-2, -1.5→-2).
    QTest::newRow("0.5 down to 0") << 0.5 << qint64(0);
    QTest::newRow("1.5 up to 2") << 1.5 << qint64(2);
    QTest::newRow("2.5 down to 2") << 2.5 << qint64(2);
    QTest::newRow("3.5 up to 4") << 3.5 << qint64(4);
    QTest::newRow("just below a half") << 2.4999 << qint64(2);
    QTest::newRow("just above a half") << 2.5001 << qint64(3);
    QTest::newRow("negative half to even") << -2.5 << qint64(-2);
    QTest::newRow("negative odd half") << -1.5 << qint64(-2);
    QTest::newRow("whole stays") << 12240.0 << qint64(12240);
}

void tst_PrintWindowImage::roundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfToEven(value), rounded);
}

void tst_PrintWindowImage::printedSize_data()
{
    QTest::addColumn<double>("page");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("printed");
    // Arguments are page width, window width and window height, all in twips. A window no wider
    // than the page keeps its size. A wider one is scaled to the page width, with its height
    // scaled by the same factor: 24480 on a 12240 page is a factor of 0.5, so 10000 becomes 5000.
    QTest::newRow("half as wide as the page: own size") << 12240.0 << 6120.0 << 3000.0 << QSize(6120, 3000);
    QTest::newRow("as wide as the page: own size") << 12240.0 << 12240.0 << 9000.0 << QSize(12240, 9000);
    QTest::newRow("twice as wide: page width, height halved")
        << 12240.0 << 24480.0 << 10000.0 << QSize(12240, 5000);
    // 1000/2000 × 5 = 2.5 is a tie and rounds down to the even 2; the next row's 1000/2000 × 7 =
    // 3.5 rounds up to 4.
    QTest::newRow("scaled height 2.5 goes to 2") << 1000.0 << 2000.0 << 5.0 << QSize(1000, 2);
    QTest::newRow("scaled height 3.5 goes to 4") << 1000.0 << 2000.0 << 7.0 << QSize(1000, 4);
    // The page width 1000.5 is a tie and rounds to 1000, while the height 1000.5/2001 × 1000 is
    // exactly 500.
    QTest::newRow("fractional page width") << 1000.5 << 2001.0 << 1000.0 << QSize(1000, 500);
    // Both values are ties: 6000.5 rounds to 6000 and 3001.5 to 3002.
    QTest::newRow("fractional own size") << 12240.0 << 6000.5 << 3001.5 << QSize(6000, 3002);
    // Only the width is limited by the page; a height of 40000 stays as it is.
    QTest::newRow("taller than the page is not shrunk") << 12240.0 << 6000.0 << 40000.0 << QSize(6000, 40000);
}

void tst_PrintWindowImage::printedSize()
{
    QFETCH(double, page);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSize, printed);
    QCOMPARE(PrintedSizeTwips(page, width, height), printed);
}

void tst_PrintWindowImage::printsWindowOnPdfPage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("widerThanPage");
    QTest::newRow("narrower than the page") << QSize(300, 200) << false;
    QTest::newRow("wider than the page") << QSize(1500, 400) << true;
}

void tst_PrintWindowImage::printsWindowOnPdfPage()
{
    QFETCH(QSize, size);
    QFETCH(bool, widerThanPage);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    PdfPrinter printer(pdf);
    const auto window = shownWindow(size);
    QVERIFY(window);
    // Known text is placed on the clipboard first, so the end of the test can show that the print
    // replaced it with the picture.
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));

    PrintDetails details;
    const Outcome outcome = PrintWindowImage(window.get(), printer, &details);

    QVERIFY(outcome.succeeded());
    QVERIFY(outcome.message.isEmpty());
    QVERIFY(QFileInfo(pdf).size() > 0);
    // The row's expectation is checked against the widths the print reports, not against screen
    // pixels.
    QCOMPARE(details.pageWidthTwips < details.windowWidthTwips, widerThanPage);
    // Recomputes the printed size from the reported twips with the same rules the printedSize rows
    // cover.
    const QSize expected = widerThanPage ? QSize(int(RoundHalfToEven(details.pageWidthTwips)),
                               int(RoundHalfToEven(details.pageWidthTwips / details.windowWidthTwips
                                   * details.windowHeightTwips)))
                                         : QSize(int(RoundHalfToEven(details.windowWidthTwips)),
                                             int(RoundHalfToEven(details.windowHeightTwips)));
    QCOMPARE(details.printedTwips, expected);
    // Drawn at the top left, in printer pixels (HighResolution PDF: 1200 per inch).
    QCOMPARE(details.drawnRect.topLeft(), QPointF(0, 0));
    // Twips are 1440 per inch and this printer has 1200 per inch, so width × 1200/1440: 12240
    // twips become 10200 printer pixels.
    QCOMPARE(details.drawnRect.width(), expected.width() * 1200.0 / 1440.0);
    QCOMPARE(details.drawnRect.height(), expected.height() * 1200.0 / 1440.0);
    // The picture covers the window's outer size (frame included) and replaced what the clipboard held.
    QCOMPARE(details.picture.size() / details.picture.devicePixelRatio(), window->frameGeometry().size());
    const QImage held = QGuiApplication::clipboard()->image();
    QCOMPARE(held.size(), details.picture.size());
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
}

void tst_PrintWindowImage::failureIsReportedNotHidden_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("text");
    QTest::newRow("no default printer")
        << QString() << "No default printer is installed. Nothing was printed.";
    // A file in a folder that does not exist: open() still returns a printer, but its output
    // cannot begin.
    QTest::newRow("printer that cannot start") << "/nonexistent-directory/page.pdf"
                                               << "The printer could not be started. Nothing was printed.";
}

void tst_PrintWindowImage::failureIsReportedNotHidden()
{
    QFETCH(QString, pdf);
    QFETCH(QString, text);
    PdfPrinter printer(pdf);
    const auto window = shownWindow(QSize(200, 100));
    QVERIFY(window);

    // The details pointer is left out here, so PrintWindowImage must accept calls without it.
    const Outcome outcome = PrintWindowImage(window.get(), printer);

    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, QStringLiteral("Print"));
    QCOMPARE(outcome.message.text, text);
    // Neither failure may leave a PDF behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

QTEST_MAIN(tst_PrintWindowImage)
#include "tst_printwindowimage.moc"
