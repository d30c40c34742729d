/*
 * Checks what a form is about to store and turns the first problem found into a refused Outcome
 * that names the field and points the focus at its control. Each field is checked in order by
 * CheckStorableField, and only then is the whole record's length compared with kMaxRecordChars.
 * RefuseOwner rejects an id that CanOwnRecords refuses, and StoreFailure wraps a file error as a
 * warning.
 */
#include "common/FieldRules.h"

#include "cipher/RecordCipher.h"
#include "cipher/Win1252.h"
#include "store/Records.h"

#include <QObject>
#include <QTextBoundaryFinder>

namespace {

QString tildeMessage(const QString& label)
{
    return QObject::tr("The %1 cannot contain the character \"~\", which the program uses to separate stored "
                       "fields. Please remove it.")
        .arg(label);
}

// The first character of text that the files cannot hold, named as the reader sees it: the whole
// character as typed (an emoji and its modifiers, a letter and its accent), quoted when it can be
// printed, with the code point that cannot be stored.
QString unstorableName(const QString& text)
{
    // The result is negative when every character can be encoded.
    const qsizetype at = Win1252::firstUnencodable(text);
    if (at < 0)
        return {};
    // A high surrogate followed by a low one is joined into a single code point; a lone surrogate
    // stays as its own unit.
    char32_t code = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(text[at], text[at + 1]);
    // The code point is written in upper-case hex, padded to at least four digits: 0x3A9 gives
    // "U+03A9" and 0x1F600 gives "U+1F600".
    const QString codeName
        = QStringLiteral("U+%1").arg(QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0'));

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(at);
    qsizetype start = at;
    // When at falls inside a grapheme, for example on an accent after its letter, start moves back
    // so the quote shows the whole character.
    if (!graphemes.isAtBoundary())
        start = graphemes.toPreviousBoundary();
    // toPreviousBoundary moved the finder, so it is set back before looking for the end.
    graphemes.setPosition(at);
    const qsizetype end = graphemes.toNextBoundary();
    // The boundary calls return -1 when there is none, and the quote is then left empty.
    const QString seen = (start >= 0 && end > start) ? text.sliced(start, end - start) : QString();
    // A character that cannot be printed, such as a control or format character, is named only by
    // its code point.
    if (seen.isEmpty() || !QChar::isPrint(code))
        return codeName;
    return QStringLiteral("\"%1\", %2").arg(seen, codeName);
}

} // namespace

std::optional<Outcome> RefuseUnstorable(
    const QString& title, const QList<FieldInput>& fields, const QString& record, qsizetype storedLength)
{
    // A negative storedLength means the record is stored as it is.
    const qsizetype length = storedLength >= 0 ? storedLength : record.size();
    for (const FieldInput& field : fields) {
        const FieldCheck check = CheckStorableField(field.text);
        // Within a field, "~" is reported before an unencodable character, and the first field
        // with any problem ends the check.
        if (check.problem == FieldProblem::Tilde)
            return Outcome::refused({title, tildeMessage(field.label)}, field.focus);
        if (check.problem == FieldProblem::Unencodable) {
            return Outcome::refused(
                {title,
                    QObject::tr("The %1 contains a character that cannot be stored (%2). Please use only "
                                "Western European (Windows-1252) characters.")
                        .arg(field.label, unstorableName(field.text))},
                field.focus);
        }
    }
    // The length is checked only after every field has passed. With no fields there is nothing to
    // name, so nothing is refused. On equal lengths the earlier field is named, because the
    // comparison is strict.
    if (length > kMaxRecordChars && !fields.isEmpty()) {
        const FieldInput* longest = &fields.front();
        for (const FieldInput& field : fields) {
            if (field.text.size() > longest->text.size())
                longest = &field;
        }
        return Outcome::refused(
            {title,
                QObject::tr("This entry is too long to be stored: %1 characters, and at most %2 "
                            "fit in one record. Please shorten the %3.")
                    .arg(length)
                    .arg(kMaxRecordChars)
                    .arg(longest->label)},
            longest->focus);
    }
    return std::nullopt;
}

std::optional<Outcome> RefuseOwner(const QString& title, const QString& owner)
{
    if (CanOwnRecords(owner))
        return std::nullopt;
    return Outcome::refused({title,
        QObject::tr("The signed-in user id holds the character \"~\", which the program uses to separate "
                    "stored fields, so it owns no categories or accounts. Nothing was changed."),
        MessageIcon::Warning});
}

Message StoreFailure(const QString& title, const QString& error)
{
    return {title, error, MessageIcon::Warning};
}
