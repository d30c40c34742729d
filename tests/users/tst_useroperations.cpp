/*
 * Tests the user operations (sign-in, listing, registration, password change and deletion)
 * directly against a DataStore, without any form. Each check covers the Outcome's title, text and
 * icon, the name of the box to focus, and the exact bytes left in the data files. init seeds a
 * fresh temporary directory before every test. Refusals are compared with a byte snapshot of the
 * whole directory, so a refused call is shown to write nothing. Deletion takes two calls,
 * CheckDeleteUser to validate and DeleteUser to remove. Password changes and deletions leave the
 * previous bytes of each file they rewrite in its companion. The last test blocks writes and
 * expects a warning with the directory unchanged.
 */
#include "UserFixture.h"

#include "store/Records.h"
#include "users/UserOperations.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace UserFixture;

namespace {

// The expected messages, trailing blanks included, compared exactly.
const QString kInvalidLogin
    = QStringLiteral("Invalid User Id Or Password, Please enter valid User information           ");
const QString kAdded = QStringLiteral("New User added successfully                 ");
const QString kChanged = QStringLiteral("Password changed successfully                      ");
const QString kDropped = QStringLiteral("UserId dropped successfully                      ");

// The categories a registration appends for a new user, in this order.
const QStringList kDefaultCategories {QStringLiteral("Office"), QStringLiteral("Email Accounts"),
    QStringLiteral("Bank Accounts"), QStringLiteral("Shopping Accounts"),
    QStringLiteral("Investment Accounts"), QStringLiteral("Insurance Policies"),
    QStringLiteral("Retirement Accounts")};

// The users, categories and accounts data files in the directory, in the same order as the
// DataFile loops below.
const QStringList kDataFiles {
    QStringLiteral("usr.enc"), QStringLiteral("categories.enc"), QStringLiteral("secured_db.enc")};

// The records a deletion keeps: those whose first field is not the owner, however short they are.
QStringList withoutOwner(const QStringList& records, const QString& owner)
{
    QStringList kept;
    for (const QString& r : records) {
        // Matching the owner plus a tilde drops a bare bob~ line when the owner is bob, but keeps
        // bobby's and Bob's lines, and keeps a line that is just bob with no tilde.
        if (!r.startsWith(owner + u'~'))
            kept << r;
    }
    return kept;
}

// A refusal with exactly this text, or, for the rules on what can be stored, a text holding it.
void verifyRefusal(
    const Outcome& outcome, const QString& title, const QString& message, bool exact, const QString& focus)
{
    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, title);
    // exact is false only for the storage rules, whose messages have to contain the offending
    // character or phrase.
    if (exact)
        QCOMPARE(outcome.message.text, message);
    else
        QVERIFY2(outcome.message.text.contains(message), qPrintable(outcome.message.text));
    // focus is the object name of the box the form should move to.
    QCOMPARE(outcome.focus, focus);
}

} // namespace

class tst_UserOperations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void signIn_data();
    void signIn();
    void listUsers_data();
    void listUsers();

    void registerRefusals_data();
    void registerRefusals();
    void registerAppendsUserAndDefaultCategories_data();
    void registerAppendsUserAndDefaultCategories();

    void changePasswordRefusals_data();
    void changePasswordRefusals();
    void changePasswordRewritesOneRecord_data();
    void changePasswordRewritesOneRecord();

    void deleteRefusals_data();
    void deleteRefusals();
    void deleteQuestion();
    void deleteRemovesEveryLineOfTheUser_data();
    void deleteRemovesEveryLineOfTheUser();
    void deletedUserCanRegisterAgain();

    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataStore> m_store;
    Seed m_seed;
};

void tst_UserOperations::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<DataStore>(m_dir->path());
    // A fresh Seed each time, because some tests add lines to m_seed before writing it again.
    m_seed = Seed();
    QVERIFY(m_seed.write(*m_store));
}

