#include "store/OwnerOnly.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool OpenOwnerOnly(QSaveFile& file)
{
    // QSaveFile gives the new content the mode of the file it replaces; a new file would get the
    // umask's default. The mode is set before anything is written.
    const bool existed = QFileInfo::exists(file.fileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!existed && !file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

bool OpenOwnerOnlyForAppend(QFile& file)
{
    // The mode is given to open(), so the file never exists with a wider one.
    return file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly);
}
