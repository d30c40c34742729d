/*
 * Prints a text table on as many printer pages as it needs. StartPrinting supplies the printer and
 * painter. Column positions are shared out of the page width by relative weight, and the number of
 * rows per page follows from the line height. Each page gets the header line, bold captions, a
 * rule, its slice of rows and a page number. FinishPrinting ends the job, and any failure becomes
 * a message titled with kPrintTitle.
 */
#include "reports/ReportPrint.h"

#include "common/Message.h"
#include "common/PrintWindowImage.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr char kPrinterFailed[] = "The printer reported an error. The report was not printed in full.";

Outcome failed(const char* text)
{
    return Outcome::refused(Message {QString::fromLatin1(kPrintTitle), QString::fromLatin1(text)});
}

QFont withBold(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

Outcome PrintTable(const PrintedTable& table, PrinterProvider& printers, TablePrintDetails* details)
{
    QPainter painter;
    Outcome notStarted;
    // When no printer is returned, notStarted holds StartPrinting's outcome, and that outcome is
    // returned unchanged.
    const std::unique_ptr<QPrinter> printer = StartPrinting(printers, painter, notStarted);
    if (!printer)
        return notStarted;

    // Ten-point text whatever the printer's resolution; the painter's origin is the printable area's.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(10);
    const QFont bold = withBold(font);
    painter.setFont(font);
    const QFontMetricsF metrics(font, printer.get());
    const QFontMetricsF boldMetrics(bold, printer.get());
    const QRectF page(QPointF(0, 0), printer->pageRect(QPrinter::DevicePixel).size());
    // The line height is the bold font's line spacing times 1.25, so both fonts fit in one line.
    const double line = boldMetrics.lineSpacing() * 1.25;
    const double gap = metrics.averageCharWidth();

    int weightSum = 0;
    for (int i = 0; i < table.captions.size(); ++i)
        weightSum += qMax(1, table.widths.value(i, 1));
    QList<double> lefts;
    QList<double> columnWidths;
    double x = 0;
    for (int i = 0; i < table.captions.size(); ++i) {
        const double width = page.width() * qMax(1, table.widths.value(i, 1)) / qMax(1, weightSum);
        lefts.append(x);
        columnWidths.append(width);
        x += width;
    }

    // Header, captions and a rule above the rows; the page number below them.
    const double rowsTop = 3 * line;
    const double rowsBottom = page.height() - 1.5 * line;
    const int perPage = qMax(1, int((rowsBottom - rowsTop) / line));
    // An empty table still prints one page with the header and captions.
    const int pages = qMax(1, int((table.rows.size() + perPage - 1) / perPage));

    const auto cell = [&](const QString& text, int column, double top, const QFontMetricsF& m) {
        // An average character width is kept free at each column's right edge, so neighbouring
        // texts never touch; a longer text is cut with an ellipsis.
        const double width = columnWidths[column] - gap;
        painter.drawText(QRectF(lefts[column], top, width, line), Qt::AlignLeft | Qt::AlignVCenter,
            m.elidedText(text, Qt::ElideRight, width));
    };

    TablePrintDetails done;
    bool ok = true;
    for (int p = 0; p < pages && ok; ++p) {
        // When newPage fails, the loop stops and the remaining rows are not printed.
        if (p > 0)
            ok = printer->newPage();
        if (!ok)
            break;
        painter.setFont(bold);
        const QRectF headerLine(0, 0, page.width(), line);
        painter.drawText(headerLine, Qt::AlignLeft | Qt::AlignVCenter, table.headerLeft);
        painter.drawText(headerLine, Qt::AlignHCenter | Qt::AlignVCenter, table.headerMiddle);
        painter.drawText(headerLine, Qt::AlignRight | Qt::AlignVCenter, table.headerRight);
        for (int c = 0; c < table.captions.size(); ++c)
            cell(table.captions[c], c, 1.5 * line, boldMetrics);
        painter.drawLine(QPointF(0, rowsTop - line * 0.1), QPointF(page.width(), rowsTop - line * 0.1));

        painter.setFont(font);
        const int first = p * perPage;
        const int last = qMin(int(table.rows.size()), first + perPage);
        for (int r = first; r < last; ++r) {
            const QStringList& row = table.rows[r];
            for (int c = 0; c < table.captions.size(); ++c)
                cell(row.value(c), c, rowsTop + (r - first) * line, metrics);
        }
        done.rowsOnPage.append(last - first);
        painter.drawText(QRectF(0, rowsBottom + 0.25 * line, page.width(), line), Qt::AlignCenter,
            QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    }
    // FinishPrinting runs even after a failed page. The details are filled either way, so they
    // show the pages that were drawn.
    const bool finished = FinishPrinting(painter, *printer);
    if (details)
        *details = done;
    if (!ok || !finished)
        return failed(kPrinterFailed);
    return Outcome::done();
}
