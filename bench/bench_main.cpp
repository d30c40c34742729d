// The program at scale: a vault of 1,000 users and 200,000 accounts, 100,000 of them one user's,
// written with the store's own writer, and what that user waits for on it.
//
// Run: torvanel_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Every figure is wall time. Rewrites put the vault back between iterations, outside the timing.

#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/CsvFormat.h"
#include "backup/CsvImport.h"
#include "backup/frmImportCsv.h"
#include "cipher/AesHex.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/PasswordStrength.h"
#include "common/PrintWindowImage.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountCommands.h"
#include "editing/AccountOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/PasswordGenerator.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/AccountListModel.h"
#include "mainwindow/frmMain.h"
#include "reports/PasswordHealth.h"
#include "reports/ReportConfig.h"
#include "reports/ReportOperations.h"
#include "reports/frmPasswordHealth.h"
#include "store/DataStore.h"
#include "store/ProtectedRecords.h"
#include "store/Records.h"
#include "users/UserOperations.h"
#include "users/VaultOperations.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kUsers = 1000;
constexpr int kAccounts = 200000;
constexpr int kOwnAccounts = 100000; // the signed-in user's
const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("correct horse 42");
const QDate kToday(2026, 3, 15);

const DataFile kFiles[] = {DataFile::Users, DataFile::Categories, DataFile::Accounts};

