// Lines of a protected vault that must not open: changed, moved, cut short or slipped in. Each is passed
// over by every reader of the owner (list, categories, reports), counted, and kept as it is by every
// later rewrite, so that nobody with write access can make the owner take a record as theirs.
#include "VaultFixture.h"

#include "editing/AccountOperations.h"
#include "editing/CategoryOperations.h"
#include "editing/DeleteOperations.h"
#include "mainwindow/AccountList.h"
#include "reports/PasswordHealth.h"
#include "reports/ReportConfig.h"
#include "reports/ReportOperations.h"

#include <QTest>

#include <functional>

using namespace VaultFixture;

namespace {

const QString kCy = QStringLiteral("cy");
const QString kCyPassword = QStringLiteral("CyMaster");

// bob protected among the seed, and cy, protected from the start, with one account.
struct Installation
{
    // The directory is declared before the store, and members are built in declaration order, so
    // the folder exists when the store is given its path.
    QTemporaryDir dir;
    DataStore store {dir.path()};

    Installation()
    {
        // Bob is protected on the seeded files before cy registers, so the files already hold a
        // protected vault when cy's account is sealed.
        QVERIFY(Seed().write(dir.path()));
        QVERIFY(protectBob(dir.path()));
        // Only key derivation for cy's registration and any later derivation through this store
        // use the minimum parameters.
        store.setKdfParams(MinimumKdfParams());
        QVERIFY(RegisterUser(store, kCy, kCyPassword, kCyPassword, true).succeeded());
        // A signed-in session is needed because AddAccount writes through the session's open
        // vault.
        std::unique_ptr<Session> cy = signedIn(dir.path(), kCy, kCyPassword);
        QVERIFY(cy);
        AccountEntry e;
        e.category = QStringLiteral("Office");
        e.name = QStringLiteral("CyAccount");
        e.effective = e.expiry = today();
        QVERIFY(AddAccount(*cy, e).succeeded());
    }

    // Reads the whole file and splits it into its cipher lines, so tampering works on raw lines
    // and never goes through the store's readers.
    QList<QByteArray> lines(DataFile file) const { return cipherLines(readBytes(store.path(file))); }
    void setLines(DataFile file, const QList<QByteArray>& lines) const
    {
        QVERIFY(writeBytes(store.path(file), joinLines(lines)));
    }

    // The cipher line of the user's record whose opened text holds what.
    QByteArray lineHolding(
        DataFile file, const QString& id, const QString& password, const QString& what) const
    {
        // Signing in gives the open vault. An unknown id or a wrong password gives an empty line,
        // which replaceLine then cannot find.
        std::shared_ptr<OpenVault> vault;
        if (!SignIn(store, id, password, &vault).succeeded())
            return {};
        QByteArray found;
        // Each record whose sealed text matches overwrites found, so when several match, the last
        // one in the file is returned.
        StoreWithVault(store, vault).ReadRecords(file, [&](const Record& r) {
            if (r.sealed && r.text.contains(what))
                found = r.line.toByteArray();
        });
        return found;
    }
};

// A changed line in place of the one it was made from, or a new line at the end.
struct Tampered
{
    DataFile file;
    QByteArray line;
};
using Tamper = std::function<QList<Tampered>(Installation&)>;

// Only the outer layer is undone and redone. The line still decrypts as text, but what was sealed
// inside it no longer matches.
QByteArray changedText(const QByteArray& cipherLine, const std::function<QString(QString)>& change)
{
    return EncryptText(change(DecryptText(cipherLine)));
}

QList<Tampered> replaceLine(Installation& in, DataFile file, const QByteArray& old, const QByteArray& now)
{
    QList<QByteArray> lines = in.lines(file);
    // Only the first exact copy is replaced. If old is missing, the empty result makes the test
    // fail where it checks that tampering happened.
    const qsizetype at = lines.indexOf(old);
    if (at < 0)
        return {};
    lines[at] = now;
    in.setLines(file, lines);
    return {{file, now}};
}

QList<Tampered> appendLine(Installation& in, DataFile file, const QByteArray& line)
{
    // The new line goes after every existing line, so no record that bob could see before is
    // displaced.
    in.setLines(file, in.lines(file) << line);
    return {{file, line}};
}

QByteArray broker(Installation& in)
{
    return in.lineHolding(DataFile::Accounts, kBob, kBobPassword, QStringLiteral("BobBroker"));
}

// A standard-form account line for bob. SlipPw also appears as the password of the slipped user
// line, which sign-in must refuse.
const QString kSlipped = QStringLiteral("bob~Office~SlippedIn~1~slip~SlipPw~1/1/2026~1/1/2099~1/1/2026~~~");

// What bob sees of his vault, through every reader that shows records.
QStringList seen(Session& session)
{
    QStringList out;
    // Each entry is prefixed with the reader that produced it, so a comparison shows which view
    // changed.
    const AccountListRead list = ReadAccountList(session);
    for (int id = 0; id < list.accounts.size(); ++id)
        out << QStringLiteral("list:") + list.accounts.row(id).name;
    out << QStringLiteral("categories:") + LoadCategoryChoice(session).names.join(u',');
    for (const ReportConfig* config : {&PasswordExpiryReport(), &AccountUpdateReport()}) {
        for (const QStringList& row : SelectReportRows(*config, session, QStringLiteral("99999")).rows)
            out << QStringLiteral("report:") + row.join(u'|');
    }
    // Health is read straight from the store for the signed-in user's id, not through the
    // session's readers.
    for (const HealthRow& row : CheckPasswordHealth(session.store(), session.SignedInUser.id, today()).rows)
        out << QStringLiteral("health:") + row.name + u'|' + row.problems;
    return out;
}

// Only the categories and accounts files are counted; passed-over lines in the users file add
// nothing here.
int unopened(const Session& session)
{
    int count = 0;
    for (const DataFile file : {DataFile::Categories, DataFile::Accounts}) {
        StoreResult read;
        // The opened texts are discarded; only the read's count of lines that did not open is
        // kept.
        texts(session.store(), file, &read);
        count += read.unopened;
    }
    return count;
}

} // namespace

