#pragma once

#include "common/ClipboardGuard.h"
#include "common/SecondaryForms.h"
#include "mainwindow/HelpWindow.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AccountForms;
class AccountListView;
class CategoryTree;
class DeleteCommands;
class FileAndReportCommands;
class FileDialogService;
class MainStatusBar;
class MainToolBar;
class MessageService;
struct Message;
struct OpenVault;
class PrinterProvider;
class QLabel;
class QSplitter;
class QUrl;
class SearchBox;
class Session;

// The explorer-style main window: category tree, account list, menus and toolbar.
//
// Controls carry the names of the design: tbToolBar, picTitles with the title labels lblTitle0
// ("Categories") and lblTitle1 ("Accounts"), tvTreeView, the split (a QSplitter named imgSplitter),
// lvListView (a QTreeView over an AccountListModel), sbStatusBar; every menu and menu item is a QMenu /
// QAction named mnu... The search box SearchText sits at the right end of the toolbar. The tree, the list
// with the commands on its rows, the toolbar with the search box, and the commands of the menus (account
// form, deletes and rename, files and reports) are classes of their own; this window holds the frame and
// wires them together.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // clipboard: the program's guard, which outlives the window so that a clearing that failed at a lock
    // is tried again later; the window makes its own when none is given.
    frmMain(Session& session, MessageService& messages, QWidget* parent = nullptr,
        ClipboardGuard* clipboard = nullptr);
    ~frmMain() override;

    // Empties the category tree and the account list and fills both again from the data files.
    void rebuildTreeAndList();

    // Where Backup/Restore ask for files and where Print prints; the system's dialogs and default
    // printer unless a caller (a test) hands in its own, which must outlive the window.
    void setFileDialogs(FileDialogService& files);
    void setPrinters(PrinterProvider& printers);

    // Lays out tree and list for a tree width of x pixels; x is first kept 1500 twips away from
    // both edges of the window (its frame included), in place.
    void SizeControls(int& x);

    // The forms opened from this window (account entry, add category, reports, About...).
    SecondaryForms& secondaryForms() { return m_forms; }

    // Holds what Copy User Id and Copy Password put on the clipboard until it is cleared.
    ClipboardGuard& clipboardGuard() { return m_clipboard; }

    // How Open URL hands an address to the web browser (QDesktopServices unless a test hands in its
    // own); false when it could not be opened.
    void setUrlOpener(std::function<bool(const QUrl&)> opener);

    // Locks the vault (System > Lock): the window closes as Exit closes it (its forms closed newest first;
    // the window settings saved), but for the sign-in screen to follow, not for the end of the program.
    // Unsaved changes in the account form are kept in the session's account draft, without a question. Not
    // while a modal dialog runs inside one of the window's commands: that command must have returned first.
    void lock();

    // Opens the account form again with the draft that a lock kept, when it is the signed-in user's;
    // an edit tied again to its account, or, when that is gone, as a new account with a message.
    void resumeAccountDraft();

signals:
    // A lock has begun and the window is still whole: what the vault left outside its windows (a
    // copied password) goes now.
    void locking();
    // The window has closed for a lock; it is deleted later.
    void locked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildToolBar();
    void restorePlacement();
    void fitFrame();
    void saveSettings();
    bool closeOtherForms(); // false when a form kept its changes and stays open

    void listNode(const QString& name);
    void dropCategory(const QString& name); // deleted: its accounts are listed and found no more
    void endSearch(); // empties the box without listing anything: a new listing follows

    void changePassword();
    void protectVault();
    void removeProtection();
    // After a vault was protected or written back in the standard form.
    void changeVault(std::shared_ptr<OpenVault> vault, const QString& password, const Message& message);
    // Protect Vault while the vault is standard or its protection unfinished, Remove Protection instead.
    void showVaultItems();
    // The status line of lines that did not open and of expiring passwords, or "Status" when there is none.
    void showVaultNotices();
    void addCategory();
    void showHelp();
    void showAbout();

    void showStatus(const QString& text);

    void buildShortcuts();

    Session& m_session;
    MessageService& m_messages;

    MainToolBar* tbToolBar = nullptr;
    QWidget* picTitles = nullptr;
    QLabel* lblTitle0 = nullptr;
    QLabel* lblTitle1 = nullptr;
    QSplitter* imgSplitter = nullptr;
    CategoryTree* tvTreeView = nullptr;
    AccountListView* lvListView = nullptr;
    SearchBox* m_search = nullptr;
    MainStatusBar* sbStatusBar = nullptr;

    int m_treeWidth = 0; // pixels; the split position lives only here
    std::unique_ptr<ClipboardGuard> m_ownClipboard;
    ClipboardGuard& m_clipboard;
    // The restored placement, frame included; the frame's size is taken off once the window
    // system has told it.
    QRect m_placement;
    bool m_placementPending = true;
    QSize m_frameExtra; // width and height of the frame around the window's contents
    SecondaryForms m_forms {this};
    // Children of the window, so that they outlive the forms closed as it goes.
    DeleteCommands* m_deleteCommands = nullptr; // with the deletes Undo Delete can put back
    AccountForms* m_accountForms = nullptr;
    FileAndReportCommands* m_fileCommands = nullptr;
    QPointer<HelpWindow> m_help;
    QAction* m_protectItem = nullptr;
    QAction* m_removeProtectionItem = nullptr;
};
