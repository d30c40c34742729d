/*
 * Tests the help window reached from the main window's Help command. It covers the topic the
 * window opens on, link and Back navigation, closing together with the main window, the links
 * inside the help file itself, and the messages shown when the file is missing or unreadable in
 * the data folder or the install folders. Fixture provides a temporary data folder and a signed-in
 * session; installHelp copies the build's help file into it. openHelp finds the visible HelpWindow
 * among top-level widgets, and run fires a command from either the toolbar or the menu.
 */
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "mainwindow/ChmArchive.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

class tst_HelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void helpShowsDefaultTopic_data();
    void helpShowsDefaultTopic();
    void everyContentsLinkOpens();
    void missingHelpFileIsReported();
    void helpFileIsLookedForInDataDirectoryThenInstall_data();
    void helpFileIsLookedForInDataDirectoryThenInstall();
};

namespace {

struct Fixture
{
    QTemporaryDir dir;
    Session session {dir.path()};
    ScriptedMessages messages;
    Fixture()
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.SignedInUser = {QStringLiteral("alice"), QStringLiteral("pw")};
    }
    // Copies the help file named by the build macro into the data folder under kHelpFileName. The
    // folder test below shows this folder is searched before the install folders.
    bool installHelp()
    {
        return QFile::copy(
            QStringLiteral(TORVANEL_HELP_FILE), dir.filePath(QString::fromLatin1(kHelpFileName)));
    }
};

// Returns the first visible top-level HelpWindow, or null. qobject_cast skips top-level widgets of
// any other type.
HelpWindow* openHelp()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible())
            return help;
    }
    return nullptr;
}

// Commands whose names start with "tb" are clicked on their toolbar button; all others are
// triggered as a menu would trigger them.
void run(frmMain& w, const QString& command)
{
    QAction* action = w.findChild<QAction*>(command);
    QVERIFY(action);
    if (command.startsWith(QLatin1String("tb")))
        QTest::mouseClick(
            w.findChild<QToolBar*>(QStringLiteral("tbToolBar"))->widgetForAction(action), Qt::LeftButton);
    else
        action->trigger();
}

} // namespace

// Closes every top-level window and runs deferred deletions, so a help window left by one test is
// gone before the next test looks for one.
void tst_HelpWindow::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_HelpWindow::helpShowsDefaultTopic_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("menu") << "mnuSystemHelp";
    QTest::newRow("toolbar") << "tbHelp";
}

void tst_HelpWindow::helpShowsDefaultTopic()
{
    QFETCH(QString, command);
    Fixture f;
    QVERIFY(f.installHelp());
    frmMain w(f.session, f.messages);
    w.show();
    run(w, command);
    HelpWindow* help = openHelp();
    QVERIFY(help);
    QVERIFY(f.messages.shown.isEmpty());
    // Worked example: the default topic's title and text both carry the help's title, so one
    // comparison checks the title and the other checks the page that was loaded.
    QVERIFY(w.isEnabled()); // help is read beside the work, not instead of it
    auto* browser = help->findChild<HelpBrowser*>(QStringLiteral("HelpBrowser"));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Torvanel Password Manager Help"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Torvanel Password Manager Help")));

    // A link opens the page it names, and Back returns to the contents.
    emit browser->anchorClicked(QUrl(QStringLiteral("mainwindow.html")));
    // Paths inside the archive are absolute, so the relative link "mainwindow.html" resolves to
    // "/mainwindow.html".
    QCOMPARE(browser->source().path(), QStringLiteral("/mainwindow.html"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Category tree")));
    QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCOMPARE(browser->source().path(), QStringLiteral("/index.html"));

    // Closing the main window closes its help window too.
    w.close();
    QVERIFY(!help->isVisible());
}

void tst_HelpWindow::everyContentsLinkOpens()
{
    // Opens the archive directly from the build's file; no window is involved.
    ChmArchive archive(QStringLiteral(TORVANEL_HELP_FILE));
    QVERIFY(archive.isOpen());
    QCOMPARE(archive.defaultTopic(), QStringLiteral("/index.html"));
    const QString index = QString::fromUtf8(archive.read(QStringLiteral("/index.html")));
    QStringList pages;
    // Captures each href up to its closing quote. Because "#" is excluded, a link such as
    // "page.html#part" has no quote after its page name and is not matched at all, and neither is
    // a bare "#part".
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"#]+)\""));
    for (auto it = link.globalMatch(index); it.hasNext();)
        pages << it.next().captured(1);
    // The contents page must link to at least 14 pages.
    QVERIFY(pages.size() >= 14);
    for (const QString& page : pages) {
        // Each page name is read with a leading slash added, the path form the archive uses.
        const QString text = QString::fromUtf8(archive.read(QLatin1Char('/') + page));
        QVERIFY2(text.contains(QStringLiteral("<h1>")), qPrintable(page));
        // Links between pages stay inside the help file.
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // isNull tells a missing entry apart from an empty one, so only links to pages absent
            // from the archive fail here.
            QVERIFY2(!archive.read(QLatin1Char('/') + target).isNull(), qPrintable(page + " -> " + target));
        }
    }
}

