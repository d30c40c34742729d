// Hostile input at every entry point: what users type into the forms, data files damaged or made
// elsewhere, and export files offered for import. Nothing may crash, and no file may change that
// should not.
#include "backup/BackupCommands.h"
#include "backup/BackupPasswordService.h"
#include "backup/ExportFile.h"
#include "cipher/AesHex.h"
#include "cipher/RecordCipher.h"
#include "common/FileDialogService.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "common/Session.h"
#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/frmPasswordDataEntry.h"
#include "mainwindow/frmMain.h"
#include "reports/ReportConfig.h"
#include "reports/ReportOperations.h"
#include "store/DataStore.h"
#include "users/UserOperations.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("pw");
const QDate kToday(2026, 3, 15);
// Both dataSnapshot and usersRecords walk the files in this order, so every "expected" list in
// rewritesKeepDamagedLines_data runs user record first, then categories, then accounts.
const QList<DataFile> kFiles = {DataFile::Users, DataFile::Categories, DataFile::Accounts};

// Builds an eleven-field account record through JoinFields with fixed values for every other
// field. The ninth field, "3/10/2026", is the one readersPassOverDamagedLines expects
// AccountRecord to give back as the session's today.
QString account(const QString& owner, const QString& category, const QString& name)
{
    return JoinFields({owner, category, name, "12345", "me", "secret", "1/1/2026", "4/1/2026", "3/10/2026",
        "https://example.com", "a note"});
}

// Every record gets a line end, the last one too. The default is CR LF; writeDamagedVault passes
// "\n" for the LF-only row.
QByteArray lines(const QStringList& records, const char* lineEnd = "\r\n")
{
    QByteArray out;
    for (const QString& record : records)
        out += EncryptText(record) + lineEnd;
    return out;
}

// A file that cannot be opened reads as empty, so in a snapshot a missing file and an empty file
// compare equal.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates an existing file, so afterwards the file holds exactly these bytes. A failed
// check returns only from this helper, but QtTest still marks the test failed.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Data files and companions, by name (a missing file reads as empty).
QMap<QString, QByteArray> dataSnapshot(const DataStore& store)
{
    // Keys are FileName and CompanionName, so one QCOMPARE of two snapshots covers all three data
    // files and their companions.
    QMap<QString, QByteArray> files;
    for (DataFile file : kFiles) {
        files.insert(FileName(file), readBytes(store.path(file)));
        files.insert(CompanionName(file), readBytes(store.companionPath(file)));
    }
    return files;
}

// Lines as the store splits them: at LF, with one CR before it dropped.
QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // No LF left means the rest is one last line. next then points past the end, so a file
        // without a final line end still yields its last line.
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        // Only one CR is dropped. For example, "x\r\n\r\r\n" yields "x" and then "\r", which is
        // how the "bare CR" damage stays a line of its own. A trailing LF adds no empty last
        // element, because the loop stops when start reaches the size.
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        out.append(bytes.mid(start, stop - start));
        start = next;
    }
    return out;
}

// Gives SplitFields the field count of the file's records, so a line is judged against its own
// file's layout.
int fieldCount(DataFile file)
{
    return file == DataFile::Users     ? kUserFields
        : file == DataFile::Categories ? kCategoryFields
                                       : kAccountFields;
}

// Whether a line is a whole record of the signed-in user.
bool isUsersRecord(DataFile file, const QByteArray& line)
{
    // A line counts only when SplitFields yields fields and the first is exactly kUser. A damaged
    // line that yields nothing is never the user's, so it lands among the lines that must be kept.
    const QString text = DecryptText(line);
    const QList<QStringView> fields = SplitFields(text, fieldCount(file));
    return !fields.isEmpty() && fields[0] == kUser;
}

// Whether a line belongs to the signed-in user by its first field, however short it is.
bool isUsersLine(const QByteArray& line)
{
    // Case-sensitive prefix test on the deciphered text. "alice~pw" matches, while "Alice~" or
    // "alicex~" do not, so short lines count as long as their first field is alice's.
    return DecryptText(line).startsWith(kUser + u'~');
}

