#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

// Finders the program-round tests share.

template<typename T = QWidget>
T* child(QWidget* form, const char* name)
{
    return form ? form->findChild<T*>(QLatin1String(name)) : nullptr;
}

inline QWidget* openWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == name)
            return w;
    }
    return nullptr;
}

inline void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int accountRows(QWidget* main)
{
    return child<QAbstractItemView>(main, "lvListView")->model()->rowCount();
}
