#include "common/FieldRules.h"

#include "cipher/RecordCipher.h"
#include "store/Records.h"

#include <QObject>

std::optional<Outcome> RefuseUnstorable(
    const QString& title, const QList<FieldInput>& fields, const QString& record)
{
    for (const FieldInput& field : fields) {
        const FieldCheck check = CheckStorableField(field.text);
        if (check.problem == FieldProblem::Tilde)
            return Outcome::refused(
                {title,
                    QObject::tr(
                        "The %1 cannot contain the character \"~\", which the program uses to separate "
                        "stored fields. Please remove it.")
                        .arg(field.label)},
                field.focus);
        if (check.problem == FieldProblem::Unencodable) {
            const QString code
                = QString::number(check.character.unicode(), 16).toUpper().rightJustified(4, u'0');
            return Outcome::refused(
                {title,
                    QObject::tr("The %1 contains a character that cannot be stored (U+%2). Please use only "
                                "Western European (Windows-1252) characters.")
                        .arg(field.label, code)},
                field.focus);
        }
    }
    if (!RecordFits(record) && !fields.isEmpty()) {
        const FieldInput* longest = &fields.front();
        for (const FieldInput& field : fields) {
            if (field.text.size() > longest->text.size())
                longest = &field;
        }
        return Outcome::refused(
            {title,
                QObject::tr("This entry is too long to be stored: %1 characters, and at most %2 "
                            "fit in one record. Please shorten the %3.")
                    .arg(record.size())
                    .arg(kMaxRecordChars)
                    .arg(longest->label)},
            longest->focus);
    }
    return std::nullopt;
}

Message StoreFailure(const QString& title, const QString& error)
{
    return {title, error, MessageIcon::Warning};
}