struct Fixture
{
    // dir must be declared before session, because session is built from dir.path(). In reverse
    // order session would get the path of a directory not yet made.
    QTemporaryDir dir;
    Session session {dir.path()};
    const DataStore& store() const { return session.store(); }
    Fixture()
    {
        session.SignedInUser = {kUser, kPassword};
        session.setToday(kToday);
        // The settings file sits in the vault's temporary folder, so an export's remembered folder
        // disappears with it.
        session.setSettingsFile(dir.filePath("settings.ini"));
    }
    void write(DataFile file, const QByteArray& bytes) const { writeBytes(store().path(file), bytes); }
    QByteArray bytes(DataFile file) const { return readBytes(store().path(file)); }
    // The signed-in user's whole records in all three files, in file order.
    QStringList usersRecords() const
    {
        // Only whole records are deciphered and returned, in kFiles order and then line order.
        // This is the list that rewritesKeepDamagedLines compares with its "expected" column.
        QStringList out;
        for (DataFile file : kFiles) {
            for (const QByteArray& line : splitLines(bytes(file))) {
                if (isUsersRecord(file, line))
                    out << DecryptText(line);
            }
        }
        return out;
    }
};

// --- form fields -----------------------------------------------------------------------------

struct FieldTarget
{
    // op picks the branch in store() and readBack(). title, label and focus are what a refusal
    // must carry: the message title, a text the message must contain, and the object name
    // outcome.focus must give.
    const char* op;
    const char* title;
    const char* label;
    const char* focus;
};
// Each of the five targets is crossed with every value in formFields_data.
const FieldTarget kTargets[] = {
    {"RegisterUser", "New User", "user id", "UserIdText"},
    {"ChangePassword", "Password", "new master password", "NewPasswordText"},
    {"AddAccount", "Account", "notes", "NotesText"},
    {"ChangeAccount", "Account", "account name", "AccountNameText"},
    {"AddCategory", "Category", "category name", "CategoryNameText"},
};

// Runs one storing operation with text in the field the target names.
Outcome store(Fixture& f, const QString& op, const QString& text)
{
    // The base entry matches the fixture's Office/Mail account with both dates today.
    // ChangeAccount therefore finds an account to change, and AddAccount renames it to "New" so
    // that it adds rather than clashes.
    AccountEntry entry;
    entry.category = "Office";
    entry.name = "Mail";
    entry.effective = entry.expiry = kToday;
    // The text becomes a new user id with password "pw2", beside the existing bob and alice.
    if (op == u"RegisterUser")
        return RegisterUser(f.store(), text, "pw2", "pw2");
    // Old and confirmation both match, so only the text itself can make the change fail.
    if (op == u"ChangePassword")
        return ChangePassword(f.store(), kUser, kPassword, text, text);
    if (op == u"AddAccount") {
        entry.name = "New";
        entry.notes = text;
        return AddAccount(f.session, entry);
    }
    if (op == u"ChangeAccount") {
        entry.name = text;
        return ChangeAccount(f.session, "Office", "Mail", entry);
    }
    // Any other op means AddCategory.
    return AddCategory(f.session, text);
}

// What the stored text reads back as, through the operations the forms read with.
QString readBack(Fixture& f, const QString& op, const QString& text)
{
    // An id that signs in with "pw2" reads back as the text. Otherwise a marker string no test
    // value equals is returned, and the QCOMPARE fails showing it.
    if (op == u"RegisterUser")
        return SignIn(f.store(), text, "pw2").succeeded() ? text : QStringLiteral("<cannot sign in>");
    // The stored password counts as read back only when the old one stopped working and the text
    // now signs alice in.
    if (op == u"ChangePassword") {
        if (SignIn(f.store(), kUser, kPassword).succeeded())
            return QStringLiteral("<old password still works>");
        return SignIn(f.store(), kUser, text).succeeded() ? text : QStringLiteral("<cannot sign in>");
    }
    if (op == u"AddAccount")
        return LoadAccount(f.session, "Office", "New").entry.notes;
    if (op == u"ChangeAccount")
        return LoadAccount(f.session, "Office", text).entry.name;
    // The fixture's only category, Office, comes first, so the added one is expected at index 1.
    // value() gives an empty string when it is absent.
    return LoadCategoryChoice(f.session).names.value(1);
}