void tst_UserOperations::cleanup()
{
    // Gives the owner write access back in case a test made the directory read-only, so the
    // temporary directory can be removed.
    if (m_dir)
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_UserOperations::signIn_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString blankId = QStringLiteral("User Name cannot be blank, please enter valid user name        ");
    const QString blankPassword
        = QStringLiteral("Password cannot be blank, please enter valid password          ");
    // With both boxes blank the id is reported first, with focus on it.
    QTest::newRow("both blank: user id first") << ""
                                               << "" << blankId << "UserIdText";
    QTest::newRow("blank password") << "Alice"
                                    << "" << blankPassword << "PasswordText";
    // Ids are matched case-sensitively: alice is not Alice.
    QTest::newRow("id differs in case") << "alice"
                                        << "pw1" << kInvalidLogin << "UserIdText";
    // Passwords are compared exactly. A trailing blank fails, and every failed match puts focus on
    // the id box.
    QTest::newRow("password with trailing blank") << "Alice"
                                                  << "pw1 " << kInvalidLogin << "UserIdText";
    // Another user's password fails, because the password must match a line of the given id.
    QTest::newRow("password of another user") << "Alice"
                                              << "Secret" << kInvalidLogin << "UserIdText";
    QTest::newRow("unknown id") << "dave"
                                << "pw" << kInvalidLogin << "UserIdText";
    // A line the seed holds as damaged does not make its text a user.
    QTest::newRow("damaged line is no user") << "damaged"
                                             << "x" << kInvalidLogin << "UserIdText";
    QTest::newRow("right") << "Alice"
                           << "pw1"
                           << ""
                           << "";
    // The last record signs in, so the search runs to the end of the file.
    QTest::newRow("last record") << "carol"
                                 << "c1"
                                 << ""
                                 << "";
}

void tst_UserOperations::signIn()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const Outcome outcome = SignIn(*m_store, userId, password);
    if (message.isEmpty()) {
        QVERIFY(outcome.succeeded());
        QVERIFY(outcome.message.isEmpty());
    } else {
        verifyRefusal(outcome, "Login", message, true, focus);
    }
}

void tst_UserOperations::listUsers_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QString>("message");
    // An empty file and a file of damaged lines only give the same advice text.
    QTest::newRow("no users")
        << QStringList()
        << "Currently there are no Active Users, Please create user by clicking on First "
           "Time User on Login Screen";
    QTest::newRow("only damaged lines")
        << QStringList {"damaged"}
        << "Currently there are no Active Users, Please create user by clicking "
           "on First Time User on Login Screen";
    // Ids come in file order with duplicates repeated and blanks kept, each followed by a line
    // feed. A line without a tilde is skipped.
    QTest::newRow("file order, each id ends in a line feed") << QStringList {"zed~1~", "damaged", "Alice~2~",
        " pad ~3~", "Alice~4~"} << "Following is list of currently active users \nzed\nAlice\n pad \nAlice\n";
    // Any line with a tilde counts, even zed~ with no password field. Only the text before the
    // first tilde is shown.
    QTest::newRow("the id is the first field, whatever follows") << QStringList {"zed~", "yan~pw", "damaged",
        "xia~pw~extra~"} << "Following is list of currently active users \nzed\nyan\nxia\n";
}

void tst_UserOperations::listUsers()
{
    QFETCH(QStringList, users);
    QFETCH(QString, message);
    QVERIFY(writeBytes(m_store->path(DataFile::Users), lines(users)));
    const Outcome outcome = ListUsers(*m_store);
    QCOMPARE(outcome.message.title, "ActiveUsers");
    QCOMPARE(outcome.message.text, message);
    // This message carries no icon.
    QCOMPARE(outcome.message.icon, MessageIcon::None);
}

