/*
 * Holds the report steps that need no widgets: validating the days text, selecting the rows from
 * the account file and building the header texts. ReportParameterForm::run calls them in that
 * order. SelectReportRows and ReportHeaderTexts expect a text that ValidateDaysText has already
 * accepted.
 */
#include "reports/ReportOperations.h"

#include "common/Session.h"
#include "store/DateText.h"
#include "store/Records.h"

namespace {

constexpr char kDaysControl[] = "DayExpiryText";

} // namespace

Outcome ValidateDaysText(const ReportConfig& config, const QString& daysText)
{
    const QString title = QString::fromLatin1(kReportTitle);
    const QString focus = QString::fromLatin1(kDaysControl);
    if (daysText.isEmpty())
        return Outcome::refused(Message {title, config.blankMessage}, focus);
    // Spaces, signs, decimal points and letters are all "alpha" here.
    for (const QChar c : daysText) {
        // Only ASCII 0 to 9 pass. For example, "12 ", "-5" and "1.5" all get the alpha message,
        // and so do digits from other scripts.
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return Outcome::refused(Message {title, config.alphaMessage}, focus);
    }
    return Outcome::done();
}

ReportRows SelectReportRows(const ReportConfig& config, const Session& session, const QString& daysText)
{
    ReportRows result;
    // The text is digits only, five at most, so it cannot overflow. "00030" reads as 30, while the
    // caption keeps "00030" as typed.
    const qint64 days = daysText.toLongLong();
    const QDate today = session.today();
    const QDate limit = config.rule == ReportRule::DueWithin ? today.addDays(days) : today.addDays(-days);
    const QString& owner = session.SignedInUser.id;

    result.store = session.store().ReadRecords(DataFile::Accounts, [&](const Record& record) {
        // An empty list means the record is passed over.
        const QList<QStringView> fields = OwnedFields(record.text, owner, config.fieldCount);
        if (fields.isEmpty())
            return;
        const QDate date = TextToDate(fields.at(config.comparedField));
        if (!date.isValid())
            return;
        // Both rules include the limit day itself.
        const bool listed = config.rule == ReportRule::DueWithin ? date <= limit : date >= limit;
        if (!listed)
            return;
        QStringList row;
        row.reserve(config.columns.size());
        for (const ReportColumn& column : config.columns)
            row.append(fields.at(column.field).toString());
        result.rows.append(row);
    });
    // A failed read drops the rows gathered before the failure, so a caller never gets a partial
    // list.
    if (!result.store.ok())
        result.rows.clear();
    return result;
}

ReportHeader ReportHeaderTexts(const ReportConfig& config, const Session& session, const QString& daysText)
{
    return ReportHeader {
        QStringLiteral("User Id : ") + session.SignedInUser.id,
        config.captionBefore + daysText + QStringLiteral(" Days"),
        config.dateHeader + DateToText(session.today()),
    };
}