// --- damaged data files ------------------------------------------------------------------------

// A record enciphered with a key other than the program's.
QByteArray otherKeyLine(const QString& record)
{
    // The record's hex is padded to whole blocks and enciphered with a fixed key of its own. The
    // result looks like a cipher line, but the program's key does not turn it back into the
    // record.
    const QString hex = PadHex(TextToHex(record), kBlockBytes);
    return AES_Hex(hex.toLatin1(), "000102030405060708090a0b0c0d0e0f", true);
}

struct Damage
{
    const char* name;
    // The damaged line put into each of the three files. In most rows it sits between valid
    // records.
    QByteArray users, categories, accounts; // the line put into each file
    // The whole vault is written with bare LF line ends, and the damaged lines are left out (see
    // writeDamagedVault).
    bool lfOnly;
    // Empty when no id is expected. Lower-case hex lists "zed", and "too few fields" lists
    // "alice", between bob and the real alice in ListUsers.
    QString listedAs; // a user id the user list shows for the line, when it is a readable record
    // When set, the export must carry this row's damaged category and account lines in their file
    // positions.
    bool owned = false; // the lines' first field is the signed-in user's id
    bool last = false; // the line ends the file, without a line end
};

QList<Damage> damages()
{
    // Every byte value except LF, so the line stays a single line through splitLines, with a CR
    // and a tilde inside it.
    QByteArray binary;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            binary += char(b);
    }
    // Ten MiB of a valid hex digit, even in length. It tests size rather than the character set.
    const QByteArray hugeHex(10 * 1024 * 1024, 'A');
    QByteArray hugeJunk(10 * 1024 * 1024, 'x');
    // One tilde in the middle, so anything splitting fields gets two huge fields.
    hugeJunk[hugeJunk.size() / 2] = '~';
    // alice's id and password appear as plain text behind a non-hex prefix. Sign-in and the user
    // list must still not take this for alice's record.
    const QByteArray junk = "NOT-A-CIPHER-LINE~alice~pw~~~~~~~~~~~~~";
    // Deciphers whole but is longer than kMaxRecordChars, so readers must skip it as no record.
    const QString beyond(kMaxRecordChars + kBlockBytes, u'z'); // a block longer than a record may be
    // Used only with last set: 8 MiB ending the file with no line end at all.
    const QByteArray endless(8 * 1024 * 1024, 'A');
    return {
        {"empty line", "", "", "", false, {}},
        {"bare CR", "\r", "\r", "\r", false, {}},
        {"LF-only line ends", "", "", "", true, {}},
        {"lower-case hex", EncryptText(u"zed~zpw~").toLower(), EncryptText(u"zed~Office~").toLower(),
            EncryptText(account("zed", "Office", "Mail")).toLower(), false, "zed"},
        {"odd length", EncryptText(u"zed~zpw~") + "A", EncryptText(u"zed~Office~") + "A",
            EncryptText(account("zed", "Office", "Mail")).chopped(1), false, {}},
        {"non-hex junk", junk, junk, junk, false, {}},
        {"10 MB hex line", hugeHex, hugeHex, hugeHex, false, {}},
        {"10 MB junk line", hugeJunk, hugeJunk, hugeJunk, false, {}},
        {"8 MB line without a line end", endless, endless, endless, false, {}, false, true},
        // Records that decipher whole, but longer than any record may be: no records.
        {"records past the longest line", EncryptText("zed~" + beyond + u'~'),
            EncryptText("zed~" + beyond + u'~'), EncryptText(account("zed", "Office", beyond)), false, {}},
        {"binary bytes", binary, binary, binary, false, {}},
        {"another key", otherKeyLine("alice~pw~"), otherKeyLine("alice~Office~"),
            otherKeyLine(account(kUser, "Office", "Mail")), false, {}},
        // Too few fields for its file; the account line stops before the account name, so that no
        // account key can match it.
        {"too few fields", EncryptText(u"alice~pw"), EncryptText(u"alice~Travel"),
            EncryptText(u"alice~Office~"), false, "alice", true},
    };
}

