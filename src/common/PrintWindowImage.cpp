/*
 * Prints a picture of a window. CaptureWindowImage takes the picture from the screen or from the
 * widget, and printWindowImage puts it on the clipboard. It then starts the provider's printer
 * through StartPrinting, scales the picture with PrintedSizeTwips and closes the job with
 * FinishPrinting. Sizes are compared in twips (1440 per inch, 20 per point) and then turned into
 * printer device pixels. Each failure becomes a refused Outcome titled "Print".
 */
#include "common/PrintWindowImage.h"

#include "common/ClipboardGuard.h"
#include "common/FormSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr char kNoPicture[] = "The picture of the window could not be taken. Nothing was printed.";
constexpr char kNoPrinter[] = "No default printer is installed. Nothing was printed.";
constexpr char kPrinterNotStarted[] = "The printer could not be started. Nothing was printed.";
constexpr char kPrinterFailed[] = "The printer reported an error. The page was not printed.";
constexpr char kQuestion[] = "Current screen will be Printed.  Do you want to Continue ?  ";

constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerInch = 1440.0;

Outcome failed(const char* text)
{
    // Every failure shares the "Print" title, so the caller can show the Outcome's message as it
    // is.
    return Outcome::refused(Message {QString::fromLatin1(kPrintTitle), QString::fromLatin1(text)});
}

} // namespace

std::unique_ptr<QPrinter> StartPrinting(PrinterProvider& printers, QPainter& painter, Outcome& failure)
{
    std::unique_ptr<QPrinter> printer = printers.open();
    if (!printer) {
        failure = failed(kNoPrinter);
        return nullptr;
    }
    // failure is written only on these two null returns; the printer that could not start is
    // released as the function returns.
    if (!painter.begin(printer.get())) {
        failure = failed(kPrinterNotStarted);
        return nullptr;
    }
    return printer;
}

bool FinishPrinting(QPainter& painter, const QPrinter& printer)
{
    // end() runs first and always, so the job is closed even when the printer state already shows
    // an error.
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

std::unique_ptr<QPrinter> DefaultPrinter::open()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // A default printer that is listed may still give an unusable QPrinter; that counts as no
    // printer.
    if (!printer->isValid())
        return {};
    return printer;
}

qint64 RoundHalfToEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    qint64 result = static_cast<qint64>(below);
    // Rounds up only past a half, or at an exact half from an odd floor: 2.5 keeps 2, 3.5 goes to
    // 4, and -2.5 has floor -3, which is odd, so it goes to -2.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

QSize PrintedSizeTwips(double pageWidthTwips, double windowWidthTwips, double windowHeightTwips)
{
    double width = windowWidthTwips;
    double height = windowHeightTwips;
    // Example: a page 10000 twips wide and a window of 12000 by 6000 give 10000 by 5000; a
    // 9000-wide window keeps its own size.
    if (pageWidthTwips < windowWidthTwips) {
        width = pageWidthTwips;
        height = pageWidthTwips / windowWidthTwips * windowHeightTwips;
    }
    return QSize(int(RoundHalfToEven(width)), int(RoundHalfToEven(height)));
}

QImage CaptureWindowImage(QWidget* window)
{
    // Let pending paints (a button just hidden, say) reach the screen before it is read.
    QCoreApplication::processEvents();
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        if (QScreen* screen = window->screen()) {
            // Some windowing systems (Wayland) do not let a program read the screen: null then.
            const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            if (!shot.isNull())
                return shot.toImage();
        }
    }
    // The widget's own rendering is used when the window is hidden or the screen cannot be read,
    // and it lacks the frame and title bar.
    return window->grab().toImage();
}

namespace {

Outcome printWindowImage(
    QWidget* window, PrinterProvider& printers, ClipboardGuard* clipboardGuard, PrintDetails* details)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied first, so that a failed capture leaves no earlier content on the clipboard.
    clipboard->clear();
    const QImage picture = CaptureWindowImage(window);
    if (picture.isNull())
        return failed(kNoPicture);
    if (clipboardGuard)
        clipboardGuard->copyImage(picture, QObject::tr("Window picture"));
    else
        clipboard->setImage(picture);

    QPainter painter;
    Outcome notStarted;
    const std::unique_ptr<QPrinter> printer = StartPrinting(printers, painter, notStarted);
    if (!printer)
        return notStarted;

    // The painter's origin is the top left of the printable area, so its width is the page width.
    const double pageWidthTwips = printer->pageRect(QPrinter::Point).width() * kTwipsPerPoint;
    const QSize outer = window->frameGeometry().size();
    const double windowWidthTwips = PixelsToTwips(outer.width(), window);
    const double windowHeightTwips = PixelsToTwips(outer.height(), window);
    const QSize printed = PrintedSizeTwips(pageWidthTwips, windowWidthTwips, windowHeightTwips);
    // Twips to device pixels: at 1200 dots per inch one twip is 1200/1440 of a pixel, so 5000
    // twips become about 4167 pixels.
    const double devicePerTwip = printer->resolution() / kTwipsPerInch;
    const QRectF target(0, 0, printed.width() * devicePerTwip, printed.height() * devicePerTwip);

    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    const bool finished = FinishPrinting(painter, *printer);

    // Filled even when the printer failed, so the sizes that were drawn can still be checked.
    if (details)
        *details = {picture, pageWidthTwips, windowWidthTwips, windowHeightTwips, printed, target};
    if (!finished)
        return failed(kPrinterFailed);
    return Outcome::done();
}

} // namespace

Outcome PrintWindowImage(QWidget* window, PrinterProvider& printers, PrintDetails* details)
{
    return printWindowImage(window, printers, nullptr, details);
}

Outcome PrintWindowImage(
    QWidget* window, PrinterProvider& printers, ClipboardGuard& clipboardGuard, PrintDetails* details)
{
    return printWindowImage(window, printers, &clipboardGuard, details);
}

Question PrintScreenQuestion()
{
    return Question {QString::fromLatin1(kPrintTitle), QString::fromLatin1(kQuestion), Buttons::OkCancel,
        Answer::Ok, MessageIcon::None};
}
