#pragma once

#include "common/Message.h"
#include "common/Outcome.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <memory>

class ClipboardGuard;
class QPainter;
class QPrinter;
class QWidget;

inline constexpr char kPrintTitle[] = "Print";

// The printer a print goes to. The application uses DefaultPrinter; tests hand out a PDF printer.
class PrinterProvider
{
public:
    virtual ~PrinterProvider() = default;
    // A printer ready for one document, or null when there is none to print on.
    virtual std::unique_ptr<QPrinter> open() = 0;
};

// The system's default printer (QPrinterInfo::defaultPrinter()); null when none is installed.
class DefaultPrinter : public PrinterProvider
{
public:
    std::unique_ptr<QPrinter> open() override;
};

// Opens a printer from printers and begins painter on it. Null, with failure set to the message to show
// (nothing was printed), when there is no printer or it cannot be started.
std::unique_ptr<QPrinter> StartPrinting(PrinterProvider& printers, QPainter& painter, Outcome& failure);

// Ends painting on a printer started by StartPrinting; false when the printer reported an error.
bool FinishPrinting(QPainter& painter, const QPrinter& printer);

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
qint64 RoundHalfToEven(double value);

// The size in whole twips at which a window picture is printed: a window narrower than the page at its
// own size, a wider one at the page width with its height scaled by the same factor.
QSize PrintedSizeTwips(double pageWidthTwips, double windowWidthTwips, double windowHeightTwips);

// A picture of the window as it is on the screen, with its frame and title bar where the windowing
// system lets us read the screen; otherwise the window's own contents.
QImage CaptureWindowImage(QWidget* window);

// What one print did, for callers that want to know (tests).
struct PrintDetails
{
    QImage picture;
    double pageWidthTwips = 0; // printable width of the page
    double windowWidthTwips = 0;
    double windowHeightTwips = 0;
    QSize printedTwips;
    QRectF drawnRect; // on the page, in printer device pixels
};

// Puts a picture of the window on the clipboard (replacing what it held) and prints it on one page of
// the provider's printer, top left corner at the top left of the printable area, scaled by
// PrintedSizeTwips. The page width is the printer's printable width.
// Returns done() with no message when the page went to the printer; otherwise refused() with a
// message titled "Print" saying why nothing was printed (no printer, printer failure, no picture).
Outcome PrintWindowImage(QWidget* window, PrinterProvider& printers, PrintDetails* details = nullptr);
// The same, with the picture put on the clipboard through the guard: marked secret, and cleared as a
// copied password is (it shows what the vault holds).
Outcome PrintWindowImage(QWidget* window, PrinterProvider& printers, ClipboardGuard& clipboardGuard,
    PrintDetails* details = nullptr);

// The confirmation the Print command asks before PrintWindowImage; anything but Ok means no print.
Question PrintScreenQuestion();