// Valid lines before and after the damaged one, in every file.
void writeDamagedVault(const Fixture& f, const Damage& d)
{
    // Valid records take the same line end as the row asks for, so an LF-only row has no CR
    // anywhere.
    const char* end = d.lfOnly ? "\n" : "\r\n";
    const auto file = [&](const QStringList& before, const QByteArray& damaged, const QStringList& after) {
        // The damaged line goes after every valid line, with no line end after it.
        if (d.last)
            return lines(before, end) + lines(after, end) + damaged;
        QByteArray bytes = lines(before, end);
        // In the LF-only row the damaged lines (empty there) are not written, so the vault is all
        // valid records ending in LF.
        if (!d.lfOnly)
            bytes += damaged + end;
        return bytes + lines(after, end);
    };
    // bob comes before the damage and alice after it. That is why ListUsers must end "bob", then
    // listedAs, then "alice".
    f.write(DataFile::Users, file({"bob~bpw~"}, d.users, {"alice~pw~"}));
    // alice's categories sit on both sides of the damage, with bob's Office between them. Readers
    // must give Office then Bank.
    f.write(DataFile::Categories, file({"alice~Office~", "bob~Office~"}, d.categories, {"alice~Bank~"}));
    // bob's Office/Mail account shares alice's category and name, so readers must key accounts by
    // owner as well.
    f.write(DataFile::Accounts,
        file({account(kUser, "Office", "Mail"), account("bob", "Office", "Mail")}, d.accounts,
            {account(kUser, "Bank", "Savings")}));
}

} // namespace

class tst_HostileInput : public QObject
{
    Q_OBJECT
private slots:
    void formFields_data();
    void formFields();
    void accountFormRoundTrip();
    void readersPassOverDamagedLines_data();
    void readersPassOverDamagedLines();
    void rewritesKeepDamagedLines_data();
    void rewritesKeepDamagedLines();
    void importRefusesHostileFiles_data();
    void importRefusesHostileFiles();
};

void tst_HostileInput::formFields_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Refused values must fail with the target's title, focus and label and leave every file
    // unchanged. Accepted ones must come back exactly, spaces, tab and line feeds included.
    const struct
    {
        const char* name;
        QString text;
        bool accepted;
    } values[] = {
        {"tilde", QStringLiteral("a~b"), false},
        {"emoji", QStringLiteral("key \U0001F511"), false},
        {"CJK", QStringLiteral("\u6F22\u5B57"), false},
        {"U+0081", QStringLiteral("a\u0081b"), false},
        {"16,385 characters", QString(16385, u'x'), false},
        {"tab", QStringLiteral("a\tb"), true},
        {"line feeds", QStringLiteral("one\ntwo\r\nthree"), true},
        {"only spaces", QStringLiteral("   "), true},
        {"leading and trailing spaces", QStringLiteral("  padded  "), true},
        {"Windows-1252 beyond ASCII", QStringLiteral("\u20AC\u00FC\u0152\u00A0"), true},
    };
    // Five targets times ten values make fifty rows, named "op: value".
    for (const FieldTarget& t : kTargets) {
        for (const auto& v : values)
            QTest::addRow("%s: %s", t.op, v.name)
                << t.op << t.title << t.label << t.focus << v.text << v.accepted;
    }
}

