/*
 * Splits, tests and joins record text, where each field is followed by kFieldEnd ("~") and a
 * record's first field is its owner. The ownership test runs before any split, so records of other
 * owners are never divided into fields. Field checks refuse "~" and any character
 * Win1252::isCharacter rejects.
 */
#include "store/Records.h"

#include "cipher/RecordCipher.h"
#include "cipher/Win1252.h"

QList<QStringView> SplitFields(QStringView record, qsizetype count)
{
    QList<QStringView> fields;
    fields.reserve(count);
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = record.indexOf(kFieldEnd, start);
        // A field without its closing "~" ends the split: "ann~x" with count 2 finds "ann", then
        // no "~" after "x", and gives an empty list rather than one field.
        if (end < 0)
            return {};
        fields.append(record.sliced(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool CanOwnRecords(QStringView id)
{
    return !id.contains(kFieldEnd);
}

bool IsOwnedBy(QStringView record, QStringView owner)
{
    // The size test comes first, so record[owner.size()] is always in range; owner "ann" matches
    // "ann~x~" (index 3 is "~") but not "anne~x~".
    return CanOwnRecords(owner) && record.size() > owner.size() && record[owner.size()] == kFieldEnd
        && record.startsWith(owner);
}

QList<QStringView> OwnedFields(QStringView record, QStringView owner, qsizetype count)
{
    return IsOwnedBy(record, owner) ? SplitFields(record, count) : QList<QStringView>();
}

QString JoinFields(const QStringList& fields)
{
    QString record;
    // Starts from the field count, so the reserve covers one "~" per field as well as the fields'
    // own text.
    qsizetype size = fields.size();
    for (const QString& f : fields)
        size += f.size();
    record.reserve(size);
    for (const QString& f : fields) {
        record += f;
        record += kFieldEnd;
    }
    return record;
}

FieldCheck CheckStorableField(QStringView text)
{
    for (const QChar c : text) {
        if (c == kFieldEnd)
            return {FieldProblem::Tilde, c};
        if (!Win1252::isCharacter(c))
            return {FieldProblem::Unencodable, c};
    }
    return {};
}

bool RecordFits(QStringView record)
{
    return record.size() <= kMaxRecordChars;
}
