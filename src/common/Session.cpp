#include "common/Session.h"

#include "common/Message.h"

#include <QSettings>

Session::Session(QString dataDirectory)
    : m_store(std::move(dataDirectory))
{ }

std::unique_ptr<QSettings> Session::settings() const
{
    if (!m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kApplicationTitle));
}