void tst_HostileInput::formFields()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Users bob and alice, alice's Office category and Office/Mail account: the state every op in
    // store() expects.
    Fixture f;
    f.write(DataFile::Users, lines({"bob~bpw~", "alice~pw~"}));
    f.write(DataFile::Categories, lines({"alice~Office~"}));
    f.write(DataFile::Accounts, lines({account(kUser, "Office", "Mail")}));
    const QMap<QString, QByteArray> before = dataSnapshot(f.store());

    const Outcome outcome = store(f, op, text);
    if (accepted) {
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.message.text));
        QCOMPARE(readBack(f, op, text), text);
        return;
    }
    // A refusal must write nothing. The snapshot compares data files and companions byte for byte.
    QVERIFY(!outcome.succeeded());
    QTEST(outcome.message.title, "title");
    QTEST(outcome.focus, "focus");
    QFETCH(QString, label);
    QVERIFY2(outcome.message.text.contains(label), qPrintable(outcome.message.text));
    QCOMPARE(dataSnapshot(f.store()), before);
}

// Notes with tab and line feed, and names with spaces around them, shown by the form and saved
// unchanged: the record, and so the file, stays byte for byte the same.
void tst_HostileInput::accountFormRoundTrip()
{
    Fixture f;
    // Padding spaces, a field of only spaces, a tab before the address and notes ending in LF:
    // text a form could easily trim or convert.
    const QString record = JoinFields({kUser, "Office", "  Mail  ", "   ", " me", "pass word ", "1/1/2026",
        "4/1/2026", "3/15/2026", "\thttps://example.com ", "line one\n\tline two\n"});
    f.write(DataFile::Categories, lines({"alice~Office~"}));
    // bob's same-named account comes first, so the form has to pick alice's record, the second
    // line.
    f.write(DataFile::Accounts, lines({account("bob", "Office", "Mail"), record}));
    const QByteArray before = f.bytes(DataFile::Accounts);

    // These session fields choose the account the form opens, with the name's spaces intact.
    f.session.EntryMode = "ListView";
    f.session.SelectedCategory = "Office";
    f.session.SelectedAccount = "  Mail  ";
    ScriptedMessages messages;
    QPointer<frmPasswordDataEntry> form = new frmPasswordDataEntry(f.session, messages);
    form->show();
    QCOMPARE(form->findChild<QLineEdit*>("AccountNameText")->text(), QStringLiteral("  Mail  "));
    QCOMPARE(form->findChild<QPlainTextEdit*>("NotesText")->toPlainText(),
        QStringLiteral("line one\n\tline two\n"));
    // OK pressed with nothing edited. A single "changed" message and an unchanged file mean the
    // form rebuilt the record exactly, CR LF ends and bob's line included.
    QTest::mouseClick(form->findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.front().text, QString::fromUtf8(kAccountChanged));
    QCOMPARE(f.bytes(DataFile::Accounts), before);
    // The QPointer turns null if the form deleted itself. Posted deferred deletes are run first,
    // and deleting a null pointer does nothing.
    if (form)
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form.data();
}

void tst_HostileInput::readersPassOverDamagedLines_data()
{
    // Rows carry an index into damages(), and the test rebuilds the list to fetch its Damage.
    QTest::addColumn<int>("damage");
    const QList<Damage> all = damages();
    for (int i = 0; i < all.size(); ++i)
        QTest::addRow("%s", all[i].name) << i;
}

