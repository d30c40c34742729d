#pragma once

#include <QDate>
#include <QString>

// Dates are stored as month/day/four-digit year without leading zeros (12/5/2026).
QString DateToText(QDate date);
// An invalid QDate when the text does not read as a date.
QDate TextToDate(QStringView text);
