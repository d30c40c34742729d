#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>

#include <optional>

// A field a form is about to store: its name as the user knows it, its text, the control that holds it.
struct FieldInput
{
    QString label;
    QString text;
    QString focus;
};

// Refuses the first field holding "~" or a character that the files cannot hold, then a record
// longer than the files can hold (naming its longest field). nullopt when everything can be stored.
// storedLength is the record's length as stored, when that differs (a protected vault's sealed record).
std::optional<Outcome> RefuseUnstorable(const QString& title, const QList<FieldInput>& fields,
    const QString& record, qsizetype storedLength = -1);

// Refuses to act for an owner id that cannot own records (one holding "~"): what it wrote would belong
// to another user, and what it dropped would be nobody's. nullopt for an id that can own records.
std::optional<Outcome> RefuseOwner(const QString& title, const QString& owner);

// The message for a store failure (a file that could not be read or written).
Message StoreFailure(const QString& title, const QString& error);