void tst_HostileInput::readersPassOverDamagedLines()
{
    QFETCH(int, damage);
    const Damage d = damages().at(damage);
    Fixture f;
    writeDamagedVault(f, d);
    const QMap<QString, QByteArray> before = dataSnapshot(f.store());

    // Sign-in and the user list.
    QVERIFY(SignIn(f.store(), kUser, kPassword).succeeded());
    // Both users sign in past the damaged line, and a password with the field separator appended
    // must still be refused.
    QVERIFY(SignIn(f.store(), "bob", "bpw").succeeded());
    QVERIFY(!SignIn(f.store(), kUser, "pw~").succeeded());
    // ListUsers's message ends with the ids one per line in file order. Only the first 200
    // characters are printed when it fails.
    const QString listed = d.listedAs.isEmpty() ? QString() : d.listedAs + "\n";
    const QString users = ListUsers(f.store()).message.text;
    QVERIFY2(users.endsWith("\nbob\n" + listed + "alice\n"), qPrintable(users.left(200)));

    // The forms' readers.
    QCOMPARE(LoadCategoryChoice(f.session).names, (QStringList {"Office", "Bank"}));
    // Owned damaged lines, like the short "alice~Office~", must not count as the Mail account.
    const StoredAccount mail = LoadAccount(f.session, "Office", "Mail");
    QVERIFY(mail.found);
    // The record rebuilt from the loaded entry matches the written one, except the ninth field now
    // reads the session's today.
    QCOMPARE(AccountRecord(f.session, mail.entry),
        account(kUser, "Office", "Mail").replace("3/10/2026", "3/15/2026"));
    QVERIFY(LoadAccount(f.session, "Bank", "Savings").found);

    // The main window's fill.
    {
        // A tree with one root whose children are Office and Bank, a list with alice's two
        // accounts, and no message: damaged lines raise no error box.
        ScriptedMessages messages;
        frmMain w(f.session, messages);
        auto* tree = w.findChild<QTreeWidget*>("tvTreeView");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("Office"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("Bank"));
        const QAbstractItemModel* list = w.findChild<QTreeView*>("lvListView")->model();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->index(0, 1).data().toString(), QStringLiteral("Mail"));
        QCOMPARE(list->index(1, 1).data().toString(), QStringLiteral("Savings"));
        QVERIFY(messages.shown.isEmpty());
    }

    // Both reports list the user's two accounts.
    for (const ReportConfig* config : {&PasswordExpiryReport(), &AccountUpdateReport()}) {
        // Each report must read the store without error and give exactly alice's two accounts.
        const ReportRows rows = SelectReportRows(*config, f.session, "99999");
        QVERIFY(rows.store.ok());
        QCOMPARE(rows.rows.size(), 2);
    }

    // The export holds every line the user owns by its first field, short ones too, byte for byte.
    ScriptedMessages messages;
    // The export keeps file order. Owned damaged lines sit between the valid ones, exactly as
    // written.
    FixedFileDialog files(f.dir.filePath("out.exp"));
    RunExport(f.session, messages, files);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.front().text, QString::fromUtf8(kExportDone));
    const ExportReadResult exported = ReadExportFile(f.dir.filePath("out.exp"));
    QCOMPARE(exported.status, ExportReadResult::Ok);
    QList<QByteArray> categories {EncryptText(u"alice~Office~")};
    QList<QByteArray> accounts {EncryptText(account(kUser, "Office", "Mail"))};
    if (d.owned) {
        categories << d.categories;
        accounts << d.accounts;
    }
    categories << EncryptText(u"alice~Bank~");
    accounts << EncryptText(account(kUser, "Bank", "Savings"));
    QCOMPARE(exported.file.categoryLines, categories);
    QCOMPARE(exported.file.accountLines, accounts);

    // Reading, showing, reporting and exporting changed no data file or companion.
    QCOMPARE(dataSnapshot(f.store()), before);
}

void tst_HostileInput::rewritesKeepDamagedLines_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("expected"); // the user's whole records afterwards, in file order

    const QString mail = account(kUser, "Office", "Mail");
    const QString savings = account(kUser, "Bank", "Savings");
    // The changed entry sets only category, name and dates. The other fields come back empty and
    // all three dates are today.
    QString edited
        = JoinFields({kUser, "Office", "Mail2", "", "", "", "3/15/2026", "3/15/2026", "3/15/2026", "", ""});
    const QString restored = account(kUser, "Restored", "R1");
    // Thirteen damages times six ops give 78 rows. Delete user leaves alice no records; import
    // swaps her categories and accounts for the file's and leaves her user record.
    const struct
    {
        const char* op;
        QStringList expected;
    } ops[] = {
        {"change password", {"alice~pw2~", "alice~Office~", "alice~Bank~", mail, savings}},
        {"delete user", {}},
        {"edit account", {"alice~pw~", "alice~Office~", "alice~Bank~", edited, savings}},
        {"delete category", {"alice~pw~", "alice~Bank~", savings}},
        {"delete account", {"alice~pw~", "alice~Office~", "alice~Bank~", mail}},
        {"import", {"alice~pw~", "alice~Restored~", restored}},
    };
    const QList<Damage> all = damages();
    for (int i = 0; i < all.size(); ++i) {
        for (const auto& op : ops)
            QTest::addRow("%s: %s", all[i].name, op.op) << i << op.op << op.expected;
    }
}

