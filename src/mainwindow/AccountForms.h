#pragma once

#include <QObject>

class AccountListView;
class ClipboardGuard;
class MessageService;
class SecondaryForms;
class Session;
class frmPasswordDataEntry;
class frmPasswordHealth;

// Opens the account form from the main window: to add an account, to edit a row of the list or an
// account named by the Password Health report, and again with the draft a lock kept. The window is
// disabled while the form is open.
class AccountForms : public QObject
{
    Q_OBJECT
public:
    AccountForms(Session& session, MessageService& messages, SecondaryForms& forms, AccountListView* list,
        ClipboardGuard& clipboard, QWidget* window);

    void addAccount();
    void editAccount(int row);
    // The main window stays disabled: the report holds it until both have closed.
    void editFromHealthReport(frmPasswordHealth* report, const QString& category, const QString& name);
    // See frmMain::resumeAccountDraft.
    void resumeAccountDraft();

    frmPasswordDataEntry* entryForm() const; // null while none is open

private:
    Session& m_session;
    MessageService& m_messages;
    SecondaryForms& m_forms;
    AccountListView* m_list;
    ClipboardGuard& m_clipboard; // keeps the form's password out of the selection once the form is gone
    QWidget* m_window;
};
