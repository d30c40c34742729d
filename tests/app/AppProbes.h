#pragma once

#include "common/WorkerTask.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QTest>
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

// Waits until the key derivation that the form started, if any, has ended and the form has applied what
// it gave. True unless it is still running after a long while.
inline bool waitForWork(QWidget* form)
{
    const QPointer<WorkerTask> task
        = form ? form->findChild<WorkerTask*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return QTest::qWaitFor([&] { return !task || !task->isRunning(); }, 20000);
}

inline void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int accountRows(QWidget* main)
{
    return child<QAbstractItemView>(main, "lvListView")->model()->rowCount();
}
