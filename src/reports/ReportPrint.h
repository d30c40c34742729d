#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QStringList>

class PrinterProvider;

// A report as text for paper: three header texts (left, middle, right), the column captions with their
// relative widths, and every row in the order shown.
struct PrintedTable
{
    QString headerLeft;
    QString headerMiddle;
    QString headerRight;
    QStringList captions;
    QList<int> widths; // one per caption, in any unit: the page width is shared out in proportion
    QList<QStringList> rows;
};

// What one print did, for callers that want to know (tests).
struct TablePrintDetails
{
    QList<int> rowsOnPage; // how many rows each page holds
};

// Prints every row of the table on as many pages of the provider's printer as it takes, the header
// and the captions at the top of each page and "Page n of m" at the foot. A text too wide for its
// column ends in "...". Returns done() with no message when the pages went to the printer; otherwise
// refused() with a message titled "Print" saying why nothing was printed.
Outcome PrintTable(
    const PrintedTable& table, PrinterProvider& printers, TablePrintDetails* details = nullptr);
