#pragma once

#include <QFileDevice>

class QFile;
class QSaveFile;

// The records are enciphered with a key that every copy of the program holds, so the file mode is
// what keeps other accounts on the machine out of a vault or an export: every file the program
// creates is readable and writable by its owner alone.
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens file for writing its whole new content. A file that does not exist yet is created owner-only;
// an existing file keeps the mode it has (the owner may have chosen another).
bool OpenOwnerOnly(QSaveFile& file);

// Opens file for appending; a file that does not exist yet is created owner-only.
bool OpenOwnerOnlyForAppend(QFile& file);
