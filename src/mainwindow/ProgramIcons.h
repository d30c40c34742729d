#pragma once

#include <QIcon>
#include <QString>

// The program's own icon (a padlock), for the windows and the About box.
QIcon ProgramIcon();

// The picture of a toolbar button, by the button's key ("Add Account", "Delete Category",
// "Delete Account", "Print", "Help", "Close"); a null icon for any other key.
QIcon ToolbarIcon(const QString& key);
