/*
 * Builds the two report configurations and hands each out by const reference. The forms and
 * operations read every text, size, column, field index and rule from these objects. Each maker
 * fills a fresh ReportConfig field by field, and each accessor keeps the result in a
 * function-local static. The static is built on the first call and stays alive for the rest of the
 * program, which the forms need because they hold the configuration as a reference member.
 */
#include "reports/ReportConfig.h"

#include "store/Records.h"

namespace {

// Eight trailing spaces; the update report's alpha message has one.
constexpr char kBlankDays[]
    = "Please enter valid no of days, blank characters are not accepted in this field        ";
constexpr char kAlphaDaysExpiry[]
    = "Please enter valid no of days, alpha characters are not accepted in this field        ";
constexpr char kAlphaDaysUpdate[]
    = "Please enter valid no of days, alpha characters are not accepted in this field ";

// Password expiry report: lists the signed-in user's accounts whose Expiry field falls on or
// before today plus the days typed, so passwords that have already expired are listed too.
ReportConfig makePasswordExpiry()
{
    ReportConfig c;
    c.parameterFormName = QStringLiteral("frmPasswordExpRep");
    c.resultFormName = QStringLiteral("frmPasswordExpRepResult");
    c.title = QStringLiteral("Password Expiry Report");
    c.parameterSizeTwips = QSize(6675, 2400);
    c.resultSizeTwips = QSize(11070, 7590);
    c.daysLabel = QStringLiteral("Passwords Expiring In Next ");
    c.noteText = QStringLiteral("Note : Report will also include passwords expired prior to today");
    c.captionBefore = QStringLiteral("Passwords Expiring in ");
    c.dateHeader = QStringLiteral("Date : ");
    c.blankMessage = QString::fromLatin1(kBlankDays);
    c.alphaMessage = QString::fromLatin1(kAlphaDaysExpiry);
    c.columns = {
        {QStringLiteral("Category"), 2100, AccountField::Category},
        {QStringLiteral("Account Name"), 2100, AccountField::Name},
        {QStringLiteral("Account No"), 2100, AccountField::Number},
        {QStringLiteral("User Id"), 2100, AccountField::UserId},
        {QStringLiteral("Effective Date"), 1350, AccountField::Effective},
        {QStringLiteral("Expiry Date"), 1350, AccountField::Expiry},
    };
    // Passed to OwnedFields as the number of leading fields a record must have; a record that
    // yields no fields is passed over.
    c.fieldCount = 8;
    c.comparedField = AccountField::Expiry;
    // Worked example: today is 10 March and 30 is typed, so the limit is 9 April, and every expiry
    // date up to that day is listed, past dates included.
    c.rule = ReportRule::DueWithin;
    return c;
}

// Account update report: the same forms and operations, with a seventh column for LastUpdated,
// which is also the compared date.
ReportConfig makeAccountUpdate()
{
    ReportConfig c;
    c.parameterFormName = QStringLiteral("frmAccountsUpdRep");
    c.resultFormName = QStringLiteral("frmAccountsUpdRepResult");
    c.title = QStringLiteral("Accounts Updated Report");
    c.parameterSizeTwips = QSize(6720, 1905);
    c.resultSizeTwips = QSize(11505, 7560);
    c.daysLabel = QStringLiteral("Accounts Updated in Last");
    c.captionBefore = QStringLiteral("Accounts Updated in Last ");
    c.dateHeader = QStringLiteral("Date ");
    c.blankMessage = QString::fromLatin1(kBlankDays);
    c.alphaMessage = QString::fromLatin1(kAlphaDaysUpdate);
    c.columns = {
        {QStringLiteral("Category"), 2000, AccountField::Category},
        {QStringLiteral("Account Name"), 2000, AccountField::Name},
        {QStringLiteral("Account No"), 2000, AccountField::Number},
        {QStringLiteral("User Id"), 2000, AccountField::UserId},
        {QStringLiteral("Effective Date"), 1200, AccountField::Effective},
        {QStringLiteral("Expiry Date"), 1200, AccountField::Expiry},
        {QStringLiteral("Last Updated Dt"), 1200, AccountField::LastUpdated},
    };
    c.fieldCount = 9;
    c.comparedField = AccountField::LastUpdated;
    // Worked example: today is 10 March and 7 is typed, so the limit is 3 March, and every update
    // date on or after it is listed, including dates later than today.
    c.rule = ReportRule::UpdatedWithin;
    return c;
}

} // namespace

const ReportConfig& PasswordExpiryReport()
{
    // Built only on the first call; C++ runs the initialisation of a local static once, even when
    // first calls happen at the same time.
    static const ReportConfig config = makePasswordExpiry();
    return config;
}

const ReportConfig& AccountUpdateReport()
{
    static const ReportConfig config = makeAccountUpdate();
    return config;
}
