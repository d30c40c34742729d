#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Every field of a record is followed by this character.
inline constexpr char16_t kFieldEnd = u'~';

inline constexpr int kUserFields = 2;
inline constexpr int kCategoryFields = 2;
inline constexpr int kAccountFields = 11;

// Field positions (0-based) of the account record.
namespace AccountField {
enum : int {
    Owner,
    Category,
    Name,
    Number,
    UserId,
    Password,
    Effective,
    Expiry,
    LastUpdated,
    Url,
    Notes,
};
}

// The first count fields of a record, or an empty list when it holds fewer than count of them.
QList<QStringView> SplitFields(QStringView record, qsizetype count);

// Whether id can own records. A record's owner is its text before the first "~", so an id holding "~"
// owns no record: taken as an owner it would match the records of the user its first part names.
bool CanOwnRecords(QStringView id);

// Whether the record's first field is exactly owner, letter case significant, for an owner that can own
// records. Nothing more of the record is looked at.
bool IsOwnedBy(QStringView record, QStringView owner);

// The first count fields of a record whose first field (the owner of a category or account, the id of
// a user) is exactly owner, letter case significant; an empty list for anyone else's record or one too
// damaged to hold count fields, and for every record when owner cannot own records. Records of other
// owners are passed over before they are split.
QList<QStringView> OwnedFields(QStringView record, QStringView owner, qsizetype count);

// Joins fields into record text, each followed by "~".
QString JoinFields(const QStringList& fields);

// Why a field cannot be stored, if it cannot.
enum class FieldProblem { None, Tilde, Unencodable };
struct FieldCheck
{
    FieldProblem problem = FieldProblem::None;
    QChar character; // the offending character
    explicit operator bool() const { return problem == FieldProblem::None; }
};
FieldCheck CheckStorableField(QStringView text);

// True when the record fits what the cipher gives back.
bool RecordFits(QStringView record);

// What the main window's account list shows of an account.
struct AccountRow
{
    QString category;
    QString name;
    QString number;
    QString userId;
    friend bool operator==(const AccountRow&, const AccountRow&) = default;
};
