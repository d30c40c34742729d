/*
 * Builds each account entry form with the session, messages and clipboard guard, wires its signals
 * to the list view, and opens it through SecondaryForms. entryForm finds the open one by its
 * object name. The add and list-edit paths disable the main window and enable it again on closed.
 * The health-report path enables it on close only when no health report is open.
 * resumeAccountDraft reopens the form in edit or add mode and then hands it the kept values.
 */
#include "mainwindow/AccountForms.h"

#include "common/Message.h"
#include "common/SecondaryForms.h"
#include "common/Session.h"
#include "editing/frmPasswordDataEntry.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/AccountListView.h"
#include "reports/frmPasswordHealth.h"

// Parented to the window, so it lives as long as the window does.
AccountForms::AccountForms(Session& session, MessageService& messages, SecondaryForms& forms,
    AccountListView* list, ClipboardGuard& clipboard, QWidget* window)
    : QObject(window)
    , m_session(session)
    , m_messages(messages)
    , m_forms(forms)
    , m_list(list)
    , m_clipboard(clipboard)
    , m_window(window)
{ }

frmPasswordDataEntry* AccountForms::entryForm() const
{
    return qobject_cast<frmPasswordDataEntry*>(m_forms.find(QStringLiteral("frmPasswordDataEntry")));
}

void AccountForms::addAccount()
{
    m_window->setEnabled(false);
    // Set before construction, because the form reads its mode in its constructor.
    m_session.EntryMode = QStringLiteral("Add_Accounts");
    auto* form = new frmPasswordDataEntry(m_session, m_messages, nullptr, &m_clipboard);
    connect(form, &frmPasswordDataEntry::accountAdded, m_list, &AccountListView::appendAccountRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this] { m_window->setEnabled(true); });
    m_forms.open(form);
}

void AccountForms::editAccount(int row)
{
    // When beginEdit refuses, nothing is disabled or opened.
    if (!m_list->beginEdit(row))
        return;
    // Opened from the list with the keyboard, the keyboard goes back to the list afterwards.
    const bool fromList = m_list->hasFocus();
    // Focus is read before disabling, since a disabled window's list would no longer hold it.
    m_window->setEnabled(false);
    auto* form = new frmPasswordDataEntry(m_session, m_messages, nullptr, &m_clipboard);
    // A form opened to edit only ever changes the account it opened.
    connect(form, &frmPasswordDataEntry::accountChanged, m_list, &AccountListView::updateEditedRow);
    connect(form, &frmPasswordDataEntry::closed, this, [this, fromList] {
        m_window->setEnabled(true);
        if (fromList)
            m_list->setFocus(Qt::OtherFocusReason);
    });
    m_forms.open(form);
}

void AccountForms::editFromHealthReport(
    frmPasswordHealth* report, const QString& category, const QString& name)
{
    // An entry form that is already open is raised, and no second one is built.
    if (QWidget* open = m_forms.find(QStringLiteral("frmPasswordDataEntry"))) {
        SecondaryForms::bringToFront(open);
        return;
    }
    m_list->beginEdit(category, name);
    auto* form = new frmPasswordDataEntry(m_session, m_messages, nullptr, &m_clipboard);
    connect(form, &frmPasswordDataEntry::accountChanged, m_list, &AccountListView::updateEditedRow);
    // The report shows what the files hold after the save.
    connect(form, &frmPasswordDataEntry::accountChanged, report, &frmPasswordHealth::runCheck);
    // While the health report is open it keeps the window disabled; only without it does this
    // enable the window.
    connect(form, &frmPasswordDataEntry::closed, this, [this] {
        if (!m_forms.find(QStringLiteral("frmPasswordHealth")))
            m_window->setEnabled(true);
    });
    m_forms.open(form);
}

void AccountForms::resumeAccountDraft()
{
    // Taking the draft removes it from the session.
    std::optional<AccountDraft> draft = m_session.takeAccountDraft();
    if (!draft)
        return;
    // A draft kept for another user is wiped without being shown.
    if (draft->owner != m_session.SignedInUser.id) {
        draft->wipe();
        return;
    }
    // An edit opens the account again from its row, found by its key, so that a save updates the row.
    int row = -1;
    // Skipped for add drafts. The loop stops at the first row whose category and name both match,
    // so of two such rows the earlier one is opened.
    for (int i = 0; !draft->adding && row < 0 && i < m_list->accounts()->rowCount(); ++i) {
        const AccountRow account = m_list->accounts()->account(i);
        if (account.category == draft->editCategory && account.name == draft->editAccount)
            row = i;
    }
    if (row >= 0)
        editAccount(row);
    else
        addAccount();
    // Null when no form opened; the draft is then only wiped.
    if (auto* entry = entryForm())
        entry->restoreDraft(*draft);
    // Warns only for an edit draft whose row was not found, after the form has switched to adding.
    if (!draft->adding && row < 0)
        m_messages.inform({tr("Account"),
            tr("The account \"%1\" in the category \"%2\" that you were changing is no longer there. "
               "What you typed is shown as a new account: OK adds it, Close lets it go.")
                .arg(draft->editAccount, draft->editCategory),
            MessageIcon::Warning});
    // Every path that reaches here wipes the draft after use.
    draft->wipe();
}
