#pragma once

#include "common/Message.h"

// Shows messages and questions in modal message boxes over the active window.
class MessageBoxService : public MessageService
{
public:
    void inform(const Message& message) override;
    Answer ask(const Question& question) override;
};
