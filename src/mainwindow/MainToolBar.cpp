/*
 * Builds the toolbar's six icon buttons from one table and turns their clicks into one signal
 * each. Every action carries its table key as data. The single actionTriggered connection hands
 * the action to onButton, which compares that key and emits the matching signal. The same key
 * picks the picture in ToolbarIcon, so a key changed in the table must change there and in
 * onButton as well. An expanding spacer pushes the search box to the right end.
 */
#include "mainwindow/MainToolBar.h"

#include "mainwindow/ProgramIcons.h"
#include "mainwindow/SearchBox.h"

#include <QAction>

MainToolBar::MainToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("tbToolBar"));
    setWindowTitle(tr("Toolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    struct Button
    {
        const char* name;
        const char* key;
        const char* tip;
    };
    // name becomes the action's object name, key picks the icon and the signal, and tip is the
    // caption and tool tip. Only Close has a tip that differs from its key.
    static const Button buttons[] = {
        {"tbAddAccount", "Add Account", "Add Account"},
        {"tbDeleteCategory", "Delete Category", "Delete Category"},
        {"tbDeleteAccount", "Delete Account", "Delete Account"},
        {"tbPrint", "Print", "Print"},
        {"tbHelp", "Help", "Help"},
        {"tbClose", "Close", "Exit"},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* action = addAction(ToolbarIcon(key), tr(b.tip));
        action->setObjectName(QString::fromLatin1(b.name));
        action->setData(key);
        action->setToolTip(tr(b.tip));
    }
    connect(this, &QToolBar::actionTriggered, this, &MainToolBar::onButton);

    // The search box at the right end.
    auto* spacer = new QWidget(this);
    spacer->setObjectName(QStringLiteral("tbSpacer"));
    // The expanding policy takes all the free width, so the search box added after it sits at the
    // right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    m_search = new SearchBox(this);
    addWidget(m_search);
}

void MainToolBar::onButton(QAction* button)
{
    // A key with no match emits nothing.
    const QString key = button->data().toString();
    if (key == QLatin1String("Add Account"))
        emit addAccountClicked();
    else if (key == QLatin1String("Delete Category"))
        emit deleteCategoryClicked();
    else if (key == QLatin1String("Delete Account"))
        emit deleteAccountClicked();
    else if (key == QLatin1String("Print"))
        emit printClicked();
    else if (key == QLatin1String("Help"))
        emit helpClicked();
    else if (key == QLatin1String("Close"))
        emit closeClicked();
}
