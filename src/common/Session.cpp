#include "common/Session.h"

#include "common/Message.h"

#include <QSettings>

Session::Session(QString dataDirectory)
    : m_store(std::move(dataDirectory))
{ }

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
