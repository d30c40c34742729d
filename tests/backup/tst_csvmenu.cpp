// The CSV commands in the main window's File menu: the preview opens over a disabled main window,
// and an import shows in the tree and list.
#include "../editing/EditingFixture.h"
#include "backup/frmImportCsv.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "mainwindow/frmMain.h"
#include "store/Records.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// Each slot builds its own fixture, message script and main window, so nothing carries over from
// one test to the other.
class tst_CsvMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuItems();
    void importShowsInTheTree();
};

void tst_CsvMenu::menuItems()
{
    EditingFixture f;
    ScriptedMessages messages;
    frmMain w(*f.session, messages);
    auto* file = w.findChild<QMenu*>("mnuFile");
    QStringList names;
    for (QAction* action : file->actions())
        names << action->objectName();
    // Beside Backup and Restore, before Exit.
    const qsizetype restore = names.indexOf("mnuFileImport");
    // Takes the four actions starting at mnuFileImport, so the two CSV commands must come right
    // after it and right before mnuFileClose, with nothing between them.
    QCOMPARE(names.mid(restore, 4),
        (QStringList {"mnuFileImport", "mnuFileImportCsv", "mnuFileExportCsv", "mnuFileClose"}));
    QCOMPARE(w.findChild<QAction*>("mnuFileImportCsv")->text(), QString("Import &CSV..."));
    QCOMPARE(w.findChild<QAction*>("mnuFileExportCsv")->text(), QString("Export C&SV..."));
}

void tst_CsvMenu::importShowsInTheTree()
{
    EditingFixture f;
    // Settings go to a file inside the fixture's own directory.
    f.session->setSettingsFile(f.dir.filePath("settings.ini"));
    // Alice starts with one category, Bank; the CSV has no category column, so the import creates
    // a category, counted in the message and listed beside Bank in the tree.
    f.write(DataFile::Categories, f.lines({"alice~Bank~"}));
    const QString path = f.dir.filePath("in.csv");
    f.writeBytes(path, "name,url,username,password\nexample.com,https://example.com,eve,pw\n");
    ScriptedMessages messages;
    // Every file question is answered with the CSV path, so no dialog blocks the test.
    FixedFileDialog files(path);
    frmMain w(*f.session, messages);
    w.setFileDialogs(files);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    w.findChild<QAction*>("mnuFileImportCsv")->trigger();
    QPointer<QWidget> preview = w.secondaryForms().find("frmImportCsv");
    QVERIFY(preview);
    // While the preview is open the main window stays disabled; clicking OK must enable it again.
    QVERIFY(!w.isEnabled());
    QTest::mouseClick(preview->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QVERIFY(w.isEnabled());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown[0].text.startsWith("Accounts added: 1 (categories created: 1)."));

    auto* tree = w.findChild<QTreeWidget*>("tvTreeView");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QStringList nodes;
    for (int i = 0; i < root->childCount(); ++i)
        nodes << root->child(i)->text(0);
    // The new category is listed after Bank under the first top-level node.
    QCOMPARE(nodes, (QStringList {"Bank", "Imported"}));
}

QTEST_MAIN(tst_CsvMenu)
#include "tst_csvmenu.moc"