QString otherUser(int i)
{
    return QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString dateText(int i, int year)
{
    return QStringLiteral("%1/%2/%3").arg(1 + i % 12).arg(1 + i % 28).arg(year);
}

// An account of a plausible size: about 150 characters of record text.
QString accountRecord(const QString& owner, const QString& category, int n)
{
    return JoinFields({owner, category, QStringLiteral("Account %1").arg(n, 6, 10, QLatin1Char('0')),
        QString::number(4000000000LL + n), QStringLiteral("someone%1@example.com").arg(n),
        QStringLiteral("Pw!%1xyz").arg(n * 7919 % 1000003), dateText(n, 2025), dateText(n / 3, 2026),
        dateText(n / 5, 2026), QStringLiteral("https://www.example%1.com/login").arg(n % 5000),
        n % 10 == 0 ? QStringLiteral("Security question: first school") : QString()});
}

// The vault in its first state (pristine/) and the one the benchmarks use and change (vault/); beside
// them the same vault with the user's vault protected (protected-pristine/, protected/): their user
// line wrapped under the default key derivation, their categories and accounts sealed.
struct Vault
{
    QTemporaryDir dir;
    QString pristine = dir.filePath(QStringLiteral("pristine"));
    QString live = dir.filePath(QStringLiteral("vault"));
    QString protectedPristine = dir.filePath(QStringLiteral("protected-pristine"));
    QString protectedLive = dir.filePath(QStringLiteral("protected"));
    QString exportFile = dir.filePath(QStringLiteral("alice.exp"));
    QString csvFile = dir.filePath(QStringLiteral("passwords.csv"));
    QStringList categories = DefaultCategories();
    SecretBytes vaultKey = SecretBytes::random(kVaultKeyBytes);

    void make()
    {
        QStringList users, categoryLines, accounts;
        for (int u = 0; u < kUsers; ++u) {
            // The signed-in user sits in the middle of the user file.
            const QString id = u == kUsers / 2 ? kUser : otherUser(u);
            users.append(JoinFields({id, u == kUsers / 2 ? kPassword : QStringLiteral("pw%1").arg(u)}));
            for (const QString& c : categories)
                categoryLines.append(JoinFields({id, c}));
        }
        // Accounts are added over time, so the user's lines lie between everybody else's.
        accounts.reserve(kAccounts);
        int own = 0, others = 0;
        for (int i = 0; i < kAccounts; ++i) {
            if (i % 2 == 0 && own < kOwnAccounts) {
                accounts.append(accountRecord(kUser, categories[own % 7], own));
                ++own;
            } else {
                const int u = others % (kUsers - 1);
                const QString id = otherUser(u >= kUsers / 2 ? u + 1 : u);
                accounts.append(accountRecord(id, categories[others % 7], others));
                ++others;
            }
        }
        write(DataStore(pristine), users, categoryLines, accounts);

        // The protected vault: one key derivation for the user line, and every record sealed with the
        // vault key directly (the store seals the owner's records as it appends them).
        const std::optional<ProtectedUserLine> line
            = ProtectedUserLine::wrap(kUser, vaultKey, kPassword, DefaultKdfParams());
        if (!line)
            qFatal("could not wrap the vault key");
        users[kUsers / 2] = line->text();
        DataStore sealing(protectedPristine);
        sealing.setVault(openVault());
        write(sealing, users, categoryLines, accounts);
        restore();
        restoreProtected();

        // The user's own export, for the import benchmark.
        Session session(live);
        signIn(session);
        ScriptedMessages messages;
        struct SaveTo : FileDialogService
        {
            QString path;
            QString saveFileName(const QString&, const QString&, const QString&) override { return path; }
            QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
        } files;
        files.path = exportFile;
        RunExport(session, messages, files);
        if (!QFile::exists(exportFile))
            qFatal("could not write the export file");
        makeCsv();
    }

    static void write(const DataStore& store, const QStringList& users, const QStringList& categoryLines,
        const QStringList& accounts)
    {
        QDir().mkpath(store.directory());
        const StoreResult written = store.AppendRecords({{DataFile::Users, users},
            {DataFile::Categories, categoryLines}, {DataFile::Accounts, accounts}});
        if (!written.ok())
            qFatal("could not write the vault: %s", qPrintable(written.error));
    }

    // The opened vault as a sign-in with the master password gives it, without its key derivation.
    std::shared_ptr<OpenVault> openVault() const
    {
        auto vault = std::make_shared<OpenVault>();
        vault->owner = kUser;
        vault->key = vaultKey.copy();
        return vault;
    }

    // A browser's export of 100,000 logins, 20 to a site, none of them in the vault yet, for the CSV
    // import: quoted notes on every tenth, a comma in every password.
    void makeCsv() const
    {
        QByteArray bytes = CsvLine(LayoutHeader(CsvLayout::Chrome));
        for (int n = 0; n < kOwnAccounts; ++n) {
            const QString site = QStringLiteral("site%1.example.com").arg(n / 20);
            bytes += CsvLine({site, QStringLiteral("https://%1/login").arg(site),
                QStringLiteral("user%1@example.com").arg(n),
                QStringLiteral("Pw,%1xyz").arg(n * 7919 % 1000003),
                n % 10 == 0 ? QStringLiteral("Security question:\nfirst school") : QString()});
        }
        QFile f(csvFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("could not write the CSV file");
    }

    // Puts the vault back as it was made; companions go, as after a fresh start.
    void restore() const { copyVault(pristine, live); }
    void restoreProtected() const { copyVault(protectedPristine, protectedLive); }

    static void copyVault(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (DataFile f : kFiles) {
            const DataStore target(to);
            QFile::remove(target.path(f));
            QFile::remove(target.companionPath(f));
            if (!QFile::copy(DataStore(from).path(f), target.path(f)))
                qFatal("could not restore the vault");
        }
    }

    void signIn(Session& session) const
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.setToday(kToday);
        session.SignedInUser = {kUser, kPassword};
    }

    // A session on the protected vault, signed in as the sign-in screen does it (the key derivation
    // left out: it is timed where it belongs).
    void signInProtected(Session& session) const
    {
        session.setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session.setToday(kToday);
        session.signIn(kUser, kPassword, openVault());
    }
};

Vault* g_vault = nullptr;

struct OpenFile : FileDialogService
{
    QString path;
    QString saveFileName(const QString&, const QString&, const QString&) override { return path; }
    QString openFileName(const QString&, const QString&, const QString&) override { return path; }
};

void check(bool ok, benchmark::State& state, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

// The window as the user sees it: shown, exposed and painted once.
void showAndPaint(QWidget& window)
{
    window.show();
    QWindow* handle = window.windowHandle();
    while (!handle || !handle->isExposed()) {
        QCoreApplication::processEvents();
        handle = window.windowHandle();
    }
    QCoreApplication::processEvents();
}

QTreeView* listOf(QWidget& window)
{
    return window.findChild<QTreeView*>(QStringLiteral("lvListView"));
}

int listedRows(QWidget& window)
{
    return listOf(window)->model()->rowCount();
}

QTreeWidget* treeOf(QWidget& window)
{
    return window.findChild<QTreeWidget*>(QStringLiteral("tvTreeView"));
}

// --- sign-in and the main window -----------------------------------------------------------------

void BM_SignIn(benchmark::State& state)
{
    const DataStore store(g_vault->live);
    for (auto _ : state)
        check(SignIn(store, kUser, kPassword).succeeded(), state, "sign-in refused");
}

void BM_SignInAndMainWindowShown(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    ScriptedMessages messages;
    for (auto _ : state) {
        check(SignIn(session.store(), kUser, kPassword).succeeded(), state, "sign-in refused");
        auto window = std::make_unique<frmMain>(session, messages);
        showAndPaint(*window);
        check(listedRows(*window) == kOwnAccounts, state, "list not filled");
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The key derivation alone, with the default cost: what every sign-in to a protected vault spends
// before it reads a record.
void BM_KeyDerivation(benchmark::State& state)
{
    const QByteArray password = kPassword.toUtf8();
    const QByteArray salt = RandomBytes(kSaltBytes);
    for (auto _ : state)
        check(!DeriveWrappingKey(password, salt, DefaultKdfParams()).isNull(), state, "no key derived");
}

// Sign-in to the protected vault: the user file read and the vault key unwrapped.
void BM_Protected_SignIn(benchmark::State& state)
{
    const DataStore store(g_vault->protectedLive);
    for (auto _ : state) {
        std::shared_ptr<OpenVault> vault;
        check(SignIn(store, kUser, kPassword, &vault).succeeded() && vault && vault->finished, state,
            "sign-in refused");
    }
}

// As the sign-in screen does it: the key unwrapped, handed to the session, the main window shown over
// the 100,000 sealed accounts.
void BM_Protected_SignInAndMainWindowShown(benchmark::State& state)
{
    Session session(g_vault->protectedLive);
    g_vault->signIn(session);
    ScriptedMessages messages;
    for (auto _ : state) {
        std::shared_ptr<OpenVault> vault;
        check(
            SignIn(session.store(), kUser, kPassword, &vault).succeeded() && vault, state, "sign-in refused");
        session.signIn(kUser, kPassword, std::move(vault));
        auto window = std::make_unique<frmMain>(session, messages);
        showAndPaint(*window);
        check(listedRows(*window) == kOwnAccounts, state, "list not filled");
        state.PauseTiming();
        window.reset();
        session.signOut();
        state.ResumeTiming();
    }
}

// One window for the benchmarks that act in it, over the standard or the protected vault.
struct ShownWindow
{
    Session session;
    ScriptedMessages messages;
    std::unique_ptr<frmMain> window;
    explicit ShownWindow(bool protectedVault = false)
        : session(protectedVault ? g_vault->protectedLive : g_vault->live)
    {
        if (protectedVault)
            g_vault->signInProtected(session);
        else
            g_vault->signIn(session);
        window = std::make_unique<frmMain>(session, messages);
        showAndPaint(*window);
    }
};

void mainWindowFill(benchmark::State& state, bool protectedVault)
{
    ShownWindow shown(protectedVault);
    for (auto _ : state) {
        shown.window->rebuildTreeAndList();
        QCoreApplication::processEvents();
        check(listedRows(*shown.window) == kOwnAccounts, state, "list not filled");
    }
}

void BM_MainWindowFill(benchmark::State& state)
{
    mainWindowFill(state, false);
}

void BM_Protected_MainWindowFill(benchmark::State& state)
{
    mainWindowFill(state, true);
}

void categoryClick(benchmark::State& state, bool protectedVault)
{
    ShownWindow shown(protectedVault);
    QTreeWidget* tree = treeOf(*shown.window);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    int next = 0;
    for (auto _ : state) {
        // A different category every time, so that each click lists anew.
        const int index = next++ % 2 == 0 ? 2 : 3;
        QTreeWidgetItem* node = root->child(index);
        const QRect place = tree->visualItemRect(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place.center());
        QCoreApplication::processEvents();
        const int expected = (kOwnAccounts + 6 - index) / 7; // accounts were filed round the categories
        check(listedRows(*shown.window) == expected, state, "category not listed");
    }
}

void BM_CategoryClick(benchmark::State& state)
{
    categoryClick(state, false);
}

void BM_Protected_CategoryClick(benchmark::State& state)
{
    categoryClick(state, true);
}

void BM_HeaderSort(benchmark::State& state)
{
    ShownWindow shown;
    QHeaderView* header = listOf(*shown.window)->header();
    for (auto _ : state) {
        // Each click flips the direction, so every sort reorders the whole list.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        QCoreApplication::processEvents();
    }
}

// One keystroke in the main window's search box: the list shows the accounts of every category that match.
void mainWindowSearch(benchmark::State& state, const QString& first, const QString& second, int expected,
    bool protectedVault = false)
{
    ShownWindow shown(protectedVault);
    auto* box = shown.window->findChild<QLineEdit*>(QStringLiteral("SearchText"));
    check(box != nullptr, state, "no search box");
    if (!box)
        return;
    int next = 0;
    for (auto _ : state) {
        box->setText(next++ % 2 == 0 ? first : second);
        QCoreApplication::processEvents();
        check(expected < 0 || listedRows(*shown.window) == expected, state, "unexpected rows found");
    }
}

void BM_MainWindowSearch_EveryAccount(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("e"), QStringLiteral("O"), kOwnAccounts);
}

void BM_MainWindowSearch_SomeAccounts(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("someone12"), QStringLiteral("SOMEONE13"), 1111);
}

void BM_MainWindowSearch_NoAccount(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("zzzq"), QStringLiteral("zzzr"), 0);
}

void BM_Protected_MainWindowSearch_EveryAccount(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("e"), QStringLiteral("O"), kOwnAccounts, true);
}

