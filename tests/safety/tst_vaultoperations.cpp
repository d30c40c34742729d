// Daily work beside and inside a protected vault. A standard user's work gives the same files, apart
// from the protected user's lines, as it does in an installation without that user, and leaves those
// lines as they are. A protected user's work gives the same results as for a standard vault, and no
// field of theirs nor their master password can be read from any file with the fixed key.
#include "VaultFixture.h"

#include "backup/BackupCommands.h"
#include "backup/CsvExport.h"
#include "backup/CsvImport.h"
#include "common/FixedFileDialog.h"
#include "common/ScriptedMessages.h"
#include "editing/AccountCommands.h"
#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "editing/UndoDelete.h"
#include "mainwindow/AccountList.h"
#include "reports/PasswordHealth.h"
#include "reports/ReportConfig.h"
#include "reports/ReportOperations.h"

#include "cipher/Win1252.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace VaultFixture;

namespace {

// The signed-in user at work: their session, master password and an account of theirs in "Office".
struct Actor
{
    // A reference, so the session must outlive the Actor; the tests build each Actor from a
    // session they keep alive for the whole run of the operation.
    Session& session;
    // The master password the operations pass in. The fixture keeps no password for a protected
    // vault (checked in protectedUserAsStandard), so sign-in, master-password change and user
    // deletion take it from here.
    QString password;
    // The account in "Office" that the edit, delete and undo rows work on: "AmyMail" for amy and
    // "BobWorkMail" for bob.
    QString officeAccount;
    // Used only by the export row; it is left empty for bob, whose tests add no export row.
    QString exportPath;
    // Returns a reference into the session's signed-in user, so it is valid only while the session
    // lives.
    const QString& id() const { return session.SignedInUser.id; }
};

// An operation as a form runs it; gives back what the person would see, as one text.
using Operation = std::function<QString(Actor&)>;

// Flattens an outcome into "1|title|text" or "0|title|text" (the bool prints as 1 or 0). Comparing
// two runs then compares success and the exact wording the person would see.
QString said(const Outcome& outcome)
{
    return QString::number(outcome.succeeded()) + u'|' + outcome.message.title + u'|' + outcome.message.text;
}

// Every field gets a fixed value, and only the name and category vary. Two installations given the
// same call therefore store the same record. The effective and expiry dates are fixed so that
// expiry reports do not move with the calendar.
AccountEntry entry(const QString& name, const QString& category = QStringLiteral("Office"))
{
    AccountEntry e;
    e.category = category;
    e.name = name;
    e.number = QStringLiteral("31337");
    e.userId = QStringLiteral("entryuser");
    e.password = QStringLiteral("EntryPassword!");
    e.effective = QDate(2026, 1, 2);
    e.expiry = QDate(2026, 4, 1);
    e.url = QStringLiteral("https://entry.example");
    e.notes = QStringLiteral("EntryNotesText");
    return e;
}

// Gathers on separate lines everything the user can read back: both reports at two day windows,
// password health, the account list with its expiry counts and a search, the category choice, the
// office account's stored fields, the text the copy-password command gives, and the full CSV
// export. Any difference in stored data between two runs shows up in this text.
QString reports(Actor& a)
{
    QStringList out;
    for (const ReportConfig* config : {&PasswordExpiryReport(), &AccountUpdateReport()}) {
        // Days are given as text, as a form passes them. A 30-day and an 800-day window cover near
        // and far expiry.
        for (const QString& days : {QStringLiteral("30"), QStringLiteral("800")}) {
            for (const QStringList& row : SelectReportRows(*config, a.session, days).rows)
                out << row.join(u'|');
        }
    }
    // Both runs of one test call this with today(), so the date drops out of the comparison.
    const HealthReport health = CheckPasswordHealth(a.session.store(), a.id(), today());
    out << QString::number(health.accounts);
    for (const HealthRow& row : health.rows)
        out << row.category + u'|' + row.name + u'|' + row.problems;
    const AccountListRead list = ReadAccountList(a.session);
    for (int id = 0; id < list.accounts.size(); ++id) {
        const AccountRow row = list.accounts.row(id);
        out << row.category + u'|' + row.name + u'|' + row.number + u'|' + row.userId;
    }
    out << QString::number(list.expiry.expired) + u'/' + QString::number(list.expiry.dueSoon);
    // The number of list rows matching "bob", so any account text with that word in the list
    // enters the comparison.
    out << QString::number(list.accounts.search(QStringLiteral("bob")).size());
    out << LoadCategoryChoice(a.session).names;
    // Loaded after the operation. For the rows that delete or rename, this account may be gone,
    // and whatever the load gives must still match between the two runs.
    const StoredAccount stored = LoadAccount(a.session, QStringLiteral("Office"), a.officeAccount);
    out << stored.entry.password + u'|' + stored.entry.notes + u'|' + stored.entry.url;
    out << AccountTextToCopy(a.session, QStringLiteral("Office"), a.officeAccount, ListCommand::CopyPassword)
               .text;
    // The export bytes widened byte by byte, so differences in any byte show in the text.
    out << QString::fromLatin1(CsvExportOf(a.session).bytes);
    return out.join(u'\n');
}

// A header and two rows: one goes into a group "CsvFolder" that the seed need not hold, the other
// into the existing "Office" with empty URL and notes. This covers both a new category and an
// existing one.
const QByteArray kCsv = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                        "\"Last Modified\",\"Created\"\n"
                        "\"Root/CsvFolder\",\"CsvSite\",\"csvuser\",\"CsvPassword1\",\"https://csv.example\","
                        "\"CsvNotesText\",\"\",\"0\",\"2026-01-02T10:00:00Z\",\"2026-01-01T10:00:00Z\"\n"
                        "\"Root/Office\",\"CsvOfficeSite\",\"csv2\",\"CsvPassword2\",\"\",\"\",\"\",\"0\","
                        "\"2026-01-02T10:00:00Z\",\"2026-01-01T10:00:00Z\"\n";

// Used by the master-password row. It is also put in the list of secrets that must not be readable
// from the protected installation.
const QString kNewMaster = QStringLiteral("FreshMaster42");

// Whether a stored line of bob's is in the form this program writes for a protected vault: tvr2 for a
// record; tvr1 only for a damaged line, which is not whole fields, so that it reads back as it was.
bool inWrittenForm(const DataStore& store, DataFile file, const QString& text)
{
    // The current form is accepted on its prefix alone, without opening it.
    if (text.startsWith(QStringLiteral("bob~tvr2:")))
        return true;
    // Opened with the vault's own key. A line that does not open gives an empty optional and fails
    // the tvr1 case.
    const std::optional<QString> opened = OpenRecord(store.vault()->key, file, text);
    // A tvr1 line passes only if its opened text does not have the separator count of a whole
    // record. In other words, it is a damaged line kept as it was, not a whole record written in
    // the earlier form.
    const int fields = file == DataFile::Accounts ? kAccountFields : kCategoryFields;
    return text.startsWith(QStringLiteral("bob~tvr1:")) && opened && opened->count(u'~') != fields;
}

// Each operation runs its steps in order and joins what they show: "<<" runs its left side first.
QString shown(const QStringList& steps)
{
    return steps.join(u'\n');
}

// Each row is an operation taking an Actor and returning the text a person would see. withExport
// adds the export row, which only the standard-user test uses.
void addOperations(bool withExport)
{
    QTest::addColumn<Operation>("operation");
    // The right password and then a wrong one (an "x" appended), so both the accepted and the
    // refused messages are compared.
    QTest::newRow("sign-in") << Operation([](Actor& a) {
        return shown(QStringList() << said(SignIn(a.session.store(), a.id(), a.password))
                                   << said(SignIn(a.session.store(), a.id(), a.password + u'x')));
    });
    QTest::newRow("add account") << Operation([](Actor& a) {
        return shown(QStringList() << said(AddAccount(a.session, entry(QStringLiteral("FreshAccount"))))
                                   << reports(a));
    });
    // The replacement entry keeps the category "Office" and renames the account to
    // "EditedAccount".
    QTest::newRow("edit account") << Operation([](Actor& a) {
        return shown(QStringList() << said(ChangeAccount(a.session, QStringLiteral("Office"), a.officeAccount,
                         entry(QStringLiteral("EditedAccount"))))
                                   << reports(a));
    });
    QTest::newRow("delete account") << Operation(
        [](Actor& a) {
            return shown(QStringList()
                << said(DeleteAccount(a.session, QStringLiteral("Office"), a.officeAccount)) << reports(a));
        });
    // The history is filled by hand from the lines the delete removed, as the form does before
    // Undo Delete. The undo status text is compared along with both outcomes.
    QTest::newRow("undo delete account") << Operation([](Actor& a) {
        DeleteOutcome deleted = DeleteAccount(a.session, QStringLiteral("Office"), a.officeAccount);
        DeleteHistory history;
        history.pushAccount(a.id(), QStringLiteral("Office"), a.officeAccount, deleted.removed);
        const UndoOutcome undone = UndoDelete(a.session, history);
        return shown(QStringList() << said(deleted) << said(undone) << undone.status << reports(a));
    });
    QTest::newRow("add category") << Operation([](Actor& a) {
        // The second call uses a name that differs from "Office" only in case, so the refusal or
        // acceptance message is part of the result.
        return shown(QStringList() << said(AddCategory(a.session, QStringLiteral("FreshCategory")))
                                   << said(AddCategory(a.session, QStringLiteral("OFFICE"))) << reports(a));
    });
    QTest::newRow("rename category") << Operation([](Actor& a) {
        return shown(QStringList() << said(
                         RenameCategory(a.session, QStringLiteral("Office"), QStringLiteral("Workplace")))
                                   << reports(a));
    });
    QTest::newRow("delete category") << Operation([](Actor& a) {
        return shown(
            QStringList() << said(DeleteCategory(a.session, QStringLiteral("Office"))) << reports(a));
    });
    QTest::newRow("undo delete category") << Operation([](Actor& a) {
        DeleteOutcome deleted = DeleteCategory(a.session, QStringLiteral("Office"));
        DeleteHistory history;
        history.pushCategory(a.id(), QStringLiteral("Office"), deleted.removed);
        const UndoOutcome undone = UndoDelete(a.session, history);
        return shown(QStringList() << said(deleted) << said(undone) << undone.status << reports(a));
    });
    QTest::newRow("csv import") << Operation([](Actor& a) {
        // A refused plan ends the operation with the refusal text. Otherwise each row's fate is
        // listed, then the plan is applied with a fixed date so both runs stamp the same day.
        const CsvImportLoad load = PlanCsvImport(a.session, kCsv, QStringLiteral("in.csv"));
        if (!load.ok())
            return load.refusal.text;
        QStringList steps;
        for (const ImportRow& row : load.plan.rows)
            steps << FateText(row);
        return shown(steps << said(ApplyCsvImport(a.session, load.plan, QDate(2027, 1, 1))) << reports(a));
    });
    // First a wrong current password ("nope"), then the right one. Signing in with the old and
    // then the new password shows that the change took hold.
    QTest::newRow("change master password") << Operation([](Actor& a) {
        return shown(QStringList()
            << said(ChangePassword(a.session.store(), a.id(), QStringLiteral("nope"), kNewMaster, kNewMaster))
            << said(ChangePassword(a.session.store(), a.id(), a.password, kNewMaster, kNewMaster))
            << said(SignIn(a.session.store(), a.id(), a.password))
            << said(SignIn(a.session.store(), a.id(), kNewMaster)) << reports(a));
    });
    QTest::newRow("delete user") << Operation([](Actor& a) {
        // The check confirms the password twice before the deletion. Signing in afterwards shows
        // the user is gone, and the reports are read on the session that is still open.
        return shown(QStringList() << said(CheckDeleteUser(a.session.store(), a.id(), a.password, a.password))
                                   << said(DeleteUser(a.session.store(), a.id()))
                                   << said(SignIn(a.session.store(), a.id(), a.password)) << reports(a));
    });
    QTest::newRow("reports") << Operation([](Actor& a) { return reports(a); });
    if (withExport) {
        // The scripted dialog answers the first question with Yes, and the file dialog always
        // returns exportPath. The result is every message shown plus the hex of the written file,
        // so the export is compared byte for byte.
        QTest::newRow("export") << Operation([](Actor& a) {
            ScriptedMessages messages;
            messages.answers = {Answer::Yes};
            FixedFileDialog files(a.exportPath);
            RunExport(a.session, messages, files);
            QStringList steps;
            for (const Message& m : messages.shown)
                steps << m.text;
            return shown(steps << QString::fromLatin1(readBytes(a.exportPath).toHex()));
        });
    }
}

} // namespace