void tst_UserOperations::registerRefusals_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reentered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("focus");

    const QString blankId = QStringLiteral("User Name cannot be blank, please enter valid user name    ");
    const QString blankPassword
        = QStringLiteral("Password cannot be blank, please enter valid password      ");
    const QString blankReentered
        = QStringLiteral("Reentered Password cannot be blank, please enter valid password    ");
    const QString mismatch
        = QStringLiteral("Reentered password doesnot match password, please enter valid password     ");
    const QString duplicate = QStringLiteral("User Id already exist, please enter new user         ");
    const QString longId(16400, u'x');

    // With every box blank the id is reported first.
    QTest::newRow("all blank: user id first") << ""
                                              << ""
                                              << "" << blankId << true << "UserIdText";
    QTest::newRow("blank password") << "dave"
                                    << ""
                                    << "" << blankPassword << true << "PasswordText";
    QTest::newRow("blank re-entry") << "dave"
                                    << "pw"
                                    << "" << blankReentered << true << "ReenterPasswordText";
    QTest::newRow("one character differs") << "dave"
                                           << "pw1"
                                           << "pw2" << mismatch << true << "ReenterPasswordText";
    // The re-entry is compared case-sensitively.
    QTest::newRow("only case differs") << "dave"
                                       << "pw"
                                       << "PW" << mismatch << true << "ReenterPasswordText";
    // A mismatch is reported before the duplicate check, even for the taken id Alice.
    QTest::newRow("mismatch before duplicate") << "Alice"
                                               << "a"
                                               << "b" << mismatch << true << "ReenterPasswordText";
    QTest::newRow("duplicate id") << "bob"
                                  << "pw"
                                  << "pw" << duplicate << true << "UserIdText";
    // erin~ and finn~pw~more~ are appended to the seed in registerRefusals. Their ids count as
    // taken whether their lines are short or long.
    QTest::newRow("id of a line without a password field") << "erin"
                                                           << "pw"
                                                           << "pw" << duplicate << true << "UserIdText";
    QTest::newRow("id of a line with more fields") << "finn"
                                                   << "pw"
                                                   << "pw" << duplicate << true << "UserIdText";
    // Tilde is refused in the id or the password, and the message only has to contain it in
    // quotes.
    QTest::newRow("tilde in user id") << "da~ve"
                                      << "pw"
                                      << "pw"
                                      << "\"~\"" << false << "UserIdText";
    QTest::newRow("tilde in password") << "dave"
                                       << "p~w"
                                       << "p~w"
                                       << "\"~\"" << false << "PasswordText";
    // A character outside Windows-1252 is refused, and the message names it by code point.
    QTest::newRow("character outside Windows-1252") << QString::fromUtf8("d\u4E2Dve") << "pw"
                                                    << "pw"
                                                    << "U+4E2D" << false << "UserIdText";
    // 16,400 characters of id make the record too long to store.
    QTest::newRow("record too long") << longId << "pw"
                                     << "pw"
                                     << "too long" << false << "UserIdText";
    // bob is taken, but the tilde in the password is reported: what can be stored is checked
    // before duplicates.
    QTest::newRow("unstorable before duplicate") << "bob"
                                                 << "p~"
                                                 << "p~"
                                                 << "\"~\"" << false << "PasswordText";
}

void tst_UserOperations::registerRefusals()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(QString, reentered);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QFETCH(QString, focus);
    m_seed.users << "erin~"
                 << "finn~pw~more~";
    QVERIFY(m_seed.write(*m_store));
    const auto before = snapshot(m_dir->path());
    verifyRefusal(RegisterUser(*m_store, userId, password, reentered), "New User", message, exact, focus);
    // A refusal writes nothing, companions included.
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_UserOperations::registerAppendsUserAndDefaultCategories_data()
{
    QTest::addColumn<bool>("emptyDirectory");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    // The three data files are removed first, so a registration must create them.
    QTest::newRow("first user, no files yet") << true << "Alice"
                                              << "pw";
    // alice is new beside Alice, because ids are case-sensitive.
    QTest::newRow("id differing in case from an existing one") << false << "alice"
                                                               << "pw1";
    // Blank ids and passwords are stored as given, not trimmed.
    QTest::newRow("id of blanks") << false << "   "
                                  << " ";
    QTest::newRow("leading and trailing blanks kept") << false << " dave  "
                                                      << "P w ";
    // Accented letters, the euro sign and the oe ligature all lie within Windows-1252 and are
    // accepted.
    QTest::newRow("Windows-1252 characters") << false << QString::fromUtf8("Jos\u00e9\u20ac") << "\u0153uf";
}

void tst_UserOperations::registerAppendsUserAndDefaultCategories()
{
    QFETCH(bool, emptyDirectory);
    QFETCH(QString, userId);
    QFETCH(QString, password);
    if (emptyDirectory) {
        for (const QString& name : kDataFiles)
            QVERIFY(QFile::remove(m_dir->filePath(name)));
    }
    const QByteArray usersBefore = readBytes(m_store->path(DataFile::Users));
    const QByteArray categoriesBefore = readBytes(m_store->path(DataFile::Categories));
    const QByteArray accountsBefore = readBytes(m_store->path(DataFile::Accounts));

    const Outcome outcome = RegisterUser(*m_store, userId, password, password);
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message, (Message {"New User", kAdded}));

    // Exactly one line, id~password~, is appended after the old bytes of the users file.
    QCOMPARE(readBytes(m_store->path(DataFile::Users)), usersBefore + lines({userId + '~' + password + '~'}));
    QStringList categories;
    for (const QString& name : kDefaultCategories)
        categories << userId + '~' + name + '~';
    // Seven category lines are appended in kDefaultCategories order, and the accounts file is not
    // touched.
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), categoriesBefore + lines(categories));
    QCOMPARE(readBytes(m_store->path(DataFile::Accounts)), accountsBefore);
    // A registration only appends and leaves no users companion.
    QVERIFY(!QFile::exists(m_store->companionPath(DataFile::Users)));

    QVERIFY(SignIn(*m_store, userId, password).succeeded());
    // Registering the same id straight after is refused.
    QVERIFY(!RegisterUser(*m_store, userId, password, password).succeeded());
}