void BM_Protected_MainWindowSearch_SomeAccounts(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("someone12"), QStringLiteral("SOMEONE13"), 1111, true);
}

void BM_Protected_MainWindowSearch_NoAccount(benchmark::State& state)
{
    mainWindowSearch(state, QStringLiteral("zzzq"), QStringLiteral("zzzr"), 0, true);
}

// Copy Password on a row of the list: the account read from the file where the list's read found its
// line, as the window does.
void copyPassword(benchmark::State& state, bool protectedVault)
{
    Session session(protectedVault ? g_vault->protectedLive : g_vault->live);
    if (protectedVault)
        g_vault->signInProtected(session);
    else
        g_vault->signIn(session);
    const int n = kOwnAccounts / 2;
    const QString category = g_vault->categories[n % 7];
    const QString name = QStringLiteral("Account %1").arg(n, 6, 10, QLatin1Char('0'));
    const QString expected = QStringLiteral("Pw!%1xyz").arg(n * 7919 % 1000003);
    const AccountListRead listed = ReadAccountList(session);
    qint64 line = -1;
    for (int id = 0; id < listed.accounts.size() && line < 0; ++id) {
        const AccountRow row = listed.accounts.row(id);
        if (row.category == category && row.name == name)
            line = listed.accounts.lineOffset(id);
    }
    check(line >= 0, state, "the list gave no line for the account");
    for (auto _ : state) {
        const AccountCopy copy = AccountTextToCopy(session, category, name, ListCommand::CopyPassword, line);
        check(copy.message.isEmpty() && copy.text == expected, state, "wrong password copied");
    }
}

