/*
 * Helpers for the main-window tests that find the window's tree, list and status label by object
 * name and read them as text. They also find a visible top-level window by its object name.
 */
#pragma once

// Finding the main window's controls the way a person sees them: tests of the main window share these.
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTreeView>
#include <QTreeWidget>

inline QTreeWidget* tree(frmMain& w)
{
    return w.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
}

inline QTreeView* list(frmMain& w)
{
    return w.findChild<QTreeView*>(QStringLiteral("lvListView"));
}

inline QTreeWidgetItem* root(frmMain& w)
{
    return tree(w)->topLevelItem(0);
}

// Collects column 0 of the root item's direct children in tree order. Deeper levels are not
// walked, and the tree must already hold a top-level item.
inline QStringList nodeTexts(frmMain& w)
{
    QStringList texts;
    for (int i = 0; i < root(w)->childCount(); ++i)
        texts << root(w)->child(i)->text(0);
    return texts;
}

inline QString statusText(frmMain& w)
{
    return w.findChild<QLabel*>(QStringLiteral("sbStatusText"))->text();
}

inline QWidget* openWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}
