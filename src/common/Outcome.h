#pragma once

#include "common/Message.h"

// What a form shows after a user action: a message (possibly none), where the focus goes,
// and whether the action was carried out.
struct Outcome
{
    Message message;
    QString focus; // object name of the control that gets the focus, or empty
    bool ok = false;
    bool filesChanged = false; // failed, yet some files changed and could not be put back

    bool succeeded() const { return ok; }
    static Outcome refused(Message message, QString focus = {})
    {
        return {std::move(message), std::move(focus), false, false};
    }
    static Outcome done(Message message = {}) { return {std::move(message), {}, true, false}; }
};