void BM_CopyPassword(benchmark::State& state)
{
    copyPassword(state, false);
}

void BM_Protected_CopyPassword(benchmark::State& state)
{
    copyPassword(state, true);
}

// --- the account list as a model and view, and its search ----------------------------------------

// The list alone as the main window holds it: a QTreeView over the model, shown like the window's list.
struct ShownModelList
{
    Session session {g_vault->live};
    AccountListModel model;
    QTreeView view;
    ShownModelList()
    {
        g_vault->signIn(session);
        view.setRootIsDecorated(false);
        view.setItemsExpandable(false);
        view.setUniformRowHeights(true);
        view.setAllColumnsShowFocus(true);
        view.setModel(&model);
        view.resize(900, 600);
        showAndPaint(view);
    }
};

void BM_AccountListRead(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    for (auto _ : state) {
        const AccountListRead read = ReadAccountList(session);
        check(read.read.ok() && read.accounts.size() == kOwnAccounts, state, "accounts not read");
    }
}

void BM_AccountListModelFill(benchmark::State& state)
{
    ShownModelList shown;
    for (auto _ : state) {
        check(shown.model.load(shown.session, QString::fromLatin1(kRootCategory)).ok(), state, "read failed");
        QCoreApplication::processEvents();
        check(shown.model.rowCount() == kOwnAccounts, state, "list not filled");
    }
}

void BM_AccountListModelCategory(benchmark::State& state)
{
    ShownModelList shown;
    shown.model.load(shown.session, QString::fromLatin1(kRootCategory));
    int next = 0;
    for (auto _ : state) {
        // From the accounts read at sign-in, without reading the file again.
        const int index = next++ % 2 == 0 ? 2 : 3;
        shown.model.showCategory(g_vault->categories[index]);
        QCoreApplication::processEvents();
        check(shown.model.rowCount() == (kOwnAccounts + 6 - index) / 7, state, "category not listed");
    }
}

void BM_AccountListModelHeaderSort(benchmark::State& state)
{
    ShownModelList shown;
    shown.model.load(shown.session, QString::fromLatin1(kRootCategory));
    for (auto _ : state) {
        shown.model.sortByHeaderClick(1);
        QCoreApplication::processEvents();
    }
}

// One keystroke in the search box: the list shows the accounts of every category matching the new text.
// Two texts of the same reach take turns, so that every keystroke lists anew.
void searchKeystroke(
    benchmark::State& state, const QString& first, const QString& second, int expected, bool sorted = false)
{
    ShownModelList shown;
    shown.model.load(shown.session, QString::fromLatin1(kRootCategory));
    // After a header click every listing keeps that order, so the rows found are sorted too.
    if (sorted)
        shown.model.sortByHeaderClick(1);
    int next = 0;
    int rows = 0;
    for (auto _ : state) {
        shown.model.setSearchText(next++ % 2 == 0 ? first : second);
        QCoreApplication::processEvents();
        rows = shown.model.rowCount();
        check(expected < 0 || rows == expected, state, "unexpected rows found");
    }
    state.counters["rows"] = rows;
}

void BM_SearchKeystroke_EveryAccount(benchmark::State& state)
{
    searchKeystroke(state, QStringLiteral("e"), QStringLiteral("O"), kOwnAccounts);
}

void BM_SearchKeystroke_EveryAccountSorted(benchmark::State& state)
{
    searchKeystroke(state, QStringLiteral("e"), QStringLiteral("O"), kOwnAccounts, true);
}

void BM_SearchKeystroke_SomeAccounts(benchmark::State& state)
{
    // someone12, someone120..129, someone1200..1299, someone12000..12999
    searchKeystroke(state, QStringLiteral("someone12"), QStringLiteral("SOMEONE13"), 1111);
}

