#pragma once

#include "common/Message.h"

#include <QList>

// A message service for tests: records every message and question, and answers questions from a
// script (the question's default when the script has run out).
class ScriptedMessages : public MessageService
{
public:
    void inform(const Message& message) override { shown.append(message); }
    Answer ask(const Question& question) override
    {
        asked.append(question);
        return answers.isEmpty() ? question.defaultAnswer : answers.takeFirst();
    }

    QList<Message> shown;
    QList<Question> asked;
    QList<Answer> answers;
};
