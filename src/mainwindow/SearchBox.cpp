/*
 * Sets up the toolbar's search field and changes two of its keys. Escape in a box with text clears
 * it, the down arrow is passed on as downPressed, and every other key goes to QLineEdit.
 * clearQuietly empties the box with signals blocked, so no textChanged is sent for that clear.
 */
#include "mainwindow/SearchBox.h"

#include "common/FormSupport.h"

#include <QKeyEvent>
#include <QSignalBlocker>

SearchBox::SearchBox(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("SearchText"));
    setAccessibleName(tr("Search"));
    setAccessibleDescription(
        tr("Lists the accounts of every category whose category name, account name, account no, user id, "
           "URL or notes hold the text, letter case and accents aside. Escape lists the chosen category "
           "again."));
    setPlaceholderText(tr("Search (Ctrl+F)"));
    setToolTip(
        tr("Search the category name, account name, account no, user id, URL and notes of every account"));
    setClearButtonEnabled(true);
    // Both limits are given in twips and converted for this widget.
    setMinimumWidth(TwipsToPixels(1800, this));
    setMaximumWidth(TwipsToPixels(3600, this));
}

void SearchBox::clearQuietly()
{
    // The blocker lets signals through again when it leaves scope, after the clear.
    const QSignalBlocker quiet(this);
    clear();
}

void SearchBox::takeFocus()
{
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void SearchBox::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier) {
        // Escape in an empty box, and any key pressed with a modifier, falls through to QLineEdit.
        if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
            clear();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down) {
            event->accept();
            emit downPressed();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