void BM_SearchKeystroke_OneAccount(benchmark::State& state)
{
    searchKeystroke(state, QStringLiteral("account 012345"), QStringLiteral("Account 054321"), 1);
}

void BM_SearchKeystroke_NoAccount(benchmark::State& state)
{
    searchKeystroke(state, QStringLiteral("zzzq"), QStringLiteral("zzzr"), 0);
}

// --- rewrites ------------------------------------------------------------------------------------

template<typename Fn>
void rewriteLoop(benchmark::State& state, Fn&& run)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    for (auto _ : state) {
        run(session, state);
        state.PauseTiming();
        g_vault->restore();
        state.ResumeTiming();
    }
}

// Protect Vault over the standard vault: the user line wrapped (one key derivation), the user's 100,000
// accounts and 7 categories sealed, both files rewritten, then the user line, then the companions.
void BM_ProtectVault(benchmark::State& state)
{
    const DataStore store(g_vault->live);
    for (auto _ : state) {
        std::shared_ptr<OpenVault> vault;
        check(ProtectVault(store, {kUser, kPassword, {}, {}}, &vault).succeeded() && vault, state,
            "protect failed");
        state.PauseTiming();
        g_vault->restore();
        state.ResumeTiming();
    }
}

// Remove Protection over the protected vault: the key unwrapped (one key derivation), the marked line,
// the records opened back to the standard form, the standard user line, the companions.
void BM_RemoveProtection(benchmark::State& state)
{
    const DataStore store(g_vault->protectedLive);
    for (auto _ : state) {
        check(RemoveProtection(store, kUser, kPassword).succeeded(), state, "remove failed");
        state.PauseTiming();
        g_vault->restoreProtected();
        state.ResumeTiming();
    }
}

void BM_EditSave(benchmark::State& state)
{
    const int n = kOwnAccounts / 2;
    const QString category = g_vault->categories[n % 7];
    const QString name = QStringLiteral("Account %1").arg(n, 6, 10, QLatin1Char('0'));
    AccountEntry entry {category, name, QStringLiteral("1234"), QStringLiteral("me@example.com"),
        QStringLiteral("new password"), QDate(2026, 1, 1), QDate(2027, 1, 1), kToday,
        QStringLiteral("https://example.com"), QStringLiteral("changed")};
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(ChangeAccount(session, category, name, entry).succeeded(), s, "edit failed");
    });
}

// An add reads the account file for an account of the same name before it appends.
void BM_AddAccount(benchmark::State& state)
{
    AccountEntry entry {g_vault->categories[0], QStringLiteral("New account"), QStringLiteral("1234"),
        QStringLiteral("me@example.com"), QStringLiteral("password"), QDate(2026, 1, 1), QDate(2027, 1, 1),
        kToday, QStringLiteral("https://example.com"), QStringLiteral("notes")};
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(AddAccount(session, entry).succeeded(), s, "add failed");
    });
}

void BM_DeleteUser(benchmark::State& state)
{
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(DeleteUser(session.store(), kUser).succeeded(), s, "delete failed");
    });
}

void BM_DeleteAccount(benchmark::State& state)
{
    const int n = kOwnAccounts / 2;
    const QString category = g_vault->categories[n % 7];
    const QString name = QStringLiteral("Account %1").arg(n, 6, 10, QLatin1Char('0'));
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(DeleteAccount(session, category, name).succeeded(), s, "delete failed");
    });
}

void BM_DeleteCategory(benchmark::State& state)
{
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(DeleteCategory(session, g_vault->categories[2]).succeeded(), s, "delete failed");
    });
}

void BM_Import(benchmark::State& state)
{
    OpenFile files;
    files.path = g_vault->exportFile;
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        ScriptedMessages messages;
        ScriptedBackupPasswords passwords;
        check(RunImport(session, messages, files, passwords), s, "import failed");
    });
}

// The preview as the user waits for it: the file read, parsed and planned against the vault, and the
// preview form shown and painted.
void BM_CsvPreview(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    for (auto _ : state) {
        CsvImportLoad load = LoadCsvImport(session, g_vault->csvFile);
        check(load.ok() && load.plan.count(ImportFate::Add) == kOwnAccounts, state, "preview failed");
        ScriptedMessages messages;
        frmImportCsv form(session, messages, std::move(load.plan));
        showAndPaint(form);
    }
}

// OK in the preview: every row added, both files rewritten as one unit.
void BM_CsvImport(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    const CsvImportLoad load = LoadCsvImport(session, g_vault->csvFile);
    rewriteLoop(state, [&](Session& session, benchmark::State& s) {
        check(ApplyCsvImport(session, load.plan, kToday.addYears(1)).succeeded(), s, "import failed");
    });
}

// --- reading -------------------------------------------------------------------------------------

