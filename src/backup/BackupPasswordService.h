#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a restore asks for the master password that a backup was made with, when it is not the one typed
// at sign-in (the password was changed since). Tests answer through ScriptedBackupPasswords.
class BackupPasswordService
{
public:
    virtual ~BackupPasswordService() = default;
    // The password typed, or nullopt when the question was cancelled.
    virtual std::optional<QString> askBackupPassword() = 0;
};

// Answers from a script, first to last, and cancels once it has run out; counts the questions.
class ScriptedBackupPasswords : public BackupPasswordService
{
public:
    std::optional<QString> askBackupPassword() override
    {
        ++asked;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::optional<QString>> answers;
    int asked = 0;
};
