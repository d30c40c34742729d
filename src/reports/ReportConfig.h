#pragma once

#include <QList>
#include <QSize>
#include <QString>

// Title of every report message.
inline constexpr char kReportTitle[] = "Report";

// One column of a report's result list: caption, width in twips, and the account field it shows.
struct ReportColumn
{
    QString caption;
    int widthTwips = 0;
    int field = 0; // AccountField index
};

// Which accounts a report lists, by the date in its compared field and n, the number of days typed.
enum class ReportRule {
    DueWithin, // date <= today + n (passwords expiring, those already expired included)
    UpdatedWithin // date >= today - n (accounts updated lately)
};

// Everything in which the two reports differ; the forms and operations are shared.
struct ReportConfig
{
    QString parameterFormName; // object names of the two forms
    QString resultFormName;
    QString title; // window title of both forms
    QSize parameterSizeTwips;
    QSize resultSizeTwips;

    QString daysLabel; // before the days box on the parameter form
    QString noteText; // last line of the parameter form; empty for none

    QString captionBefore; // result caption: captionBefore + days text as typed + " Days"
    QString dateHeader; // before today's date in the result header

    QString blankMessage;
    QString alphaMessage;

    QList<ReportColumn> columns;
    int fieldCount = 0; // leading fields a record must have
    int comparedField = 0; // AccountField index of the date compared
    ReportRule rule = ReportRule::DueWithin;
};

const ReportConfig& PasswordExpiryReport();
const ReportConfig& AccountUpdateReport();