void BM_Export(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    OpenFile files;
    files.path = g_vault->dir.filePath(QStringLiteral("bench.exp"));
    for (auto _ : state) {
        ScriptedMessages messages;
        RunExport(session, messages, files);
        check(messages.shown.size() == 1 && messages.shown[0].text == QLatin1String(kExportDone), state,
            "export failed");
        state.PauseTiming();
        QFile::remove(files.path);
        state.ResumeTiming();
    }
}

void report(benchmark::State& state, const ReportConfig& config)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    qsizetype rows = 0;
    for (auto _ : state) {
        const ReportRows selected = SelectReportRows(config, session, QStringLiteral("30"));
        check(selected.store.ok(), state, "report failed");
        rows = selected.rows.size();
    }
    state.counters["rows"] = double(rows);
}

void BM_ReportPasswordExpiry(benchmark::State& state)
{
    report(state, PasswordExpiryReport());
}

void BM_ReportAccountUpdate(benchmark::State& state)
{
    report(state, AccountUpdateReport());
}

// The check alone: one read, every distinct password rated once on the pool (the calling thread takes
// its share, as the window's pool thread does).
void BM_PasswordHealth(benchmark::State& state)
{
    const DataStore store(g_vault->live);
    qsizetype rows = 0;
    int accounts = 0;
    for (auto _ : state) {
        HealthProgress progress;
        const HealthReport report = CheckPasswordHealth(store, kUser, kToday, &progress);
        check(report.store.ok() && progress.done() == progress.total(), state, "check failed");
        rows = report.rows.size();
        accounts = report.accounts;
    }
    state.counters["rows"] = double(rows);
    state.counters["accounts"] = double(accounts);
}

// What the user waits for: the report window from opening to its list filled, progress bar and all.
void BM_PasswordHealthWindow(benchmark::State& state)
{
    Session session(g_vault->live);
    g_vault->signIn(session);
    ScriptedMessages messages;
    struct NoPrinter : PrinterProvider
    {
        std::unique_ptr<QPrinter> open() override { return {}; }
    } printers;
    for (auto _ : state) {
        auto* form = new frmPasswordHealth(session, messages, printers);
        QEventLoop loop;
        QObject::connect(form, &frmPasswordHealth::checkEnded, &loop, &QEventLoop::quit);
        form->show();
        if (form->isChecking())
            loop.exec();
        QCoreApplication::processEvents();
        state.PauseTiming();
        check(messages.shown.isEmpty(), state, "check failed");
        delete form;
        state.ResumeTiming();
    }
}

// One keystroke of the strength meter at 64 characters: a random password, and a repeat, which is the
// estimator's slowest kind.
void BM_StrengthMeter64_Random(benchmark::State& state)
{
    const QString password = GeneratePassword(64);
    for (auto _ : state)
        benchmark::DoNotOptimize(RatePassword(password).score);
}

