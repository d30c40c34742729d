#pragma once

#include <QString>

// What the account entry form shows, box by box, as text. A date is its stored date text when it
// reads as a date, else the text as typed.
struct AccountFormValues
{
    QString category;
    QString name;
    QString number;
    QString userId;
    QString password;
    QString effective;
    QString expiry;
    QString lastUpdated;
    QString url;
    QString notes;

    friend bool operator==(const AccountFormValues&, const AccountFormValues&) = default;
    // Overwrites the texts before letting them go.
    void wipe();
};

// The unsaved entry of an account form that a lock closed. It waits, in memory only, for its owner's
// next sign-in, which opens the form again with it.
struct AccountDraft
{
    QString owner; // the signed-in user whose form it was
    bool adding = true;
    // The account an edit changes, by category and account name.
    QString editCategory;
    QString editAccount;
    AccountFormValues typed;
    AccountFormValues saved; // what the form held after its load, its last save or Clear All

    void wipe();
};