// Needed so that Operation can be a test-data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Operation)

class VaultOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every row needs the cipher library ready; without it no row can run.
    void initTestCase() { QVERIFY(CryptoReady()); }

    void standardUserBesideProtected_data() { addOperations(true); }

    // amy works in an installation where bob is protected, and in one where bob never was.
    void standardUserBesideProtected()
    {
        QFETCH(Operation, operation);
        // beside gets bob protected, alone never has bob, and exports holds each run's export
        // file.
        QTemporaryDir beside, alone, exports;
        const Seed seed;
        QVERIFY(seed.write(beside.path()));
        // Protection is applied after seeding and only to beside; alone is written from the seed
        // with bob's records taken out.
        QVERIFY(protectBob(beside.path()));
        QVERIFY(seed.withoutBob().write(alone.path()));
        const DataStore besideStore(beside.path()), aloneStore(alone.path());
        // bob's lines in every file, byte for byte, before amy does anything.
        QMap<DataFile, QList<QByteArray>> bobBefore;
        for (const DataFile file : kFiles)
            bobBefore[file] = linesOf(readBytes(besideStore.path(file)), kBob);

        QString results[2];
        int i = 0;
        // The same operation runs once in each installation. i goes 0 then 1, which gives each run
        // its own export file name.
        for (const QString& dir : {beside.path(), alone.path()}) {
            std::unique_ptr<Session> session = signedIn(dir, kAmy, kAmyPassword);
            QVERIFY(session);
            // amy's own session is standard in both installations.
            QVERIFY(!session->vaultProtected());
            Actor amy {*session, kAmyPassword, QStringLiteral("AmyMail"),
                exports.filePath(QString::number(i) + ".exp")};
            results[i++] = operation(amy);
        }
        QCOMPARE(results[0], results[1]);

        for (const DataFile file : kFiles) {
            const QByteArray withBob = readBytes(besideStore.path(file));
            QCOMPARE(linesOf(withBob, kBob), bobBefore[file]);
            // Apart from bob's lines, the installation beside bob must hold exactly the lines of
            // the one without him.
            QCOMPARE(linesOf(withBob, kBob, false), cipherLines(readBytes(aloneStore.path(file))));
            // Companion files are compared only where the installation without bob has one.
            if (QFile::exists(aloneStore.companionPath(file))) {
                const QByteArray companion = readBytes(besideStore.companionPath(file));
                QCOMPARE(
                    linesOf(companion, kBob, false), cipherLines(readBytes(aloneStore.companionPath(file))));
                QCOMPARE(linesOf(companion, kBob), bobBefore[file]);
            }
        }
        // bob still signs in and sees his vault whole.
        std::unique_ptr<Session> bob = signedIn(beside.path(), kBob, kBobPassword);
        QVERIFY(bob && bob->vaultProtected());
        StoreResult read;
        // bob's account records read through his protected session. read counts lines that would
        // not open.
        QStringList bobs = texts(bob->store(), DataFile::Accounts, &read);
        // Only bob's records are compared against the seed's, since amy's operation may have
        // changed her own.
        bobs.removeIf([](const QString& t) { return !t.startsWith(QStringLiteral("bob~")); });
        QStringList expected = seed.accounts;
        expected.removeIf([](const QString& t) { return !t.startsWith(QStringLiteral("bob~")); });
        QCOMPARE(bobs, expected);
        QCOMPARE(read.unopened, 0);
    }

    void protectedUserAsStandard_data() { addOperations(false); }

    // bob works with his vault protected, and with the same vault standard.
    void protectedUserAsStandard()
    {
        QFETCH(Operation, operation);
        // Both installations come from the same seed; only prot is protected.
        QTemporaryDir prot, plain;
        const Seed seed;
        QVERIFY(seed.write(prot.path()));
        QVERIFY(protectBob(prot.path()));
        QVERIFY(seed.write(plain.path()));

        std::unique_ptr<Session> sessions[2]
            = {signedIn(prot.path(), kBob, kBobPassword), signedIn(plain.path(), kBob, kBobPassword)};
        QVERIFY(sessions[0] && sessions[1]);
        QVERIFY(sessions[0]->vaultProtected() && !sessions[1]->vaultProtected());
        QVERIFY(sessions[0]->SignedInUser.password.isEmpty()); // not kept for a protected vault
        QString results[2];
        // The same operation runs first in the protected vault, then in the standard one.
        for (int i = 0; i < 2; ++i) {
            Actor bob {*sessions[i], kBobPassword, QStringLiteral("BobWorkMail"), {}};
            results[i] = operation(bob);
        }
        QCOMPARE(results[0], results[1]);

        // The same records, read through each session; nothing passed over.
        for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
            StoreResult read;
            QCOMPARE(texts(sessions[0]->store(), file, &read), texts(sessions[1]->store(), file));
            QCOMPARE(read.unopened, 0);
        }
        // amy's lines are the same in both, byte for byte; every record of bob's, whether Protect or
        // the operation wrote it, is in the current payload.
        const DataStore p(prot.path()), s(plain.path());
        for (const DataFile file : kFiles) {
            QCOMPARE(linesOf(readBytes(p.path(file)), kAmy), linesOf(readBytes(s.path(file)), kAmy));
            for (const QByteArray& line : linesOf(readBytes(p.path(file)), kBob)) {
                QVERIFY2(IsProtectedText(DecryptText(line)), qPrintable(FileName(file)));
                // Lines in the users file are only required to be protected text; record form is
                // checked for the other files.
                if (file != DataFile::Users)
                    QVERIFY2(inWrittenForm(sessions[0]->store(), file, DecryptText(line)),
                        qPrintable(FileName(file)));
            }
        }

        // None of bob's fields, old or new, nor his master passwords, can be read from any file.
        QStringList amyTexts;
        // Texts from the plain installation with bob's records taken out. A field of bob's found
        // in one of them cannot count as a secret.
        for (const DataFile file : kFiles)
            amyTexts += texts(DataStore(plain.path()), file);
        amyTexts.removeIf([](const QString& t) { return t.startsWith(QStringLiteral("bob~")); });
        QStringList secrets {kBobPassword, kNewMaster};
        // bob's records from the seed and from the standard vault after the operation. The
        // FreshCategory record is added explicitly so that name is searched for whether or not the
        // plain vault still holds it.
        QStringList bobRecords = seed.accounts + seed.categories + texts(s, DataFile::Accounts)
            + texts(s, DataFile::Categories) + QStringList {JoinFields({"bob", "FreshCategory"})};
        for (const QString& record : bobRecords) {
            if (!record.startsWith(QStringLiteral("bob~")))
                continue;
            for (const QString& field : record.split(u'~').mid(1)) {
                const bool amys = std::any_of(
                    amyTexts.begin(), amyTexts.end(), [&](const QString& t) { return t.contains(field); });
                // Only fields of at least 5 characters that appear in none of amy's texts become
                // secrets. Shorter or shared ones could turn up in files for reasons other than a
                // leak.
                if (field.size() >= 5 && !amys && !secrets.contains(field))
                    secrets << field;
            }
        }
        // Checks that the gathering worked: a known note of bob's must be among the secrets.
        QVERIFY(secrets.contains(QStringLiteral("BobNotesText")));
        // Every text readable from the protected installation is searched for every secret; any
        // match is listed in the failure.
        const QStringList found = leaked(readableTexts(prot.path()), secrets);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
    void earlierRecordsKept_data() { addOperations(false); }

    // bob's vault holds records of the earlier payload: they read as before, every operation keeps those
    // it does not change byte for byte (Undo Delete puts back those it took out), and all it writes is in
    // the current payload.
    void earlierRecordsKept()
    {
        QFETCH(Operation, operation);
        QTemporaryDir prot, plain;
        const Seed seed;
        QVERIFY(seed.write(prot.path()));
        QVERIFY(protectBob(prot.path()));
        QVERIFY(seed.write(plain.path()));
        QMap<DataFile, QList<QByteArray>> earlier;
        {
            std::unique_ptr<Session> sealer = signedIn(prot.path(), kBob, kBobPassword);
            QVERIFY(sealer);
            const SecretBytes& key = sealer->store().vault()->key;
            for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
                // Each of bob's lines is opened, then sealed again in the earlier tvr1 form: the
                // rest of the record after "bob~", encoded as Windows-1252 and bound to the file
                // and owner. It is then enciphered as a whole line. The originals are replaced in
                // place.
                QList<QByteArray> all = cipherLines(readBytes(sealer->store().path(file)));
                for (QByteArray& line : all) {
                    if (!ownedBy(line, kBob))
                        continue;
                    const QString record = OpenRecord(key, file, DecryptText(line)).value();
                    // Drops the owner and its separator; with kBob being "bob" this slices from
                    // index 4.
                    const QString rest = record.sliced(kBob.size() + 1);
                    line = EncryptText(kBob + QStringLiteral("~tvr1:")
                        + QString::fromLatin1(
                            SealBytes(key, Win1252::encode(rest), RecordAssociatedData(file, kBob))
                                .toBase64()));
                    earlier[file] << line;
                }
                QVERIFY(!earlier[file].isEmpty());
                // The file is written back with only bob's lines changed; other users' lines stay
                // byte for byte.
                QVERIFY(writeBytes(sealer->store().path(file), joinLines(all)));
            }
        }

        std::unique_ptr<Session> sessions[2]
            = {signedIn(prot.path(), kBob, kBobPassword), signedIn(plain.path(), kBob, kBobPassword)};
        QVERIFY(sessions[0] && sessions[1]);
        QString results[2];
        for (int i = 0; i < 2; ++i) {
            Actor bob {*sessions[i], kBobPassword, QStringLiteral("BobWorkMail"), {}};
            results[i] = operation(bob);
        }
        QCOMPARE(results[0], results[1]);
        for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
            StoreResult read;
            QCOMPARE(texts(sessions[0]->store(), file, &read), texts(sessions[1]->store(), file));
            QCOMPARE(read.unopened, 0);
            QList<QByteArray> bobs = linesOf(readBytes(sessions[0]->store().path(file)), kBob);
            // Those that change none of bob's records leave every line of his as it was; Undo Delete puts
            // back the very lines it took out.
            static const QStringList unchanged {"sign-in", "reports", "change master password",
                "undo delete account", "undo delete category"};
            // Both lists are sorted before comparing, because Undo Delete may put lines back in a
            // different place in the file.
            if (unchanged.contains(QLatin1String(QTest::currentDataTag()))) {
                QList<QByteArray> before = earlier[file];
                std::sort(bobs.begin(), bobs.end());
                std::sort(before.begin(), before.end());
                QCOMPARE(bobs, before);
            }
            // Each of bob's lines after the operation is either an earlier line kept byte for byte
            // or a line in the current written form.
            for (const QByteArray& line : bobs) {
                const QString text = DecryptText(line);
                QVERIFY2(earlier[file].contains(line) || inWrittenForm(sessions[0]->store(), file, text),
                    qPrintable(text));
            }
        }
    }

    // A record that fits the reader's limit in the standard form may not once sealed: refused before
    // anything is written, for the protected user only.
    void tooLongOnceSealed()
    {
        QTemporaryDir dir;
        QVERIFY(Seed().write(dir.path()));
        QVERIFY(protectBob(dir.path()));
        AccountEntry e = entry(QStringLiteral("LongNotes"));
        // 12500 characters of notes, enough to exceed the limit once sealed.
        e.notes = QString(12500, u'n');

        std::unique_ptr<Session> bob = signedIn(dir.path(), kBob, kBobPassword);
        QVERIFY(bob);
        // A snapshot of the whole directory. The refused add must leave it unchanged.
        const auto before = snapshot(dir.path());
        const Outcome refused = AddAccount(*bob, e);
        QVERIFY(!refused.succeeded());
        QVERIFY2(refused.message.text.contains(QStringLiteral("notes"), Qt::CaseInsensitive),
            qPrintable(refused.message.text));
        QCOMPARE(snapshot(dir.path()), before);

        // One row into "Root" carrying the same 12500-character notes, to show the import refuses
        // it at planning time.
        const QByteArray csv
            = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
              "\"Last Modified\",\"Created\"\n\"Root\",\"LongSite\",\"u\",\"p\",\"\",\""
            + QByteArray(12500, 'n') + "\",\"\",\"0\",\"2026-01-02T10:00:00Z\",\"2026-01-01T10:00:00Z\"\n";
        const CsvImportLoad load = PlanCsvImport(*bob, csv, QStringLiteral("in.csv"));
        QVERIFY(load.ok());
        QCOMPARE(load.plan.rows.size(), 1);
        QCOMPARE(load.plan.rows[0].fate, ImportFate::Refused);

        std::unique_ptr<Session> amy = signedIn(dir.path(), kAmy, kAmyPassword);
        QVERIFY(amy);
        // amy adds the same long entry in her own category and it succeeds; her import plan also
        // adds the row. The limit therefore applies to the protected user only.
        e.category = QStringLiteral("Travel");
        QVERIFY(AddAccount(*amy, e).succeeded());
        QCOMPARE(PlanCsvImport(*amy, csv, QStringLiteral("in.csv")).plan.rows.value(0).fate, ImportFate::Add);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(VaultOperationsTest)
#include "tst_vaultoperations.moc"