void BM_StrengthMeter64_Repeated(benchmark::State& state)
{
    const QString password(64, QLatin1Char('a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(RatePassword(password).score);
}

void readRecords(benchmark::State& state, bool protectedVault)
{
    DataStore store(protectedVault ? g_vault->protectedLive : g_vault->live);
    if (protectedVault)
        store.setVault(g_vault->openVault());
    for (auto _ : state) {
        qsizetype chars = 0, lines = 0;
        check(store
                  .ReadRecords(DataFile::Accounts,
                      [&](const Record& r) {
                          chars += r.text.size();
                          ++lines;
                      })
                  .ok(),
            state, "read failed");
        benchmark::DoNotOptimize(chars);
        check(lines == kAccounts, state, "lines missing");
    }
}

void BM_ReadRecords(benchmark::State& state)
{
    readRecords(state, false);
}

// The same over the protected vault: the user's 100,000 lines opened to their standard text.
void BM_Protected_ReadRecords(benchmark::State& state)
{
    readRecords(state, true);
}

// --- the limit: the same bytes deciphered in one OpenSSL call ------------------------------------

QByteArray accountFileBytes()
{
    QFile file(DataStore(g_vault->live).path(DataFile::Accounts));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the account file");
    return file.readAll();
}

struct Decipher
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Decipher()
    {
        QByteArray key;
        decodeHex(kRecordKey, &key);
        EVP_DecryptInit_ex(
            ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uchar*>(key.data()), nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    ~Decipher() { EVP_CIPHER_CTX_free(ctx); }
    void run(QByteArray& blocks)
    {
        int out = 0;
        auto* p = reinterpret_cast<uchar*>(blocks.data());
        EVP_DecryptUpdate(ctx, p, &out, p, int(blocks.size()));
    }
};

// Every line's hex digits decoded into one buffer, as one pass over the file's bytes.
QByteArray hexDecodeLines(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        for (int c = 0; c < 256; ++c)
            t[c] = static_cast<signed char>(hexDigitValue(static_cast<char>(c)));
        return t;
    }();
    QByteArray blocks(bytes.size() / 2, Qt::Uninitialized);
    auto* dst = reinterpret_cast<uchar*>(blocks.data());
    const auto* src = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = src + bytes.size();
    while (src < end) {
        if (*src == '\r' || *src == '\n') {
            ++src;
            continue;
        }
        *dst++ = static_cast<uchar>(table[src[0]] << 4 | table[src[1]]);
        src += 2;
    }
    blocks.truncate(dst - reinterpret_cast<uchar*>(blocks.data()));
    return blocks;
}

void BM_Limit_HexDecodeAndOneEvpCall(benchmark::State& state)
{
    const QByteArray bytes = accountFileBytes();
    Decipher decipher;
    for (auto _ : state) {
        QByteArray blocks = hexDecodeLines(bytes);
        decipher.run(blocks);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["MB_hex"] = bytes.size() / 1e6;
}

void BM_Limit_OneEvpCall(benchmark::State& state)
{
    QByteArray blocks = hexDecodeLines(accountFileBytes());
    Decipher decipher;
    for (auto _ : state) {
        decipher.run(blocks);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["MB_blocks"] = blocks.size() / 1e6;
}

void BM_ReadFileBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(accountFileBytes().data());
}

// --- peak memory: a fresh program signs in and shows the main window -----------------------------

// The process's peak resident size in KB. getrusage's ru_maxrss would also count what the benchmark
// program held when it started this one (it survives fork and exec), so the memory map's own
// high-water mark is read instead: it starts afresh with the new program.
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// For a protected vault the sign-in unwraps the key (64 MiB of key derivation) and hands it to the
// session, as the sign-in screen does.
int showForPeakMemory(const QString& directory)
{
    QElapsedTimer clock;
    clock.start();
    if (!CryptoReady())
        return 1;
    Session session(directory);
    session.setSettingsFile(QDir(directory).filePath(QStringLiteral("../settings.ini")));
    session.setToday(kToday);
    std::shared_ptr<OpenVault> vault;
    if (!SignIn(session.store(), kUser, kPassword, &vault).succeeded())
        return 1;
    session.signIn(kUser, kPassword, std::move(vault));
    ScriptedMessages messages;
    const auto stage = [](const char* what) {
        if (qEnvironmentVariableIsSet("TORVANEL_BENCH_STAGES"))
            std::fprintf(stderr, "%s: peak %ld KB\n", what, peakResidentKb());
    };
    stage("signed in");
    frmMain window(session, messages);
    stage("constructed");
    showAndPaint(window);
    stage("shown");
    const qint64 shownMs = clock.elapsed();
    if (listedRows(window) != kOwnAccounts)
        return 1;
    std::printf("%ld %lld\n", peakResidentKb(), static_cast<long long>(shownMs));
    return 0;
}

// The same for the account list alone as a model and view: what the list part of the window costs.
int showModelListForPeakMemory(const QString& directory)
{
    QElapsedTimer clock;
    clock.start();
    Session session(directory);
    session.SignedInUser = {kUser, kPassword};
    if (!SignIn(session.store(), kUser, kPassword).succeeded())
        return 1;
    AccountListModel model;
    if (!model.load(session, QString::fromLatin1(kRootCategory)).ok() || model.rowCount() != kOwnAccounts)
        return 1;
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(900, 600);
    showAndPaint(view);
    const qint64 shownMs = clock.elapsed();
    std::printf("%ld %lld\n", peakResidentKb(), static_cast<long long>(shownMs));
    return 0;
}

void peakMemory(benchmark::State& state, const char* mode, const QString& directory = g_vault->live)
{
    double peakMb = 0;
    double shownMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), directory});
        const bool ran = child.waitForFinished(120000) && child.exitCode() == 0;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        check(ran && figures.size() == 2, state, "child failed");
        if (figures.size() == 2) {
            peakMb = figures[0].toDouble() / 1024.0;
            shownMs = figures[1].toDouble();
        }
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["shown_ms"] = shownMs;
}

void BM_PeakMemoryMainWindowShown(benchmark::State& state)
{
    peakMemory(state, "--peak-memory");
}

void BM_PeakMemoryModelListShown(benchmark::State& state)
{
    peakMemory(state, "--peak-memory-model");
}

void BM_Protected_PeakMemoryMainWindowShown(benchmark::State& state)
{
    peakMemory(state, "--peak-memory", g_vault->protectedLive);
}

} // namespace

#define TORVANEL_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()