void tst_UserOperations::changePasswordRefusals_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("reentered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("focus");

    const QString blankOld = QStringLiteral("Old Password cannot be blank, please enter valid password ");
    const QString blankNew = QStringLiteral("New Password cannot be blank, please enter valid password ");
    const QString mismatch
        = QStringLiteral("Reentered password doesnot match new password, please enter valid password ");
    const QString invalid
        = QStringLiteral("Invalid old password, Please enter valid password               ");

    // With every box blank, the old password is reported first.
    QTest::newRow("all blank: old first") << ""
                                          << ""
                                          << "" << blankOld << true << "OldPasswordText";
    QTest::newRow("blank new") << "Secret"
                               << ""
                               << "x" << blankNew << true << "NewPasswordText";
    // A blank re-entry counts as a mismatch, not as blank, with focus on the re-entry box.
    QTest::newRow("blank re-entry") << "Secret"
                                    << "n"
                                    << "" << mismatch << true << "ReenterNewPasswordText";
    QTest::newRow("re-entry differs in case") << "Secret"
                                              << "n"
                                              << "N" << mismatch << true << "ReenterNewPasswordText";
    // Any wrong old password gives the same text, whether it differs in case or belongs to another
    // user.
    QTest::newRow("wrong old") << "nope"
                               << "n"
                               << "n" << invalid << true << "OldPasswordText";
    QTest::newRow("old differs in case") << "secret"
                                         << "n"
                                         << "n" << invalid << true << "OldPasswordText";
    QTest::newRow("old of another user") << "pw1"
                                         << "n"
                                         << "n" << invalid << true << "OldPasswordText";
    // The new password follows the same storage rules as registration: tilde and characters
    // outside Windows-1252 are refused.
    QTest::newRow("tilde in new") << "Secret"
                                  << "n~"
                                  << "n~"
                                  << "\"~\"" << false << "NewPasswordText";
    QTest::newRow("new outside Windows-1252")
        << "Secret" << QString::fromUtf8("\u0101") << QString::fromUtf8("\u0101") << "U+0101" << false
        << "NewPasswordText";
}

void tst_UserOperations::changePasswordRefusals()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, reentered);
    QFETCH(QString, message);
    QFETCH(bool, exact);
    QFETCH(QString, focus);
    const auto before = snapshot(m_dir->path());
    // Every row changes bob's password, checked against the seed's line for bob.
    verifyRefusal(ChangePassword(*m_store, "bob", oldPassword, newPassword, reentered), "Password", message,
        exact, focus);
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_UserOperations::changePasswordRewritesOneRecord_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("new password") << "N3w pass ";
    // Changing to the same password also succeeds, and the users file comes out with the same
    // lines.
    QTest::newRow("same as the old") << "Secret";
}

void tst_UserOperations::changePasswordRewritesOneRecord()
{
    QFETCH(QString, newPassword);
    const QByteArray before = readBytes(m_store->path(DataFile::Users));
    const auto otherFiles = [this] {
        return QList<QByteArray> {
            readBytes(m_store->path(DataFile::Categories)), readBytes(m_store->path(DataFile::Accounts))};
    };
    const auto othersBefore = otherFiles();

    const Outcome outcome = ChangePassword(*m_store, "bob", "Secret", newPassword, newPassword);
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message, (Message {"Password", kChanged}));

    QStringList expected = m_seed.users;
    // users[2] of the seed is bob's line. Only it is replaced, and every other line keeps its
    // place.
    expected[2] = "bob~" + newPassword + '~';
    QCOMPARE(readBytes(m_store->path(DataFile::Users)), lines(expected));
    // The companion holds the users file exactly as it was before the change.
    QCOMPARE(readBytes(m_store->companionPath(DataFile::Users)), before);
    QCOMPARE(otherFiles(), othersBefore);

    QVERIFY(SignIn(*m_store, "bob", newPassword).succeeded());
    // The old password still signs in only when it equals the new one. Another user is unaffected.
    QCOMPARE(SignIn(*m_store, "bob", "Secret").succeeded(), newPassword == "Secret");
    QVERIFY(SignIn(*m_store, "Alice", "pw1").succeeded());
}

