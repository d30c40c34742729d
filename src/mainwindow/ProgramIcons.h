#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// The program's own icon (a padlock), for the windows and the About box, at every size of
// ProgramIconSizes(). The icon theme files that the install puts in place are drawn by
// ProgramIconImage too, so the desktop shows the same picture.
QIcon ProgramIcon();
QList<int> ProgramIconSizes(); // 16 to 256 pixels
QImage ProgramIconImage(int size);

// The picture of a toolbar button, by the button's key ("Add Account", "Delete Category",
// "Delete Account", "Print", "Help", "Close"); a null icon for any other key.
QIcon ToolbarIcon(const QString& key);
