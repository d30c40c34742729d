// Undo Delete and Rename Category as the main window offers them: menu items, keys, tree, list and status.
#include "MainWindowProbes.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/UndoDelete.h"
#include "mainwindow/frmMain.h"
#include "store/DataStore.h"
#include "store/Records.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Builds, in a temporary folder, one signed-in user with two categories of their own, a third
// category record of the same name owned by another user, and four accounts; every test makes its
// own, so no state carries from one test to the next.
struct Fixture
{
    // Declared before session because members are built in declaration order and session is given
    // this folder's path.
    QTemporaryDir dir;
    Session session {dir.path()};
    // Records the messages shown and the questions asked, and supplies scripted answers, as the
    // tests read it through shown, asked and answers.
    ScriptedMessages messages;

    Fixture()
    {
        // Settings are kept inside the temporary folder, so they vanish with it.
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("secret")};
        // A fixed today keeps every date the window works out the same on each run.
        session.setToday(QDate(2026, 3, 15));
        append(DataFile::Users, "alice~secret~");
        // The other owner's "Work" lets tests check that deleting or renaming the user's "Work"
        // leaves that record alone.
        for (const char* category : {"alice~Work~", "bob~Work~", "alice~Home~"})
            append(DataFile::Categories, category);
        // The user's "Work" gets two accounts (Mail here, Post below) and "Home" gets one, which
        // is why putting "Work" back reports 2 accounts.
        append(DataFile::Accounts, account("alice", "Work", "Mail"));
        append(DataFile::Accounts, account("bob", "Work", "Mail"));
        append(DataFile::Accounts, account("alice", "Home", "Bank"));
        append(DataFile::Accounts, account("alice", "Work", "Post"));
    }
    // Builds an account record of eleven fields: owner, category and name first, then the same
    // fixed values every time.
    static QString account(const QString& owner, const QString& category, const QString& name)
    {
        return JoinFields(
            {owner, category, name, "n", "uid", "pw", "1/1/2026", "1/1/2027", "1/1/2026", "", ""});
    }
    void append(DataFile file, const QString& record)
    {
        // QVERIFY in a helper returns only from the helper: the failure is recorded, but the
        // caller keeps running.
        QVERIFY(session.store().AppendRecord(file, record).ok());
    }
    // Sorted, so two snapshots compare equal whatever order the store keeps the records in.
    QStringList records(DataFile file) const
    {
        QStringList texts;
        session.store().ReadRecords(file, [&](const Record& record) { texts << record.text; });
        texts.sort();
        return texts;
    }
};

// Looks only at direct children of the tree's top node and compares texts exactly, so "WORK" does
// not match "Work"; returns null when no child has the text.
QTreeWidgetItem* node(frmMain& w, const QString& text)
{
    for (int i = 0; i < root(w)->childCount(); ++i) {
        if (root(w)->child(i)->text(0) == text)
            return root(w)->child(i);
    }
    return nullptr;
}
// Category/account of every row the list shows.
QStringList rows(frmMain& w)
{
    QStringList texts;
    // Reads the list's model in row order, so the result follows the order the list holds at that
    // moment.
    const QAbstractItemModel* model = list(w)->model();
    for (int i = 0; i < model->rowCount(); ++i)
        texts << model->index(i, 0).data().toString() + u'/' + model->index(i, 1).data().toString();
    return texts;
}
void clickNode(frmMain& w, QTreeWidgetItem* item)
{
    // Sends a real press and release to the tree's viewport at the item's centre, so selection
    // goes through the same event handling as a user's click; the item must be visible for its
    // rectangle to hit it.
    QTest::mouseClick(tree(w)->viewport(), Qt::LeftButton, {}, tree(w)->visualItemRect(item).center());
}
void trigger(frmMain& w, const char* name)
{
    // Actions are looked up by object name; when none is found, QVERIFY2 fails with that name and
    // returns before the null pointer is used.
    QAction* action = w.findChild<QAction*>(QLatin1String(name));
    QVERIFY2(action, name);
    // trigger() runs the action at once, whatever holds the focus, so it tests the menu item
    // rather than its key.
    action->trigger();
}
void showActive(frmMain& w)
{
    w.show();
    w.activateWindow();
    // Waits until the window system has made the window active, since key clicks reach shortcuts
    // only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
void undoKey(QWidget* where)
{
    where->setFocus(Qt::OtherFocusReason);
    // The key goes to the widget that was just given the focus; the Undo shortcut fires only when
    // that widget, or one it contains, carries the action.
    QTest::keyClick(where, Qt::Key_Z, Qt::ControlModifier);
}
// Opens Rename Category with F2 in the tree on that node.
QWidget* renameByKey(frmMain& w, const QString& category)
{
    // A form closed before may have left no window active, and the key is heard in an active one only.
    w.activateWindow();
    // Returns null when the window cannot be made active, which callers catch with QVERIFY.
    if (!QTest::qWaitForWindowActive(&w))
        return nullptr;
    clickNode(w, node(w, category));
    // The tree gets the focus so that F2, whose shortcut is heard only there, reaches the action.
    tree(w)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tree(w), Qt::Key_F2);
    // Null when no Rename Category form opened, for instance when the key was not heard.
    return openWindow("frmRenameCategory");
}

} // namespace