void tst_HelpWindow::missingHelpFileIsReported()
{
    Fixture f;
    frmMain w(f.session, f.messages);
    w.show();
    run(w, QStringLiteral("mnuSystemHelp"));
    // With no help file, no window opens and exactly one message appears, titled Help and naming
    // the file.
    QVERIFY(!openHelp());
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.shown[0].title, QStringLiteral("Help"));
    QVERIFY(f.messages.shown[0].text.contains(QStringLiteral("Torvanel_Help.chm")));

    // A file of that name that is no help file is reported too.
    QFile junk(f.dir.filePath(QString::fromLatin1(kHelpFileName)));
    // A file with the right name but contents that are not an archive.
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a help file");
    junk.close();
    run(w, QStringLiteral("mnuSystemHelp"));
    QVERIFY(!openHelp());
    // A second message, also titled Help: the bad file is reported instead of being opened.
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.shown[1].title, QStringLiteral("Help"));
}

void tst_HelpWindow::helpFileIsLookedForInDataDirectoryThenInstall_data()
{
    // What each folder holds: "" nothing, "help" the real help file, "junk" a file of that name that
    // is no help file. A message names the one that was taken by the words it shows.
    QTest::addColumn<QString>("inDataDirectory");
    QTest::addColumn<QString>("inInstallFolder");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::newRow("data directory only") << "help"
                                         << "" << true << "";
    QTest::newRow("install folder only") << ""
                                         << "help" << true << "";
    // The file in the data folder is taken even though it is junk and the install folder holds a
    // good one. Help therefore fails with "could not be read".
    QTest::newRow("data directory wins") << "junk"
                                         << "help" << false << "could not be read";
    QTest::newRow("data directory wins over junk") << "help"
                                                   << "junk" << true << "";
    QTest::newRow("neither") << ""
                             << "" << false << "was not found in";
}

void tst_HelpWindow::helpFileIsLookedForInDataDirectoryThenInstall()
{
    QFETCH(QString, inDataDirectory);
    QFETCH(QString, inInstallFolder);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    Fixture f;
    QTemporaryDir install;
    // The install folder is a second temporary folder, given to the session as its only help
    // folder besides the data folder.
    f.session.setHelpFolders({install.path()});
    // put returns true for an empty description without creating anything, so the two QVERIFY
    // lines also pass for folders meant to stay empty.
    const auto put = [](const QString& what, const QString& folder) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(kHelpFileName));
        if (what == QLatin1String("help"))
            return QFile::copy(QStringLiteral(TORVANEL_HELP_FILE), path);
        if (what == QLatin1String("junk")) {
            QFile junk(path);
            return junk.open(QIODevice::WriteOnly) && junk.write("not a help file") > 0;
        }
        return true;
    };
    QVERIFY(put(inDataDirectory, f.dir.path()));
    QVERIFY(put(inInstallFolder, install.path()));

    frmMain w(f.session, f.messages);
    w.show();
    run(w, QStringLiteral("mnuSystemHelp"));
    QCOMPARE(openHelp() != nullptr, opens);
    // When help opens, no message may be shown.
    if (opens) {
        QVERIFY(f.messages.shown.isEmpty());
        return;
    }
    QCOMPARE(f.messages.shown.size(), 1);
    const QString text = f.messages.shown[0].text;
    QVERIFY2(text.contains(message), qPrintable(text));
    if (inDataDirectory.isEmpty()) {
        // Both folders are named, so the user knows where to put the file.
        QVERIFY2(text.contains(QDir::toNativeSeparators(f.dir.path())), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(install.path())), qPrintable(text));
    } else {
        QVERIFY2(text.contains(QDir::toNativeSeparators(f.dir.path())), qPrintable(text));
    }
}

QTEST_MAIN(tst_HelpWindow)
#include "tst_helpwindow.moc"
