#pragma once

#include "common/AccountDraft.h"
#include "editing/AccountOperations.h"

#include <QWidget>

#include <memory>

class ClipboardGuard;
class MessageService;
class Session;

// Adds accounts (Session::EntryMode "Add_Accounts") or changes the one opened from the main window's
// list (any other mode; Session::SelectedCategory and SelectedAccount name it). Adding clears the entry
// after each save; changing keeps showing the account as saved, tied to the same row.
//
// Closing it while it holds changes (any box that differs from what it held after its load, its last
// save or Clear All) asks first whether to discard them; No keeps it open as it was.
class frmPasswordDataEntry : public QWidget
{
    Q_OBJECT
public:
    // clipboard, when given, keeps the password box's selected text (shown in the clear) marked secret in
    // the PRIMARY selection and takes it off when the form is gone.
    frmPasswordDataEntry(Session& session, MessageService& messages, QWidget* parent = nullptr,
        ClipboardGuard* clipboard = nullptr);
    ~frmPasswordDataEntry() override;

    // True when some box differs from what the form held after its load, its last save or Clear All.
    bool hasChanges() const;

    // For a lock: its changes, if any, go to the session's account draft, and the form closes next
    // without asking.
    void keepDraft();
    // Shows the typed values of a draft kept by keepDraft(). A draft of an edit opened in add mode (its
    // account is gone) brings the typed values only.
    void restoreDraft(const AccountDraft& draft);
    // Closes without asking, dropping what was typed.
    void closeWithoutAsking();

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
    void clearAll();
    AccountFormValues values() const;
    void setValues(const AccountFormValues& values, bool withLastUpdated);

    struct Ui;
    std::unique_ptr<Ui> ui;
    Session& m_session;
    MessageService& m_messages;
    const bool m_adding;
    // The account being edited, by category and account name; follows the names of each save.
    QString m_editCategory;
    QString m_editAccount;
    AccountFormValues m_saved; // what the form held after its load, its last save or Clear All
    bool m_closeWithoutAsking = false;
};
