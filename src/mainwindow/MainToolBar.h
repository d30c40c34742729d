#pragma once

#include <QToolBar>

class QAction;
class SearchBox;

// The main window's toolbar (tbToolBar): its icon buttons, each announced by a signal of its own, and
// the search box (SearchText) at the right end.
class MainToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit MainToolBar(QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }

signals:
    void addAccountClicked();
    void deleteCategoryClicked();
    void deleteAccountClicked();
    void printClicked();
    void helpClicked();
    void closeClicked();

private:
    void onButton(QAction* button);

    SearchBox* m_search = nullptr;
};