void tst_UserOperations::deleteRefusals_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reentered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString blankPassword
        = QStringLiteral("Password cannot be blank, please enter valid password                  ");
    const QString blankReentered
        = QStringLiteral("Reentered Password cannot be blank, please enter valid password        ");
    const QString mismatch
        = QStringLiteral("Reentered password doesnot match password, please enter valid password     ");
    const QString invalid
        = QStringLiteral("Invalid UserId or Password, Please enter valid user information              ");

    // With every box blank the password is reported first, not the id.
    QTest::newRow("all blank: password first") << ""
                                               << ""
                                               << "" << blankPassword << "PasswordText";
    QTest::newRow("blank re-entry") << "bob"
                                    << "Secret"
                                    << "" << blankReentered << "ReenterPasswordText";
    QTest::newRow("re-entry differs in case") << "bob"
                                              << "Secret"
                                              << "secret" << mismatch << "ReenterPasswordText";
    // A blank id is not refused as blank. It matches no line and gets the invalid text with focus
    // on the id box.
    QTest::newRow("blank id matches nobody") << ""
                                             << "Secret"
                                             << "Secret" << invalid << "UserIdText";
    QTest::newRow("id differs in case") << "Bob"
                                        << "Secret"
                                        << "Secret" << invalid << "UserIdText";
    // A wrong password and an unknown id share one text, focused on the id box.
    QTest::newRow("wrong password") << "bob"
                                    << "pw1"
                                    << "pw1" << invalid << "UserIdText";
    QTest::newRow("unknown id") << "dave"
                                << "Secret"
                                << "Secret" << invalid << "UserIdText";
}

void tst_UserOperations::deleteRefusals()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(QString, reentered);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const auto before = snapshot(m_dir->path());
    // Only the validating call runs here, and it must not write.
    verifyRefusal(
        CheckDeleteUser(*m_store, userId, password, reentered), "Delete User", message, true, focus);
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_UserOperations::deleteQuestion()
{
    // The id goes into the question as given, blanks included, so " bob " shows two spaces on each
    // side.
    const Question question = DeleteUserQuestion(" bob ");
    QCOMPARE(question.title, "Delete User");
    QCOMPARE(question.text,
        "Are you sure you want to delete user :  bob  ???\nOnce deleted account and categories "
        "associated with this user cannot be recovered ");
    QCOMPARE(question.buttons, Buttons::YesNo);
}

void tst_UserOperations::deleteRemovesEveryLineOfTheUser_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withoutAccounts");
    QTest::newRow("user with categories, accounts and damaged lines") << "bob"
                                                                      << "Secret" << false;
    QTest::newRow("user without accounts") << "Alice"
                                           << "pw1" << true;
    QTest::newRow("last user") << "carol"
                               << "c1" << false;
    // dora is added by the test with a full line and a bare dora~ line.
    QTest::newRow("user whose password line is short") << "dora"
                                                       << "d1" << false;
}

void tst_UserOperations::deleteRemovesEveryLineOfTheUser()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(bool, withoutAccounts);
    // Short lines of every user, which a deletion takes by their first field, and lines of ids that
    // only begin like one, or differ in case, which it leaves.
    m_seed.users << "dora~d1~"
                 << "dora~"
                 << "carol~"
                 << "bob~Secret"
                 << "bobby~b~"
                 << "Carol~c~";
    // Each of the four owners gets a bare, a two-field and a longer category line, plus a short
    // and a full account line.
    for (const QString& owner : QStringList {"Alice", "bob", "carol", "dora"}) {
        m_seed.categories << owner + "~" << owner + "~Office" << owner + "~Office~more~";
        m_seed.accounts << owner + "~Office~short~"
                        << owner + "~Office~Ten~1~id~pass~1/1/2024~1/1/2025~1/1/2024~http://x~";
    }
    m_seed.categories << "bobby~Office~"
                      << "Bob~Office~";
    // carolyn's account begins like carol's but stays. The line with an empty first field belongs
    // to no user.
    m_seed.accounts << "carolyn~Office~Mail~"
                    << "~Office~";
    // In the Alice row her accounts are dropped before seeding, so the deletion has no account
    // lines to remove.
    if (withoutAccounts)
        m_seed.accounts = withoutOwner(m_seed.accounts, userId);
    QVERIFY(m_seed.write(*m_store));
    QList<QByteArray> before;
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
        before << readBytes(m_store->path(file));

    // The check must pass first, as the form runs it. DeleteUser itself takes only the id.
    QVERIFY(CheckDeleteUser(*m_store, userId, password, password).succeeded());
    const Outcome outcome = DeleteUser(*m_store, userId);
    QVERIFY(outcome.succeeded());
    QCOMPARE(outcome.message, (Message {"Delete User", kDropped}));

    // Each file must equal the seed minus the lines starting with the id and a tilde, with the
    // rest in their order.
    QCOMPARE(readBytes(m_store->path(DataFile::Users)), lines(withoutOwner(m_seed.users, userId)));
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), lines(withoutOwner(m_seed.categories, userId)));
    QCOMPARE(readBytes(m_store->path(DataFile::Accounts)), lines(withoutOwner(m_seed.accounts, userId)));
    // Every companion holds its file as it was just before the deletion.
    int i = 0;
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts})
        QCOMPARE(readBytes(m_store->companionPath(file)), before[i++]);
    // No line of the user is left to sign in with.
    QVERIFY(!SignIn(*m_store, userId, password).succeeded());
}

