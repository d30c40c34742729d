#include "store/DateText.h"

QString DateToText(QDate date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.month())
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QDate TextToDate(QStringView text)
{
    // Month and day of one or two digits, a four-digit year: what DateToText writes, leading zeros allowed.
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('/')) {
            if (++part > 2)
                return {};
        } else if (c.isDigit() && c.unicode() < 128) {
            if (++digits[part] > (part == 2 ? 4 : 2))
                return {};
            parts[part] = parts[part] * 10 + (c.unicode() - '0');
        } else {
            return {};
        }
    }
    if (part != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] != 4)
        return {};
    return QDate(parts[2], parts[0], parts[1]);
}