// QTest runs each private slot as a test, feeds each test from its same-named _data slot row by
// row, and calls cleanup() after every test function.
class tst_UndoRename : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void menuItemsAndKeys();
    void undoPutsBackCategoryThenAccount();
    void ctrlZInATextBoxUndoesTyping();
    void undoRefusedWhenTheNameCameBack();
    void historyIsDroppedByRenameAndRestore_data();
    void historyIsDroppedByRenameAndRestore();
    void renameByF2();
    void renameRefusedForTheRoot_data();
    void renameRefusedForTheRoot();
    void renameWithAFailingWrite();
};

void tst_UndoRename::cleanup()
{
    // Closes every top-level widget, the main window and any form a failed test left open
    // included, so nothing stays open into the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
}

void tst_UndoRename::menuItemsAndKeys()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    // Each entry names an action, its caption, its key and the object name of the menu that must
    // hold it.
    const struct
    {
        const char* name;
        const char* caption;
        QKeySequence key;
        const char* menu;
    } items[] = {
        {"mnuAccountsUndoDelete", "U&ndo Delete", QKeySequence(Qt::CTRL | Qt::Key_Z), "mnuAccounts"},
        {"mnuCategoryRenameCategory", "&Rename Category...", QKeySequence(Qt::Key_F2), "mnuCategory"},
    };
    for (const auto& item : items) {
        auto* action = w.findChild<QAction*>(QLatin1String(item.name));
        QVERIFY2(action, item.name);
        QCOMPARE(action->text(), QLatin1String(item.caption));
        QCOMPARE(action->shortcut(), item.key);
        // Heard only in the tree (and the list, for Undo), so text boxes keep their own keys.
        QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QVERIFY(tree(w)->actions().contains(action));
        // Only Undo is attached to the list as well: for the F2 entry item.key is not Ctrl+Z, so
        // the list must not hold that action.
        QCOMPARE(list(w)->actions().contains(action), item.key == QKeySequence(Qt::CTRL | Qt::Key_Z));
        // The menu is found as a plain QWidget by object name, and its action list must include
        // the item.
        QVERIFY(w.findChild<QWidget*>(QLatin1String(item.menu))->actions().contains(action));
    }
}

void tst_UndoRename::undoPutsBackCategoryThenAccount()
{
    Fixture f;
    // Taken before any delete, so after both undos the store can be compared with where it
    // started, the other owner's records included.
    const QStringList accounts = f.records(DataFile::Accounts);
    const QStringList categories = f.records(DataFile::Categories);
    frmMain w(f.session, f.messages);
    showActive(w);

    clickNode(w, node(w, "Work"));
    // Deleting "Work" takes its two accounts with it and leaves only "Home" in the tree.
    trigger(w, "mnuCategoryDeleteCategory");
    QCOMPARE(nodeTexts(w), QStringList {"Home"});
    clickNode(w, node(w, "Home"));
    // Chooses the first row of the "Home" list, its only account, for the account delete.
    list(w)->setCurrentIndex(list(w)->model()->index(0, 0));
    trigger(w, "mnuAccountsDeleteAccount");
    QCOMPARE(rows(w), QStringList());
    // Each delete asked one question before it went ahead.
    QCOMPARE(f.messages.asked.size(), 2);

    // The newest first: the account, shown in its category's list and chosen there.
    undoKey(list(w));
    QCOMPARE(statusText(w), QStringLiteral("Put back the account \"Bank\"."));
    QCOMPARE(rows(w), QStringList {"Home/Bank"});
    // Row 0 under the model's root index, the account just put back, is selected.
    QVERIFY(list(w)->selectionModel()->isRowSelected(0, {}));

    // Then the category with both its accounts, at the end of the tree, chosen and listed.
    undoKey(tree(w));
    QCOMPARE(statusText(w), QStringLiteral("Put back the category \"Work\" and 2 accounts."));
    QCOMPARE(nodeTexts(w), (QStringList {"Home", "Work"}));
    QCOMPARE(tree(w)->currentItem(), node(w, "Work"));
    QCOMPARE(rows(w), (QStringList {"Work/Mail", "Work/Post"}));
    QCOMPARE(f.records(DataFile::Accounts), accounts);
    QCOMPARE(f.records(DataFile::Categories), categories);

    // A third undo finds nothing left: the status says so, and no message box is shown.
    undoKey(tree(w));
    QCOMPARE(statusText(w), NothingToUndoText());
    QVERIFY(f.messages.shown.isEmpty());
    QVERIFY(w.isEnabled());
}