void tst_UserOperations::deletedUserCanRegisterAgain()
{
    // Deleted straight by id, without the check.
    QVERIFY(DeleteUser(*m_store, "bob").succeeded());
    const QByteArray categoriesBefore = readBytes(m_store->path(DataFile::Categories));
    QVERIFY(RegisterUser(*m_store, "bob", "again", "again").succeeded());
    QStringList fresh;
    for (const QString& name : kDefaultCategories)
        fresh << "bob~" + name + '~';
    // Re-registering appends the default categories again after what the deletion left, and the
    // new password signs in.
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), categoriesBefore + lines(fresh));
    QVERIFY(SignIn(*m_store, "bob", "again").succeeded());
}

void tst_UserOperations::failedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>(
        "blocked"); // a file name replaced by a directory, or empty for a read-only directory
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("success");

    QTest::newRow("register, read-only directory") << "register"
                                                   << ""
                                                   << "New User" << kAdded;
    QTest::newRow("register, category file unwritable") << "register"
                                                        << "categories.enc"
                                                        << "New User" << kAdded;
    QTest::newRow("change, read-only directory") << "change"
                                                 << ""
                                                 << "Password" << kChanged;
    QTest::newRow("change, companion unwritable") << "change"
                                                  << "usr_new.enc"
                                                  << "Password" << kChanged;
    QTest::newRow("delete, read-only directory") << "delete"
                                                 << ""
                                                 << "Delete User" << kDropped;
    // The accounts companion is the last one, so this row makes the deletion fail after the
    // earlier files were dealt with.
    QTest::newRow("delete, last companion unwritable") << "delete"
                                                       << "secured_db_new.enc"
                                                       << "Delete User" << kDropped;
}

void tst_UserOperations::failedWriteChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, blocked);
    QFETCH(QString, title);
    QFETCH(QString, success);

    if (blocked.isEmpty()) {
        // Owner read and execute on the directory and read-only data files, so no file can be
        // created, replaced or opened for writing.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        for (const QString& name : kDataFiles)
            QVERIFY(QFile::setPermissions(m_dir->filePath(name), QFile::ReadOwner));
        QFile probe(m_dir->filePath("probe"));
        // If a write still succeeds, the permissions do not bind this process, and the row is
        // skipped.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("Permissions do not stop this user from writing (running as root?)");
        }
    } else {
        // categories.enc exists after seeding, so it is removed before a directory takes its name.
        if (blocked == "categories.enc")
            QVERIFY(QFile::remove(m_dir->filePath(blocked)));
        QVERIFY(QDir(m_dir->path()).mkdir(blocked));
    }
    const auto before = snapshot(m_dir->path());

    Outcome outcome;
    if (operation == "register")
        outcome = RegisterUser(*m_store, "dave", "pw", "pw");
    else if (operation == "change")
        outcome = ChangePassword(*m_store, "bob", "Secret", "new", "new");
    else
        outcome = DeleteUser(*m_store, "bob");

    // Any text but the success one, not empty, with the operation's title and a warning icon.
    QVERIFY(!outcome.succeeded());
    QCOMPARE(outcome.message.title, title);
    QVERIFY(outcome.message.text != success);
    QVERIFY(!outcome.message.text.isEmpty());
    QCOMPARE(outcome.message.icon, MessageIcon::Warning);

    // The data files and companions are as they were (also when a deletion fails on its last file),
    // and no temporary file is left behind.
    QCOMPARE(snapshot(m_dir->path()), before);
}

// No widgets are involved, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(tst_UserOperations)
#include "tst_useroperations.moc"
