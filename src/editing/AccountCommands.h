#pragma once

#include "common/Message.h"

#include <QString>
#include <QUrl>

class Session;

// The commands the main window runs on the account of the chosen list row, beside Delete Account.
enum class ListCommand { Edit, CopyUserId, CopyPassword, OpenUrl };

// Shown when a command finds no chosen row: like Delete Account's, no title of its own and OK alone,
// worded for the command.
Message SelectAccountFor(ListCommand command);

// What Copy User Id or Copy Password puts on the clipboard, read from the account file and found as the
// account form finds it (owner, category, account name). When message is not empty it is shown instead
// and nothing is copied.
struct AccountCopy
{
    QString text;
    QString what; // "Password of Mail", for the status bar
    Message message;
};
AccountCopy AccountTextToCopy(const Session& session, const QString& category, const QString& accountName,
    ListCommand command, qint64 lineHint = -1);

// The account's web address for Open URL, read from the account file the same way. Only http and https
// addresses with a host are opened, an address without a scheme ("netflix.com", "site.example:8080/x")
// as https; anything else is refused with a message.
struct AccountUrl
{
    QUrl url;
    Message message;
};
AccountUrl AccountUrlToOpen(const Session& session, const QString& category, const QString& accountName);

// The rule alone: text is the URL field of the account named accountName.
AccountUrl WebAddress(const QString& accountName, const QString& text);

// The system would not open an address that passed the rule (no browser, say).
Message UrlNotOpenedMessage(const QUrl& url);