// Other users' lines and damaged lines stay as they were, as lines and in order. Their line ends may
// become CR LF: a rewrite writes every line with CR LF, which readers take as they take a bare LF. The
// commands that act on all of a user's lines (delete user, import) take the user's short lines too.
void tst_HostileInput::rewritesKeepDamagedLines()
{
    QFETCH(int, damage);
    QFETCH(QString, op);
    const Damage d = damages().at(damage);
    Fixture f;
    writeDamagedVault(f, d);
    // Delete user and import act on every line with alice's first field, so short lines count as
    // hers there. For import, no users-file line counts, so every line of that file must stay as
    // it was.
    const bool byFirstField = op == u"delete user" || op == u"import";
    const auto isUsers = [&](DataFile file, const QByteArray& line) {
        return byFirstField ? isUsersLine(line) && (op == u"delete user" || file != DataFile::Users)
                            : isUsersRecord(file, line);
    };
    // Lines are kept as splitLines gives them, so a rewrite that turns LF into CR LF still
    // compares equal.
    QMap<DataFile, QList<QByteArray>> kept;
    for (DataFile file : kFiles) {
        for (const QByteArray& line : splitLines(f.bytes(file))) {
            if (!isUsers(file, line))
                kept[file].append(line);
        }
    }

    Outcome outcome;
    if (op == u"change password") {
        outcome = ChangePassword(f.store(), kUser, kPassword, "pw2", "pw2");
    } else if (op == u"delete user") {
        outcome = DeleteUser(f.store(), kUser);
    } else if (op == u"edit account") {
        AccountEntry entry;
        entry.category = "Office";
        entry.name = "Mail2";
        entry.effective = entry.expiry = kToday;
        outcome = ChangeAccount(f.session, "Office", "Mail", entry);
    } else if (op == u"delete category") {
        outcome = DeleteCategory(f.session, "Office");
    } else if (op == u"delete account") {
        outcome = DeleteAccount(f.session, "Bank", "Savings");
    } else {
        // A file of alice's own credentials with one Restored category and account.
        // WriteExportFile returns an empty string on success.
        ExportFile file;
        file.credentialsLine = CredentialsLine({kUser, kPassword, "3/15/2026"});
        file.categoryLines << EncryptText(u"alice~Restored~");
        file.accountLines << EncryptText(account(kUser, "Restored", "R1"));
        QVERIFY(WriteExportFile(f.dir.filePath("in.exp"), file).isEmpty());
        ScriptedMessages messages;
        FixedFileDialog files(f.dir.filePath("in.exp"));
        ScriptedBackupPasswords passwords;
        // RunImport reports only a bool, so the first shown message serves as the failure text;
        // value(0) gives an empty message when none was shown.
        outcome.ok = RunImport(f.session, messages, files, passwords);
        outcome.message = messages.shown.value(0);
    }
    QVERIFY2(outcome.succeeded(), qPrintable(outcome.message.text));

    QTEST(f.usersRecords(), "expected");
    // In each file, every line not the user's must be there still, unchanged and in the same
    // order.
    for (DataFile file : kFiles) {
        QList<QByteArray> others;
        for (const QByteArray& line : splitLines(f.bytes(file))) {
            if (!isUsers(file, line))
                others.append(line);
        }
        QVERIFY2(others == kept[file], qPrintable(FileName(file) + " lost or changed a line"));
    }
}