TORVANEL_BENCH(BM_SignIn);
TORVANEL_BENCH(BM_SignInAndMainWindowShown)->Iterations(3);
TORVANEL_BENCH(BM_MainWindowFill)->Iterations(3);
TORVANEL_BENCH(BM_CategoryClick)->Iterations(6);
TORVANEL_BENCH(BM_KeyDerivation)->Iterations(3);
TORVANEL_BENCH(BM_Protected_SignIn)->Iterations(3);
TORVANEL_BENCH(BM_Protected_SignInAndMainWindowShown)->Iterations(3);
TORVANEL_BENCH(BM_Protected_MainWindowFill)->Iterations(3);
TORVANEL_BENCH(BM_Protected_CategoryClick)->Iterations(6);
TORVANEL_BENCH(BM_Protected_MainWindowSearch_EveryAccount)->Iterations(10);
TORVANEL_BENCH(BM_Protected_MainWindowSearch_SomeAccounts)->Iterations(10);
TORVANEL_BENCH(BM_Protected_MainWindowSearch_NoAccount)->Iterations(10);
TORVANEL_BENCH(BM_CopyPassword)->Iterations(10);
TORVANEL_BENCH(BM_Protected_CopyPassword)->Iterations(10);
TORVANEL_BENCH(BM_ProtectVault)->Iterations(3);
TORVANEL_BENCH(BM_RemoveProtection)->Iterations(3);
TORVANEL_BENCH(BM_HeaderSort)->Iterations(6);
TORVANEL_BENCH(BM_MainWindowSearch_EveryAccount)->Iterations(10);
TORVANEL_BENCH(BM_MainWindowSearch_SomeAccounts)->Iterations(10);
TORVANEL_BENCH(BM_MainWindowSearch_NoAccount)->Iterations(10);
TORVANEL_BENCH(BM_AccountListRead)->Iterations(5);
TORVANEL_BENCH(BM_AccountListModelFill)->Iterations(5);
TORVANEL_BENCH(BM_AccountListModelCategory)->Iterations(6);
TORVANEL_BENCH(BM_AccountListModelHeaderSort)->Iterations(6);
TORVANEL_BENCH(BM_SearchKeystroke_EveryAccount)->Iterations(10);
TORVANEL_BENCH(BM_SearchKeystroke_EveryAccountSorted)->Iterations(10);
TORVANEL_BENCH(BM_SearchKeystroke_SomeAccounts)->Iterations(10);
TORVANEL_BENCH(BM_SearchKeystroke_OneAccount)->Iterations(10);
TORVANEL_BENCH(BM_SearchKeystroke_NoAccount)->Iterations(10);
TORVANEL_BENCH(BM_EditSave)->Iterations(3);
TORVANEL_BENCH(BM_AddAccount)->Iterations(3);
TORVANEL_BENCH(BM_DeleteAccount)->Iterations(3);
TORVANEL_BENCH(BM_DeleteUser)->Iterations(3);
TORVANEL_BENCH(BM_DeleteCategory)->Iterations(3);
TORVANEL_BENCH(BM_Import)->Iterations(3);
TORVANEL_BENCH(BM_Export)->Iterations(3);
TORVANEL_BENCH(BM_CsvPreview)->Iterations(3);
TORVANEL_BENCH(BM_CsvImport)->Iterations(3);
TORVANEL_BENCH(BM_ReportPasswordExpiry)->Iterations(3);
TORVANEL_BENCH(BM_ReportAccountUpdate)->Iterations(3);
TORVANEL_BENCH(BM_PasswordHealth)->Iterations(3);
TORVANEL_BENCH(BM_PasswordHealthWindow)->Iterations(3);
TORVANEL_BENCH(BM_StrengthMeter64_Random)->Unit(benchmark::kMicrosecond)->Iterations(200);
TORVANEL_BENCH(BM_StrengthMeter64_Repeated)->Unit(benchmark::kMicrosecond)->Iterations(200);
TORVANEL_BENCH(BM_ReadRecords)->Iterations(5);
TORVANEL_BENCH(BM_Protected_ReadRecords)->Iterations(5);
TORVANEL_BENCH(BM_Limit_HexDecodeAndOneEvpCall)->Iterations(5);
TORVANEL_BENCH(BM_Limit_OneEvpCall)->Iterations(5);
TORVANEL_BENCH(BM_ReadFileBytes)->Iterations(5);
TORVANEL_BENCH(BM_PeakMemoryMainWindowShown)->Iterations(1);
TORVANEL_BENCH(BM_PeakMemoryModelListShown)->Iterations(1);
TORVANEL_BENCH(BM_Protected_PeakMemoryMainWindowShown)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!CryptoReady())
        qFatal("libsodium could not be readied");
    if (argc == 3 && qstrcmp(argv[1], "--peak-memory") == 0)
        return showForPeakMemory(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--peak-memory-model") == 0)
        return showModelListForPeakMemory(QString::fromLocal8Bit(argv[2]));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Vault vault;
    // TORVANEL_BENCH_KEEP leaves the vaults behind, for a look at the files.
    vault.dir.setAutoRemove(!qEnvironmentVariableIsSet("TORVANEL_BENCH_KEEP"));
    std::fprintf(stderr, "Making a vault of %d users and %d accounts in %s ...\n", kUsers, kAccounts,
        qPrintable(vault.dir.path()));
    vault.make();
    g_vault = &vault;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
