#pragma once

#include <QString>

// The program's title: message boxes without a title of their own show it, and settings live under it.
inline constexpr char kApplicationTitle[] = "Torvanel Password Manager";

enum class MessageIcon { None, Information, Warning, Critical };

// A modal message with an OK button. An empty title shows the application title.
struct Message
{
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool isEmpty() const { return text.isEmpty(); }
    friend bool operator==(const Message&, const Message&) = default;
};

enum class Buttons { YesNo, OkCancel };
enum class Answer { Yes, No, Ok, Cancel };

// A modal question; answers come from its buttons.
struct Question
{
    QString title;
    QString text;
    Buttons buttons = Buttons::YesNo;
    Answer defaultAnswer = Answer::Yes;
    MessageIcon icon = MessageIcon::None;
};

// How forms show messages and ask questions; tests answer through a scripted fake.
class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual void inform(const Message& message) = 0;
    virtual Answer ask(const Question& question) = 0;

    // Shows the message unless it is empty.
    void show(const Message& message)
    {
        if (!message.isEmpty())
            inform(message);
    }
};
