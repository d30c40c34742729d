#pragma once

#include "editing/AccountOperations.h"

#include <QWidget>

#include <memory>

class MessageService;
class Session;

// Adds accounts (Session::EntryMode "Add_Accounts") or changes the one opened from the main window's
// list (any other mode; Session::SelectedCategory and SelectedAccount name it). Adding clears the entry
// after each save; changing keeps showing the account as saved, tied to the same row.
class frmPasswordDataEntry : public QWidget
{
    Q_OBJECT
public:
    frmPasswordDataEntry(Session& session, MessageService& messages, QWidget* parent = nullptr);
    ~frmPasswordDataEntry() override;

signals:
    // What was saved: the main list shows entry.row() and searches the URL and notes too.
    void accountAdded(const AccountEntry& entry); // append a row to the main list
    void accountChanged(const AccountEntry& entry); // update the row opened for editing (before the message)
    void closed(); // however the form closes

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadForAdding();
    void loadForEditing();
    void save();
    void clearEntry();

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
    const bool m_adding;
    // The account being edited, by category and account name; follows the names of each save.
    QString m_editCategory;
    QString m_editAccount;
};