// Tamper must be registered as a metatype so addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Tamper)

class VaultLinesTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test below encrypts and decrypts, so a crypto failure stops the run before any case.
    void initTestCase() { QVERIFY(CryptoReady()); }

    void linesThatDoNotOpen_data()
    {
        QTest::addColumn<Tamper>("tamper");
        // The number of lines in the categories and accounts files that no reader of bob may open
        // after the tampering.
        QTest::addColumn<int>("expectedUnopened");
        QTest::addColumn<QString>("lost"); // the record the changed line was made from, gone from view

        QTest::newRow("flipped base64 character") << Tamper([](Installation& in) {
            const QByteArray old = broker(in);
            return replaceLine(in, DataFile::Accounts, old, changedText(old, [](QString t) {
                // The middle of the outer text. For a 200-character text the index is 100.
                // Choosing R when the character is Q makes sure it always changes.
                const qsizetype at = t.size() / 2;
                t[at] = t[at] == u'Q' ? u'R' : u'Q';
                return t;
            }));
        }) << 1 << QStringLiteral("BobBroker");
        QTest::newRow("flipped hex digit") << Tamper([](Installation& in) {
            const QByteArray old = broker(in);
            QByteArray now = old;
            // For a 640-byte line this is 10*32+5 = 325. Toggling between '0' and '1' always
            // changes that byte.
            const qsizetype at = (now.size() / 64) * 32 + 5; // a block of the payload, not of the owner
            now[at] = now[at] == '0' ? '1' : '0';
            return replaceLine(in, DataFile::Accounts, old, now);
        }) << 1 << QStringLiteral("BobBroker");
        QTest::newRow("cut short") << Tamper([](Installation& in) {
            const QByteArray old = broker(in);
            // Four characters are dropped from the end of the outer text, so the sealed payload is
            // incomplete.
            return replaceLine(
                in, DataFile::Accounts, old, changedText(old, [](QString t) { return t.chopped(4); }));
        }) << 1 << QStringLiteral("BobBroker");
        QTest::newRow("a second ~ in the payload") << Tamper([](Installation& in) {
            const QByteArray old = broker(in);
            return replaceLine(in, DataFile::Accounts, old, changedText(old, [](QString t) {
                // The middle character becomes a field separator, splitting the payload into one
                // more field.
                t[t.size() / 2] = u'~';
                return t;
            }));
        }) << 1 << QStringLiteral("BobBroker");
        QTest::newRow("hex line cut short") << Tamper([](Installation& in) {
            const QByteArray old = broker(in);
            // The raw cipher line loses its last 32 bytes without being decrypted first.
            return replaceLine(in, DataFile::Accounts, old, old.chopped(32)); // its last block gone
        }) << 1 << QStringLiteral("BobBroker");
        QTest::newRow("moved to another owner") << Tamper([](Installation& in) {
            const QByteArray cys
                = in.lineHolding(DataFile::Accounts, kCy, kCyPassword, QStringLiteral("CyAccount"));
            // The owner prefix is swapped: "cy~..." becomes "bob~...". Cy's own line stays, so
            // nothing leaves bob's view, and lost is empty.
            return appendLine(in, DataFile::Accounts,
                changedText(cys, [](QString t) { return QStringLiteral("bob") + t.sliced(kCy.size()); }));
        }) << 1 << QString();
        QTest::newRow("category line into the account file") << Tamper([](Installation& in) {
            // Bob's sealed category line is copied unchanged into the accounts file.
            return appendLine(in, DataFile::Accounts,
                in.lineHolding(DataFile::Categories, kBob, kBobPassword, QStringLiteral("BobVaultCat")));
        }) << 1 << QString();
        QTest::newRow("account line into the category file")
            << Tamper([](Installation& in) { return appendLine(in, DataFile::Categories, broker(in)); }) << 1
            << QString();
        QTest::newRow("standard lines slipped in") << Tamper([](Installation& in) {
            // Three lines are appended, but the expected count is 2, because unopened() does not
            // count the users file.
            return appendLine(in, DataFile::Accounts, EncryptText(kSlipped))
                + appendLine(in, DataFile::Categories, EncryptText(QStringLiteral("bob~SlippedCategory~")))
                + appendLine(in, DataFile::Users, EncryptText(QStringLiteral("bob~SlipPw~")));
        }) << 2 << QString();
        QTest::newRow("forged unfinished mark") << Tamper([](Installation& in) {
            QList<Tampered> out;
            QList<QByteArray> users = in.lines(DataFile::Users);
            for (QByteArray& line : users) {
                // Only lines that parse as a protected user line for bob are changed. Each is
                // edited in place through the reference.
                if (std::optional<ProtectedUserLine> parsed = ProtectedUserLine::parse(DecryptText(line));
                    parsed && parsed->id == kBob) {
                    // Random digests and a random mark mimic an unfinished change that was never
                    // begun over the real lines.
                    parsed->digests = {RandomBytes(kDigestBytes), RandomBytes(kDigestBytes)};
                    parsed->mark = RandomBytes(kMarkBytes);
                    line = EncryptText(parsed->text());
                    out << Tampered {DataFile::Users, line};
                }
            }
            in.setLines(DataFile::Users, users);
            return out + appendLine(in, DataFile::Accounts, EncryptText(kSlipped));
        }) << 1 << QString();
        QTest::newRow("mark of another key") << Tamper([](Installation& in) {
            QList<QByteArray> users = in.lines(DataFile::Users);
            QList<Tampered> out;
            for (QByteArray& line : users) {
                if (std::optional<ProtectedUserLine> parsed = ProtectedUserLine::parse(DecryptText(line));
                    parsed && parsed->id == kBob) {
                    // Here the mark is computed properly, but under a random key instead of bob's
                    // vault key.
                    parsed->setMark(SecretBytes::random(kVaultKeyBytes),
                        {RandomBytes(kDigestBytes), RandomBytes(kDigestBytes)});
                    line = EncryptText(parsed->text());
                    out << Tampered {DataFile::Users, line};
                }
            }
            in.setLines(DataFile::Users, users);
            return out + appendLine(in, DataFile::Accounts, EncryptText(kSlipped));
        }) << 1 << QString();
    }

    void linesThatDoNotOpen()
    {
        QFETCH(Tamper, tamper);
        QFETCH(int, expectedUnopened);
        QFETCH(QString, lost);
        // Each row gets a fresh installation, so one tampering never carries over to the next row.
        Installation in;
        QStringList before;
        {
            std::unique_ptr<Session> bob = signedIn(in.dir.path(), kBob, kBobPassword);
            QVERIFY(bob);
            before = seen(*bob);
            QCOMPARE(unopened(*bob), 0);
        }
        const QList<Tampered> tampered = tamper(in);
        QVERIFY(!tampered.isEmpty());
        QVERIFY(!tampered.first().line.isEmpty());
        // Cy's lines are taken after tampering, so the check below proves that none of bob's later
        // rewrites touches them.
        const auto cyBefore = linesOf(readBytes(in.store.path(DataFile::Accounts)), kCy);

        // The slipped user line's password must not sign bob in.
        QVERIFY(!SignIn(in.store, kBob, QStringLiteral("SlipPw")).succeeded());
        std::unique_ptr<Session> bob = signedIn(in.dir.path(), kBob, kBobPassword);
        QVERIFY(bob && bob->vaultProtected());
        // The sign-in has to finish the vault even when the users file holds a forged or foreign
        // mark.
        QCOMPARE(bob->store().vault()->finished, true);
        QCOMPARE(unopened(*bob), expectedUnopened);
        QStringList expected = before;
        // For example, with lost set to BobBroker, the list entry and every report or health row
        // naming BobBroker are removed.
        if (!lost.isEmpty())
            expected.removeIf([&](const QString& s) { return s.contains(lost); });
        QCOMPARE(seen(*bob), expected);

        // Later rewrites of every file keep the lines as they are.
        AccountEntry e;
        // The edits below rewrite the accounts, categories and users files in turn.
        e.category = QStringLiteral("Office");
        e.name = QStringLiteral("Edited");
        e.effective = e.expiry = today();
        QVERIFY(ChangeAccount(*bob, QStringLiteral("Office"), QStringLiteral("BobWorkMail"), e).succeeded());
        QVERIFY(RenameCategory(*bob, QStringLiteral("Office"), QStringLiteral("Workplace")).succeeded());
        QVERIFY(DeleteCategory(*bob, QStringLiteral("Savings")).succeeded());
        QVERIFY(
            ChangePassword(bob->store(), kBob, kBobPassword, QStringLiteral("Next"), QStringLiteral("Next"))
                .succeeded());
        // The rewrites neither open nor drop any tampered line, so the count is unchanged.
        QCOMPARE(unopened(*bob), expectedUnopened);
        for (const Tampered& t : tampered) {
            // Contains compares whole lines, so each kept line must match byte for byte.
            if (t.file != DataFile::Users) // the user line itself is rewritten by the password change
                QVERIFY2(in.lines(t.file).contains(t.line), qPrintable(FileName(t.file)));
        }
        // No reader may show any text from the slipped lines after the rewrites.
        QVERIFY(!seen(*bob).join(u'\n').contains(QStringLiteral("Slipped")));
        QCOMPARE(linesOf(readBytes(in.store.path(DataFile::Accounts)), kCy), cyBefore);

        // A forged mark does not make Protect take the slipped line in either.
        QVERIFY(!ProtectVault(bob->store(), {kBob, QStringLiteral("Next"), {}, {}}, nullptr).succeeded());

        // Back to the standard form: lines that do not open stay as they are, sealed, and the message
        // counts them; a slipped-in standard line becomes the user's, and the message says so.
        const Outcome removed = RemoveProtection(bob->store(), kBob, QStringLiteral("Next"));
        // On failure, the outcome's message is printed with the check.
        QVERIFY2(removed.succeeded(), qPrintable(removed.message.text));
        int slipped = 0;
        for (const Tampered& t : tampered) {
            if (t.file == DataFile::Users)
                continue;
            // A tampered line whose outer text carries a sealed marker must stay in the file as it
            // is. Every other line is counted as a standard line taken in.
            if (DecryptText(t.line).contains(QStringLiteral("~tvr1:"))
                || DecryptText(t.line).contains(QStringLiteral("~tvr2:")))
                QVERIFY2(in.lines(t.file).contains(t.line), qPrintable(FileName(t.file)));
            else
                ++slipped;
        }
        const auto told = [&](int count, const char* one, const char* many) {
            // With a count of 0, the message must not contain the singular phrase without its
            // leading "1 ". For example, "record in the standard form" must be absent.
            return count == 0 ? !removed.message.text.contains(QString::fromLatin1(one).sliced(2))
                : count == 1  ? removed.message.text.contains(QString::fromLatin1(one))
                              : removed.message.text.contains(QString::fromLatin1(many).arg(count));
        };
        // In the "standard lines slipped in" row, slipped is 2, so the message must say "2 records
        // in the standard form".
        QVERIFY2(told(slipped, "1 record in the standard form", "%1 records in the standard form"),
            qPrintable(removed.message.text));
        // In the forged-mark rows, slipped is 1 and 1 - 1 = 0, so the message must not mention
        // records that could not be opened.
        QVERIFY2(told(expectedUnopened - slipped, "1 record that could not be opened",
                     "%1 records that could not be opened"),
            qPrintable(removed.message.text));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI. The moc include supplies the Q_OBJECT code for
// this class, which is declared in this .cpp file.
QTEST_GUILESS_MAIN(VaultLinesTest)
#include "tst_vaultlines.moc"
