#pragma once

#include "common/Outcome.h"
#include "reports/ReportConfig.h"
#include "store/DataStore.h"

#include <QList>
#include <QStringList>

class Session;

// Accepts a days text of digits only (done), or refuses it with the report's blank or alpha message
// and the focus on DayExpiryText. The box holds at most 5 characters; every character is looked at.
Outcome ValidateDaysText(const ReportConfig& config, const QString& daysText);

// The rows of a report for an accepted days text: the signed-in user's accounts whose compared date
// meets the report's rule, in file order, each as the column texts exactly as stored. Records that
// are too short or whose compared date does not read as a date are passed over.
struct ReportRows
{
    QList<QStringList> rows;
    StoreResult store; // why the account file could not be read, if it could not
};
ReportRows SelectReportRows(const ReportConfig& config, const Session& session, const QString& daysText);

// The three header texts of a result form.
struct ReportHeader
{
    QString userId; // "User Id : " + id
    QString caption; // caption before + days text as typed + " Days"
    QString date; // date header + today as date text
};
ReportHeader ReportHeaderTexts(const ReportConfig& config, const Session& session, const QString& daysText);