void tst_UndoRename::ctrlZInATextBoxUndoesTyping()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showActive(w);
    clickNode(w, node(w, "Home"));
    trigger(w, "mnuCategoryDeleteCategory");

    auto* search = w.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    // Ctrl+Z typed in the search box must reach the line edit's own undo, since the Undo Delete
    // shortcut is not heard there.
    search->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(search, QStringLiteral("ma"));
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    // Only that the typing changed is checked, not what the line edit went back to; the tree still
    // lacks "Home", so no category was put back.
    QVERIFY(search->text() != QStringLiteral("ma"));
    QCOMPARE(nodeTexts(w), QStringList {"Work"});

    // The menu item works wherever the keyboard is.
    trigger(w, "mnuAccountsUndoDelete");
    // The menu item puts "Home" back, at the end of the tree.
    QCOMPARE(nodeTexts(w), (QStringList {"Work", "Home"}));
}

void tst_UndoRename::undoRefusedWhenTheNameCameBack()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showActive(w);
    clickNode(w, node(w, "Work"));
    trigger(w, "mnuCategoryDeleteCategory");
    // The new record differs from the deleted "Work" only in letter case, yet it is enough to
    // block the undo.
    f.append(DataFile::Categories, "alice~WORK~");
    // Rebuilt so the window shows the record that was added straight to the store.
    w.rebuildTreeAndList();
    // These snapshots are taken after the new record, so the refusal is shown to change neither
    // the store nor the status.
    const QStringList categories = f.records(DataFile::Categories);
    const QString status = statusText(w);

    undoKey(tree(w));
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Undo Delete"));
    // The message names the category as it now stands, "WORK".
    QVERIFY(f.messages.shown[0].text.contains(u"\"WORK\" has been added since"));
    QCOMPARE(statusText(w), status);
    QCOMPARE(nodeTexts(w), (QStringList {"Home", "WORK"}));
    QCOMPARE(f.records(DataFile::Categories), categories);
    QVERIFY(w.isEnabled());
}

// Two rows: one clears the undo history with a rename, the other with a restore from an exported
// file.
void tst_UndoRename::historyIsDroppedByRenameAndRestore_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("rename") << false;
    QTest::newRow("restore") << true;
}

void tst_UndoRename::historyIsDroppedByRenameAndRestore()
{
    QFETCH(bool, restore);
    Fixture f;
    // Given to the window as its file dialogs, so export and import both use this one path and
    // show no dialog.
    FixedFileDialog files(f.dir.filePath(QStringLiteral("backup.exp")));
    frmMain w(f.session, f.messages);
    w.setFileDialogs(files);
    showActive(w);
    // The export runs before the delete, so the file still holds the account that is about to be
    // deleted.
    if (restore) {
        // Scripts a Yes for any question the export asks; the import below gets a Yes of its own.
        f.messages.answers = {Answer::Yes};
        trigger(w, "mnuFileExport");
        QVERIFY(QFileInfo::exists(f.dir.filePath(QStringLiteral("backup.exp"))));
    }
    clickNode(w, node(w, "Home"));
    list(w)->setCurrentIndex(list(w)->model()->index(0, 0));
    // The delete leaves one step in the undo history.
    trigger(w, "mnuAccountsDeleteAccount");

    if (restore) {
        f.messages.answers = {Answer::Yes};
        trigger(w, "mnuFileImport");
        // After the import the list holds three rows again.
        QCOMPARE(rows(w).size(), 3);
    } else {
        QWidget* form = renameByKey(w, "Work");
        QVERIFY(form);
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("CategoryNameText"));
        box->setText(QStringLiteral("Job"));
        QTest::keyClick(box, Qt::Key_Return);
        // The renamed "Work" keeps its place at the top of the tree.
        QCOMPARE(nodeTexts(w), (QStringList {"Job", "Home"}));
    }
    // Taken after the rename or the import, so the check below shows that the undo wrote nothing.
    const QStringList accounts = f.records(DataFile::Accounts);
    undoKey(tree(w));
    QCOMPARE(statusText(w), NothingToUndoText());
    QCOMPARE(f.records(DataFile::Accounts), accounts);
}

