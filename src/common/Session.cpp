#include "common/Session.h"

#include "common/Message.h"

#include <QSettings>

Session::Session(QString dataDirectory)
    : m_store(std::move(dataDirectory))
{ }

Session::~Session()
{
    dropAccountDraft();
}

void Session::keepAccountDraft(AccountDraft draft)
{
    dropAccountDraft();
    m_accountDraft = std::move(draft);
}

std::optional<AccountDraft> Session::takeAccountDraft()
{
    std::optional<AccountDraft> draft = std::move(m_accountDraft);
    m_accountDraft.reset();
    return draft;
}

void Session::dropAccountDraft()
{
    if (m_accountDraft)
        m_accountDraft->wipe();
    m_accountDraft.reset();
}

QStringList Session::helpFolders() const
{
    QStringList folders = QStringList {dataDirectory()} + m_helpFolders;
    folders.removeDuplicates();
    return folders;
}

std::unique_ptr<QSettings> Session::settings() const
{
    if (!m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kApplicationTitle));
}
