#pragma once

#include <QLineEdit>

// The search box (SearchText) at the right end of the toolbar. Its text, as typed, is the search; Escape
// empties it, which lists the chosen node again, and the down arrow goes on to the rows found.
class SearchBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);

    // Empties the box without announcing it: a new listing follows.
    void clearQuietly();
    // Ctrl+F: the keyboard comes here with the text selected, to be typed over.
    void takeFocus();

signals:
    void downPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