void tst_HostileInput::importRefusesHostileFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QString format = QString::fromUtf8(kImportBadFormat);
    const QString credentials = QString::fromUtf8(kImportWrongCredentials);
    // A valid file holds the credentials line, then category lines, the marker, and account lines.
    // Each row breaks one part of that layout.
    const QByteArray creds = CredentialsLine({kUser, kPassword, "3/15/2026"}) + "\r\n";
    const QByteArray marker = MarkerLine() + "\r\n";
    const QByteArray category = lines({"alice~Restored~"});
    const QByteArray accountLine = lines({account(kUser, "Restored", "R1")});
    const QByteArray cipher = EncryptText(kUser);

    QTest::newRow("empty") << QByteArray() << format;
    QTest::newRow("no marker") << creds + category + accountLine << format;
    QTest::newRow("marker first") << marker + creds + category + accountLine << format;
    // Hand-built credentials lines with two and four tildes must both be refused as a bad format,
    // not as wrong credentials.
    QTest::newRow("credentials with two ~") << cipher + "~" + cipher + "~\r\n" + category + marker << format;
    QTest::newRow("credentials with four ~")
        << cipher + "~" + cipher + "~" + cipher + "~" + cipher + "~\r\n" + category + marker << format;
    QTest::newRow("junk after the marker") << creds + category + marker + "JUNK\r\n" << format;
    QTest::newRow("lower-case junk after the marker") << creds + category + marker + "abcdefg\r\n" << format;
    QTest::newRow("binary bytes") << creds + marker + QByteArray("\x00\x01\xff\r\x1a", 5) << format;
    QTest::newRow("a line of 10 MB") << creds + marker + QByteArray(10 * 1024 * 1024, 'A') + "\r\n" << format;
    // These three rows hold well-formed files whose credentials are not alice's own; the
    // letter-case row shows ids are matched exactly.
    QTest::newRow("another user's file")
        << CredentialsLine({"bob", "bpw", "3/15/2026"}) + "\r\n" + lines({"bob~Office~"}) + marker
        << credentials;
    QTest::newRow("same id, another password")
        << CredentialsLine({kUser, "bpw", "3/15/2026"}) + "\r\n" + category + marker << credentials;
    QTest::newRow("id differing in letter case")
        << CredentialsLine({"Alice", kPassword, "3/15/2026"}) + "\r\n" + category + marker << credentials;
    // Right credentials do not rescue a file carrying another user's lines or a line under another
    // key. The whole file is refused, so nothing is half imported.
    QTest::newRow("right credentials, another user's account")
        << creds + category + marker + accountLine + lines({account("bob", "Office", "Mail")}) << format;
    QTest::newRow("right credentials, another user's category")
        << creds + lines({"bob~Restored~"}) + marker + accountLine << format;
    QTest::newRow("right credentials, a line with another key")
        << creds + category + marker + otherKeyLine(account(kUser, "Restored", "R2")) + "\r\n"
        << format;
}

void tst_HostileInput::importRefusesHostileFiles()
{
    QFETCH(QByteArray, content);
    Fixture f;
    f.write(DataFile::Users, lines({"bob~bpw~", "alice~pw~"}));
    f.write(DataFile::Categories, lines({"alice~Office~", "bob~Office~"}));
    f.write(DataFile::Accounts, lines({account(kUser, "Office", "Mail"), account("bob", "Office", "Mail")}));
    // Companions hold a known line, so an import that touched them before refusing would show in
    // the snapshot.
    for (DataFile file : kFiles)
        writeBytes(f.store().companionPath(file), lines({"older~"}));
    const QMap<QString, QByteArray> before = dataSnapshot(f.store());
    writeBytes(f.dir.filePath("hostile.exp"), content);

    ScriptedMessages messages;
    FixedFileDialog files(f.dir.filePath("hostile.exp"));
    ScriptedBackupPasswords passwords;
    passwords.answers = {kPassword}; // asked for a file of the same id: the sign-in one, not the file's
    // Refused with one message, no question asked, and every data file and companion exactly as
    // before.
    QVERIFY(!RunImport(f.session, messages, files, passwords));
    QVERIFY(messages.asked.isEmpty());
    QCOMPARE(messages.shown.size(), 1);
    QTEST(messages.shown.front().text, "message");
    QCOMPARE(dataSnapshot(f.store()), before);
}

// QTEST_MAIN rather than the GUI-less one, because the entry form and the main window are widgets.
QTEST_MAIN(tst_HostileInput)
#include "tst_hostileinput.moc"
