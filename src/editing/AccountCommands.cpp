#include "editing/AccountCommands.h"

#include "common/FieldRules.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"

#include <QObject>

#include <algorithm>

namespace {

QString title(ListCommand command)
{
    switch (command) {
    case ListCommand::Edit:
        return QObject::tr("Edit Account");
    case ListCommand::CopyUserId:
        return QObject::tr("Copy User Id");
    case ListCommand::CopyPassword:
        return QObject::tr("Copy Password");
    case ListCommand::OpenUrl:
        return QObject::tr("Open URL");
    }
    return {};
}

// Long enough to recognise an address, short enough for a message box.
QString shortened(const QString& text)
{
    constexpr qsizetype kShown = 120;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// The stored account, or the message that says why there is none.
StoredAccount load(const Session& session, const QString& category, const QString& accountName,
    ListCommand command, Message* message, qint64 lineHint = -1)
{
    StoredAccount stored = LoadAccount(session, category, accountName, lineHint);
    if (!stored.read.ok())
        *message = StoreFailure(title(command), stored.read.error);
    else if (!stored.found)
        *message = {title(command),
            QObject::tr("The account \"%1\" in the category \"%2\" was not found. It may have been changed "
                        "or deleted since the list was filled.")
                .arg(accountName, category),
            MessageIcon::Warning};
    return stored;
}

// Whether an address begins with a scheme ("https://...", "javascript:alert(1)", "mailto:al@example.com").
// What stands before the first colon counts as one only when it is written like a scheme and the colon
// is not a port's ("site.example:8080/login"); a colon further on ("a.example/?next=https://b") does not.
bool beginsWithScheme(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QStringView scheme = text.first(colon);
    const auto schemeChar = [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
    };
    if (!(scheme[0].unicode() < 0x80 && scheme[0].isLetter())
        || !std::all_of(scheme.begin(), scheme.end(), schemeChar))
        return false;
    const QStringView rest = text.sliced(colon + 1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].unicode() < 0x80 && rest[digits].isDigit())
        ++digits;
    const bool port = digits > 0
        && (digits == rest.size() || rest[digits] == u'/' || rest[digits] == u'?' || rest[digits] == u'#');
    return !port;
}

} // namespace

Message SelectAccountFor(ListCommand command)
{
    switch (command) {
    case ListCommand::Edit:
        return {QString(), QObject::tr("Please select the Account to be edited!!!")};
    case ListCommand::CopyUserId:
        return {QString(), QObject::tr("Please select the Account whose User Id is to be copied!!!")};
    case ListCommand::CopyPassword:
        return {QString(), QObject::tr("Please select the Account whose Password is to be copied!!!")};
    case ListCommand::OpenUrl:
        return {QString(), QObject::tr("Please select the Account whose URL is to be opened!!!")};
    }
    return {};
}

AccountCopy AccountTextToCopy(const Session& session, const QString& category, const QString& accountName,
    ListCommand command, qint64 lineHint)
{
    AccountCopy copy;
    const StoredAccount stored = load(session, category, accountName, command, &copy.message, lineHint);
    if (!copy.message.isEmpty())
        return copy;
    const bool password = command == ListCommand::CopyPassword;
    const QString field = password ? QObject::tr("Password") : QObject::tr("User Id");
    copy.text = password ? stored.entry.password : stored.entry.userId;
    copy.what = QObject::tr("%1 of %2").arg(field, accountName);
    // An empty copy would wipe whatever the user had on the clipboard, for nothing.
    if (copy.text.isEmpty())
        copy.message
            = {title(command), QObject::tr("The account \"%1\" has no %2 to copy.").arg(accountName, field),
                MessageIcon::Information};
    return copy;
}

AccountUrl WebAddress(const QString& accountName, const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString heading = title(ListCommand::OpenUrl);
    if (trimmed.isEmpty())
        return {{},
            {heading, QObject::tr("The account \"%1\" has no URL to open.").arg(accountName),
                MessageIcon::Information}};
    // An address typed without a scheme ("netflix.com") is a web page.
    const QUrl url(
        beginsWithScheme(trimmed) ? trimmed : QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Only web pages: a stored "file:" or other address could start any program on this computer.
    if (!web)
        return {{},
            {heading,
                QObject::tr("The URL of the account \"%1\" is not opened:\n%2\n\n"
                            "Only web addresses are opened: http:// or https://, or an address without "
                            "either, which is opened as https://.")
                    .arg(accountName, shortened(trimmed)),
                MessageIcon::Warning}};
    // "https:example.com" names the web scheme but no host.
    if (!url.isValid() || url.host().isEmpty())
        return {{},
            {heading,
                QObject::tr("The URL of the account \"%1\" is not a valid web address:\n%2")
                    .arg(accountName, shortened(trimmed)),
                MessageIcon::Warning}};
    return {url, {}};
}

AccountUrl AccountUrlToOpen(const Session& session, const QString& category, const QString& accountName)
{
    AccountUrl result;
    const StoredAccount stored = load(session, category, accountName, ListCommand::OpenUrl, &result.message);
    if (!result.message.isEmpty())
        return result;
    return WebAddress(accountName, stored.entry.url);
}

Message UrlNotOpenedMessage(const QUrl& url)
{
    return {title(ListCommand::OpenUrl),
        QObject::tr("The web address could not be opened; no web browser may be set up:\n%1")
            .arg(shortened(url.toDisplayString())),
        MessageIcon::Warning};
}