void tst_UndoRename::renameByF2()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showActive(w);
    QPointer<QWidget> form = renameByKey(w, "Work");
    QVERIFY(form);
    // The main window stays disabled while the form is open.
    QVERIFY(!w.isEnabled());
    QCOMPARE(form->windowTitle(), QStringLiteral("Rename Category"));
    auto* box = form->findChild<QLineEdit*>(QStringLiteral("CategoryNameText"));
    QCOMPARE(box->text(), QStringLiteral("Work"));

    // Escape leaves everything as it was.
    QTest::keyClick(box, Qt::Key_Escape);
    // QTRY_VERIFY processes events until the QPointer has gone null, that is until the form object
    // has been destroyed.
    QTRY_VERIFY(!form);
    QVERIFY(w.isEnabled());
    QCOMPARE(nodeTexts(w), (QStringList {"Work", "Home"}));

    form = renameByKey(w, "Work");
    QVERIFY(form);
    box = form->findChild<QLineEdit*>(QStringLiteral("CategoryNameText"));
    box->setText(QStringLiteral("Job"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!form);
    QVERIFY(w.isEnabled());
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(nodeTexts(w), (QStringList {"Job", "Home"}));
    // The renamed node becomes current, its accounts are listed under the new name, and the
    // session's chosen category follows it.
    QCOMPARE(tree(w)->currentItem(), node(w, "Job"));
    QCOMPARE(statusText(w), CategoryRenamedText("Work", "Job"));
    QCOMPARE(rows(w), (QStringList {"Job/Mail", "Job/Post"}));
    QCOMPARE(f.session.SelectedCategory, QStringLiteral("Job"));
    // The other owner's "Work" record is untouched: the rename changes only the signed-in user's
    // records.
    QVERIFY(f.records(DataFile::Categories).contains("bob~Work~"));
}

void tst_UndoRename::renameRefusedForTheRoot_data()
{
    QTest::addColumn<QString>("chosen"); // empty: no node chosen
    QTest::newRow("root") << QString::fromLatin1(kRootCategory);
    // A category whose own name equals kRootCategory is refused too, not only the tree's top node.
    QTest::newRow("a category named like the root") << "like the root";
    QTest::newRow("no node") << "";
}

void tst_UndoRename::renameRefusedForTheRoot()
{
    QFETCH(QString, chosen);
    Fixture f;
    // Adds, for this user, the category named kRootCategory that the second row clicks.
    f.append(DataFile::Categories, JoinFields({"alice", kRootCategory}));
    frmMain w(f.session, f.messages);
    showActive(w);
    // Starts with nothing selected, so the "no node" row chooses nothing.
    tree(w)->clearSelection();
    if (chosen == u"like the root")
        clickNode(w, node(w, kRootCategory));
    else if (!chosen.isEmpty())
        clickNode(w, root(w));
    trigger(w, "mnuCategoryRenameCategory");
    // In all three cases exactly one message is shown, the one asking for a category to be chosen.
    QCOMPARE(f.messages.shown, QList<Message> {SelectCategoryMessage()});
    QVERIFY(!openWindow("frmRenameCategory"));
    QVERIFY(w.isEnabled());
}

void tst_UndoRename::renameWithAFailingWrite()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    showActive(w);
    const QStringList categories = f.records(DataFile::Categories);
    const QStringList accounts = f.records(DataFile::Accounts);
    // The store's replace check refuses only the file named "categories.enc", so the rename's
    // write of that file fails, while other files could still be replaced.
    f.session.store().setReplaceCheck(
        [](const QString& path) { return QFileInfo(path).fileName() != "categories.enc"; });

    QPointer<QWidget> form = renameByKey(w, "Work");
    QVERIFY(form);
    auto* box = form->findChild<QLineEdit*>(QStringLiteral("CategoryNameText"));
    box->setText(QStringLiteral("Job"));
    QTest::keyClick(box, Qt::Key_Return);
    // One message is shown, saying that nothing was changed.
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].text.contains(u"Nothing was changed"));
    QVERIFY(form); // the form stays, with what was typed
    QCOMPARE(box->text(), QStringLiteral("Job"));
    // Both files match the snapshots, so the failed category write left no account half renamed.
    QCOMPARE(f.records(DataFile::Categories), categories);
    QCOMPARE(f.records(DataFile::Accounts), accounts);
    QCOMPARE(nodeTexts(w), (QStringList {"Work", "Home"}));
    form->close();
    // The form is gone once closed by hand, and the main window is enabled again.
    QTRY_VERIFY(!form);
    QVERIFY(w.isEnabled());
}

QTEST_MAIN(tst_UndoRename)
#include "tst_undorename.moc"
