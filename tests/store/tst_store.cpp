/*
 * Qt Test suite for DataStore and the record helpers around it. Before every test, init gives the
 * test a fresh, empty temporary directory and a store rooted there, so no test sees another's
 * files. Each test writes enciphered lines straight into the data files with EncryptText. It then
 * drives ReadRecords, ReadRecordAt, AppendRecord(s), RewriteDataFile(s) or prepareRewrite, and
 * compares the raw bytes left on disk with what it expects. Rewrites are checked for three things:
 * the companion file must hold the content the file had just before, and failures and uncommitted
 * rewrites must leave every byte as it was.
 */
#include "cipher/RecordCipher.h"
#include "store/DataStore.h"
#include "store/DateText.h"
#include "store/Records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal; tests that must tell them apart use QFile::exists.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed QVERIFY records the failure and returns from this helper only; the calling test
    // goes on running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds file content in the form the store writes: each record enciphered and ended by CR LF, so
// {"a~", "b~"} gives EncryptText("a~") CR LF EncryptText("b~") CR LF.
QByteArray lines(const QStringList& records)
{
    QByteArray out;
    for (const QString& r : records)
        out += EncryptText(r) + "\r\n";
    return out;
}

// Collects the deciphered text of every record in file order; on a failed read it warns and
// returns what it has, so callers only compare the list.
QStringList readAll(const DataStore& store, DataFile file)
{
    QStringList texts;
    const StoreResult r = store.ReadRecords(file, [&](const Record& rec) { texts << rec.text; });
    if (!r.ok())
        qWarning() << r.error;
    return texts;
}

// Drops the records owned by "bob".
RewriteAction dropBob(const Record& rec)
{
    // Asking for one field gives nothing for text without a tilde. The comparison is
    // case-sensitive, so "Bob~Bank~" is kept.
    const auto fields = SplitFields(rec.text, 1);
    return !fields.isEmpty() && fields[0] == u"bob" ? RewriteAction::drop() : RewriteAction::keep();
}

} // namespace

class tst_Store : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void splitFields_data();
    void splitFields();
    void ownedFields_data();
    void ownedFields();
    void readsLineEndsAndSkipsNothing();
    void missingFileIsEmptyAndAppendCreatesIt();
    void appendOfSeveralFilesIsOneUnit();
    void rewriteKeepsOtherLinesByteForByte();
    void rewriteThatChangesNothing();
    void rewriteOfEmptyFile();
    void rewriteReplacesAllMatchesAndAppends();
    void failedRewriteChangesNothing();
    void uncommittedRewriteChangesNothing();
    void severalFilesArePutBack_data();
    void severalFilesArePutBack();
    void largeFileReadsAsLineByLine();
    void longLinesArePassedOver_data();
    void longLinesArePassedOver();
    void longLineCostIsLinear();
    void dateText_data();
    void dateText();
    void storableFields_data();
    void storableFields();

private:
    // Both are replaced in init; the store is built on this directory's path.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataStore> m_store;
};

// Runs before every test slot. Replacing m_dir destroys the previous QTemporaryDir, which removes
// that directory and its files.
void tst_Store::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<DataStore>(m_dir->path());
}

void tst_Store::splitFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("two of two") << "carol~pw~" << 2 << QStringList {"carol", "pw"};
    QTest::newRow("first only") << "carol~pw~" << 1 << QStringList {"carol"};
    // Asking for more fields than the record holds gives no fields at all, not the ones found.
    QTest::newRow("too few") << "carol~pw~" << 3 << QStringList {};
    QTest::newRow("empty fields") << "~~" << 2 << QStringList {"", ""};
    QTest::newRow("spaces kept") << " a ~ b ~" << 2 << QStringList {" a ", " b "};
    QTest::newRow("empty record") << "" << 1 << QStringList {};
    // A field counts only when a tilde ends it, so text without one yields nothing.
    QTest::newRow("no tilde") << "garbage" << 1 << QStringList {};
}

void tst_Store::splitFields()
{
    QFETCH(QString, record);
    QFETCH(int, count);
    QFETCH(QStringList, fields);
    QStringList actual;
    // The fields are views into record and are copied out before comparing.
    for (QStringView f : SplitFields(record, count))
        actual << f.toString();
    QCOMPARE(actual, fields);
}

void tst_Store::ownedFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("fields");
    // The count includes the owner field, so 2 means the owner plus one field. Any mismatch yields
    // no fields at all.
    QTest::newRow("own record") << "carol~Office~"
                                << "carol" << 2;
    QTest::newRow("letter case differs") << "Carol~Office~"
                                         << "carol" << 0;
    QTest::newRow("owner is a prefix") << "carolyn~Office~"
                                       << "carol" << 0;
    // The last field lacks its closing tilde, so the record is too short.
    QTest::newRow("too short") << "carol~Office"
                               << "carol" << 0;
    QTest::newRow("bare owner") << "carol"
                                << "carol" << 0;
    // An empty owner matches a record whose first field is empty.
    QTest::newRow("empty owner") << "~Office~"
                                 << "" << 2;
}

void tst_Store::ownedFields()
{
    QFETCH(QString, record);
    QFETCH(QString, owner);
    QFETCH(int, fields);
    QCOMPARE(OwnedFields(record, owner, 2).size(), fields);
}

void tst_Store::readsLineEndsAndSkipsNothing()
{
    // CR LF, a bare LF, a damaged line and a last line without its line end are all lines.
    const QByteArray bytes
        = EncryptText(u"a~1~") + "\r\n" + EncryptText(u"b~2~") + "\n" + "NOT HEX\r\n" + EncryptText(u"c~3~");
    writeBytes(m_store->path(DataFile::Users), bytes);
    QStringList raw;
    // r.line is the stored line without its line end, before deciphering.
    m_store->ReadRecords(DataFile::Users, [&](const Record& r) { raw << QString::fromLatin1(r.line); });
    QCOMPARE(raw.size(), 4);
    QCOMPARE(raw[2], "NOT HEX");
    // The damaged line still comes through as a record, with empty text, so later records keep
    // their places.
    QCOMPARE(readAll(*m_store, DataFile::Users), (QStringList {"a~1~", "b~2~", "", "c~3~"}));
}

void tst_Store::missingFileIsEmptyAndAppendCreatesIt()
{
    // Reading a file that does not exist succeeds with no records.
    QVERIFY(readAll(*m_store, DataFile::Accounts).isEmpty());
    QVERIFY(m_store->AppendRecord(DataFile::Accounts, " x ~y~").ok());
    QVERIFY(m_store->AppendRecord(DataFile::Accounts, "z~").ok());
    // The append created the file and ended each record with CR LF, exactly as lines() does.
    QCOMPARE(readBytes(m_store->path(DataFile::Accounts)), lines({" x ~y~", "z~"}));
    QCOMPARE(readAll(*m_store, DataFile::Accounts), (QStringList {" x ~y~", "z~"}));
}

void tst_Store::appendOfSeveralFilesIsOneUnit()
{
    const QByteArray before = lines({"old~pw~"});
    writeBytes(m_store->path(DataFile::Users), before);
    // A directory where the category file should be makes the second write fail.
    QVERIFY(QDir(m_dir->path()).mkdir(FileName(DataFile::Categories)));
    // The Users append comes first and the Categories one fails. The whole unit must then fail.
    const StoreResult r
        = m_store->AppendRecords({{DataFile::Users, {"new~pw~"}}, {DataFile::Categories, {"new~Office~"}}});
    QVERIFY(!r.ok());
    QVERIFY(r.error.contains(FileName(DataFile::Categories)));
    // Users is back to its old bytes, although its append came before the failing one.
    QCOMPARE(readBytes(m_store->path(DataFile::Users)), before);

    // A file the failed unit created is removed again.
    QVERIFY(!m_store->AppendRecords({{DataFile::Accounts, {"a~"}}, {DataFile::Categories, {"b~"}}}).ok());
    QVERIFY(!QFile::exists(m_store->path(DataFile::Accounts)));
}

void tst_Store::rewriteKeepsOtherLinesByteForByte()
{
    // Lower-case hex and a damaged line are kept exactly as they stand.
    const QByteArray alice1 = EncryptText(u"alice~Office~").toLower();
    const QByteArray damaged = "0123";
    const QByteArray before = alice1 + "\r\n" + EncryptText(u"bob~Office~") + "\r\n" + damaged + "\r\n"
        + EncryptText(u"Bob~Bank~") + "\r\n" + EncryptText(u"bob~Email~") + "\r\n";
    writeBytes(m_store->path(DataFile::Categories), before);
    const StoreResult r = m_store->RewriteDataFile(DataFile::Categories, dropBob);
    QVERIFY(r.ok());
    // Counts the two dropped "bob" lines; "Bob~Bank~" differs in letter case and stays.
    QCOMPARE(r.affected, 2);
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)),
        alice1 + "\r\n" + damaged + "\r\n" + EncryptText(u"Bob~Bank~") + "\r\n");
    // The companion receives the whole previous content, dropped lines included.
    QCOMPARE(readBytes(m_store->companionPath(DataFile::Categories)), before);
}

void tst_Store::rewriteThatChangesNothing()
{
    const QByteArray before = lines({"alice~Office~", "carol~Bank~"});
    writeBytes(m_store->path(DataFile::Categories), before);
    // A companion left over from earlier must not survive a rewrite.
    writeBytes(m_store->companionPath(DataFile::Categories), "stale");
    const StoreResult r = m_store->RewriteDataFile(DataFile::Categories, dropBob);
    QVERIFY(r.ok());
    QCOMPARE(r.affected, 0);
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), before);
    // Even when nothing changes, the companion is brought up to the current content and the file
    // keeps its bytes.
    QCOMPARE(readBytes(m_store->companionPath(DataFile::Categories)), before);
}

void tst_Store::rewriteOfEmptyFile()
{
    writeBytes(m_store->path(DataFile::Users), "");
    QVERIFY(m_store->RewriteDataFile(DataFile::Users, dropBob).ok());
    QCOMPARE(readBytes(m_store->path(DataFile::Users)), QByteArray());
    QVERIFY(QFile::exists(m_store->companionPath(DataFile::Users)));
    // An empty file still gets an empty companion.
    QCOMPARE(readBytes(m_store->companionPath(DataFile::Users)), QByteArray());
}

void tst_Store::rewriteReplacesAllMatchesAndAppends()
{
    writeBytes(m_store->path(DataFile::Users), lines({"bob~old~", "alice~pw~", "bob~old~"}));
    const QByteArray appended = EncryptText(u"dave~pw~");
    // The third argument holds lines that are already enciphered; they are added after the kept
    // and replaced lines.
    const StoreResult r = m_store->RewriteDataFile(DataFile::Users,
        [](const Record& rec) {
            return rec.text == u"bob~old~" ? RewriteAction::replace("bob~new~") : RewriteAction::keep();
        },
        {appended});
    QVERIFY(r.ok());
    // Counts the two replaced lines; the appended line is not counted.
    QCOMPARE(r.affected, 2);
    QCOMPARE(
        readBytes(m_store->path(DataFile::Users)), lines({"bob~new~", "alice~pw~", "bob~new~", "dave~pw~"}));
}

void tst_Store::failedRewriteChangesNothing()
{
    const QByteArray before = lines({"bob~Office~"});
    writeBytes(m_store->path(DataFile::Categories), before);
    // A directory at the companion's name makes the rewrite fail before the data file is touched.
    QVERIFY(QDir(m_dir->path()).mkdir(CompanionName(DataFile::Categories)));
    const StoreResult r = m_store->RewriteDataFile(DataFile::Categories, dropBob);
    QVERIFY(!r.ok());
    QVERIFY(r.error.contains(CompanionName(DataFile::Categories)));
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), before);
}

void tst_Store::uncommittedRewriteChangesNothing()
{
    const QByteArray before = lines({"bob~Office~"});
    writeBytes(m_store->path(DataFile::Categories), before);
    {
        // prepareRewrite works out the new content without placing it. Leaving this block destroys
        // pending without a commit.
        PendingRewrite pending = m_store->prepareRewrite(DataFile::Categories, dropBob);
        QVERIFY(pending.result().ok());
    }
    QCOMPARE(readBytes(m_store->path(DataFile::Categories)), before);
    // The file alone: an uncommitted rewrite puts neither its content nor the companion in place, and
    // leaves no temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {FileName(DataFile::Categories)});
}

void tst_Store::severalFilesArePutBack_data()
{
    QTest::addColumn<QStringList>("missing"); // files absent before the change
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("linked"); // a file that is a link to one elsewhere
    QTest::newRow("all present, last file fails") << QStringList() << FileName(DataFile::Users) << "";
    // The change would create the three companions, so putting things back means removing them
    // again.
    QTest::newRow("no companions yet") << QStringList {CompanionName(DataFile::Users),
        CompanionName(DataFile::Categories), CompanionName(DataFile::Accounts)}
                                       << FileName(DataFile::Users) << "";
    QTest::newRow("no account file yet")
        << QStringList {FileName(DataFile::Accounts), CompanionName(DataFile::Accounts)}
        << CompanionName(DataFile::Categories) << "";
    // The save replaces the link's target, so that is what must be put back.
    QTest::newRow("account file is a link")
        << QStringList() << FileName(DataFile::Users) << FileName(DataFile::Accounts);
}

// A rename that fails part-way: files replaced before it get their old bytes back, and files the change
// created are removed again, so the directory holds exactly what it held before.
void tst_Store::severalFilesArePutBack()
{
    QFETCH(QStringList, missing);
    QFETCH(QString, failing);
    QFETCH(QString, linked);
    QTemporaryDir elsewhere;
    if (!linked.isEmpty())
        QVERIFY(QFile::link(elsewhere.filePath(linked), m_dir->filePath(linked)));
    for (DataFile file : {DataFile::Users, DataFile::Categories, DataFile::Accounts}) {
        if (!missing.contains(FileName(file)))
            writeBytes(m_store->path(file), lines({"bob~" + FileName(file) + "~", "carol~x~"}));
        if (!missing.contains(CompanionName(file)))
            writeBytes(m_store->companionPath(file), lines({"older~"}));
    }
    QMap<QString, QByteArray> before;
    // Snapshot of every file name with its bytes; links to files are listed too, and their
    // targets' bytes are read.
    for (const QString& name : QDir(m_dir->path()).entryList(QDir::Files))
        before.insert(name, readBytes(m_dir->filePath(name)));

    QStringList asked;
    // The store calls this with the path of each file it is about to replace; returning false
    // makes that replacement fail. Matching on '/' plus the name compares the whole file name, not
    // just its ending.
    m_store->setReplaceCheck([&](const QString& path) {
        asked << QFileInfo(path).fileName();
        return !path.endsWith(u'/' + failing);
    });
    const StoreResult r = m_store->RewriteDataFiles(
        {{DataFile::Users, dropBob}, {DataFile::Categories, dropBob}, {DataFile::Accounts, dropBob}});
    QVERIFY(!r.ok());
    // A failed change reports no files as changed.
    QVERIFY(r.changedFiles.isEmpty());
    QVERIFY2(r.error.contains(failing) && r.error.contains(u"Nothing was changed"), qPrintable(r.error));
    // Shows the failure came from this check for the chosen file.
    QVERIFY(asked.contains(failing));

    QMap<QString, QByteArray> after;
    for (const QString& name : QDir(m_dir->path()).entryList(QDir::Files))
        after.insert(name, readBytes(m_dir->filePath(name)));
    QCOMPARE(after.keys(), before.keys());
    // Same names and same bytes: replaced files got their old content back and created files are
    // gone.
    QVERIFY(after == before);
    if (!linked.isEmpty()) {
        QVERIFY(QFileInfo(m_dir->filePath(linked)).isSymLink());
        // The link is still a link, and its target directory holds the target alone.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList {linked});
    }
}

void tst_Store::largeFileReadsAsLineByLine()
{
    // Files are read and deciphered in runs of many lines: every line, wherever a run ends, must read
    // as DecryptText reads it alone, and a rewrite that keeps everything must keep every line.
    QByteArray bytes;
    QList<QByteArray> expectedLines;
    const auto add = [&](const QByteArray& line, const char* end) {
        bytes += line + end;
        expectedLines.append(line);
    };
    // Keeps adding lines until the file reaches 3 × 2^19 = 1,572,864 bytes, so it spans many read
    // runs.
    for (int i = 0; bytes.size() < 3 * (1 << 19); ++i) {
        // The owner cycles through seven names; the euro sign puts a non-ASCII character into each
        // record.
        const QByteArray good = EncryptText(QStringLiteral("user%1~Office~\u20ac%2~").arg(i % 7).arg(i));
        // Out of every nine lines, four are damaged or odd in form and the other five are plain.
        switch (i % 9) {
        case 0:
            add(good.toLower(), "\n");
            break;
        case 1:
            add(good.chopped(1), "\r\n"); // odd length
            break;
        case 2:
            add(good.left(32) + "G" + good.mid(33), "\r\n"); // not hex
            break;
        case 3:
            add(good + "00", "\r\n"); // not whole blocks
            break;
        default:
            add(good, "\r\n");
        }
        if (i == 5000)
            add(QByteArray(1 << 20, 'A'), "\r\n"); // a line longer than a run, whole blocks of hex
    }
    add(EncryptText(u"last~line~"), ""); // no line end
    writeBytes(m_store->path(DataFile::Accounts), bytes);

    qsizetype index = 0;
    bool same = true;
    const StoreResult read = m_store->ReadRecords(DataFile::Accounts, [&](const Record& r) {
        // More records than lines written counts as a mismatch.
        if (index >= expectedLines.size()) {
            same = false;
            return;
        }
        const QByteArray& line = expectedLines[index++];
        // A line longer than any record is no record: seen by its start, with no text.
        if (line.size() > kMaxLineChars) {
            // A record too long to be one has empty text, and its line is a prefix of the stored
            // line. Either it is the whole line or its length gives the full size.
            same = same && r.text.isEmpty() && line.startsWith(r.line)
                && (r.line == line || r.length == line.size());
            return;
        }
        same = same && r.line == line && r.text == DecryptText(line);
    });
    QVERIFY(read.ok());
    QVERIFY(same);
    QCOMPARE(index, expectedLines.size());

    const auto keepAll = [](const Record&) { return RewriteAction::keep(); };
    QVERIFY(m_store->RewriteDataFile(DataFile::Accounts, keepAll).ok());
    // Kept lines come back byte for byte, each ended by CR LF.
    QVERIFY(readBytes(m_store->path(DataFile::Accounts)) == expectedLines.join("\r\n") + "\r\n");
    // The companion keeps the original bytes, including the bare LF ends and the last line with no
    // end.
    QVERIFY(readBytes(m_store->companionPath(DataFile::Accounts)) == bytes);
}

void tst_Store::longLinesArePassedOver_data()
{
    QTest::addColumn<QByteArray>("stored"); // the line as the file holds it, with its line end if any
    QTest::addColumn<QByteArray>("line"); // the line as readers take it
    QTest::addColumn<QString>("text");

    const QString longest = JoinFields({"bob", "Office", "Mail", QString(kMaxRecordChars - 17, u'n')});
    QCOMPARE(longest.size(), kMaxRecordChars);
    const QByteArray longestLine = EncryptText(longest);
    // The longest record enciphers to the longest line a reader accepts as a record.
    QCOMPARE(longestLine.size(), kMaxLineChars);
    // One block more deciphers to the record and then some: as text, a record with a longer last field.
    const QByteArray oneBlockMore = longestLine + EncryptText(u"x").left(2 * kBlockBytes);
    // 40,000 characters in the last field puts the record past kMaxRecordChars.
    const QByteArray beyond = EncryptText(JoinFields({"bob", "Office", "Mail", QString(40000, u'n')}));
    // 3 MiB + 7 bytes of 'x'. Every 4099th byte is set to a tilde, CR, NUL or 'A' in turn; none is
    // an LF, so it stays one line.
    QByteArray junk(3 * (1 << 20) + 7, 'x');
    const char marks[] = {'~', '\r', '\0', 'A'};
    for (qsizetype i = 0; i < junk.size(); i += 4099)
        junk[i] = marks[(i / 4099) % 4];
    // 8 MiB + 5 bytes, an odd length, so it is no whole number of hex blocks.
    const QByteArray big(8 * (1 << 20) + 5, 'A');

    QTest::newRow("the longest record") << longestLine + "\r\n" << longestLine << longest;
    QTest::newRow("one block more") << oneBlockMore + "\r\n" << oneBlockMore << QString();
    QTest::newRow("a record beyond the limit") << beyond + "\n" << beyond << QString();
    QTest::newRow("3 MiB of junk with CRs") << junk + "\r\n" << junk << QString();
    QTest::newRow("8 MiB, CR LF") << big + "\r\n" << big << QString();
    // Only one CR belongs to the line end; the other stays in the line.
    QTest::newRow("8 MiB, bare LF after a CR") << big + "\r\r\n" << big + "\r" << QString();
    QTest::newRow("8 MiB without a line end") << big << big << QString();
    // A CR at the very end of the file is taken off as part of the line end.
    QTest::newRow("8 MiB, a CR and no line end") << big + "\r" << big << QString();
}

// A line longer than any record's is passed over in one pass: the lines around it read as they are, it
// reads as no record, and a rewrite copies it byte for byte without holding it.
void tst_Store::longLinesArePassedOver()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    // A stored line without an LF can only come last, after the "after" lines.
    const bool last = !stored.endsWith('\n');
    const QStringList before {"alice~Office~", "bob~Bank~"};
    const QStringList after {"bob~Bank~", "carol~Mail~"};
    const QByteArray bytes = lines(before) + (last ? lines(after) + stored : stored + lines(after));
    writeBytes(m_store->path(DataFile::Categories), bytes);
    // For example, when the long line sits in the middle, its offset is the byte length of the two
    // "before" lines.
    const qint64 offset = last ? bytes.size() - stored.size() : lines(before).size();

    QStringList texts;
    const StoreResult read = m_store->ReadRecords(DataFile::Categories, [&](const Record& r) {
        texts << r.text;
        // Only the record at the long line's offset is checked in detail.
        if (r.offset != offset)
            return;
        QVERIFY(line.startsWith(r.line));
        QVERIFY(r.line == line || r.length == line.size());
    });
    QVERIFY(read.ok());
    QCOMPARE(texts, last ? before + after + QStringList {text} : before + QStringList {text} + after);
    QString atOffset = QStringLiteral("not visited");
    QVERIFY(m_store->ReadRecordAt(DataFile::Categories, offset, [&](const Record& r) { atOffset = r.text; })
                .ok());
    QCOMPARE(atOffset, text);

    // Every bob line changed, the long line kept as it was.
    const StoreResult rewritten = m_store->RewriteDataFile(DataFile::Categories, [](const Record& r) {
        return r.text == u"bob~Bank~" ? RewriteAction::replace("bob~Savings~") : RewriteAction::keep();
    });
    QVERIFY2(rewritten.ok(), qPrintable(rewritten.error));
    // One bob~Bank~ line sits before the long line and one after; both are counted.
    QCOMPARE(rewritten.affected, 2);
    const QStringList changedBefore {"alice~Office~", "bob~Savings~"};
    const QStringList changedAfter {"bob~Savings~", "carol~Mail~"};
    // A kept line is always written back with CR LF, whatever ended it before; in the "\r\r\n" row
    // the kept line still carries its own CR.
    const QByteArray kept = line + "\r\n";
    QVERIFY(readBytes(m_store->path(DataFile::Categories))
        == (last ? lines(changedBefore) + lines(changedAfter) + kept
                 : lines(changedBefore) + kept + lines(changedAfter)));
    QVERIFY(readBytes(m_store->companionPath(DataFile::Categories)) == bytes);
}

// Passing over a line takes time in proportion to its length: four times the line, not sixteen times
// the time (loose, for loaded machines and sanitizers).
void tst_Store::longLineCostIsLinear()
{
    // Writes two records and then the given number of MiB of 'A' with no line end, which reads as
    // a third record. It keeps the best of three read times and returns -1 if the record count is
    // not three.
    const auto fastest = [&](qsizetype mebibytes) {
        writeBytes(m_store->path(DataFile::Users),
            lines({"alice~pw~", "bob~pw~"}) + QByteArray(mebibytes << 20, 'A'));
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            int seen = 0;
            m_store->ReadRecords(DataFile::Users, [&](const Record&) { ++seen; });
            best = std::min(best, timer.elapsed());
            if (seen != 3)
                return qint64(-1);
        }
        return best;
    };
    const qint64 small = fastest(16);
    const qint64 large = fastest(64);
    QVERIFY(small >= 0 && large >= 0);
    // 64 MiB is four times 16 MiB. Linear cost gives about four times the time, and 8× plus 50 ms
    // leaves room for noise; quadratic cost, about 16×, fails.
    QVERIFY2(large < 8 * small + 50,
        qPrintable(QStringLiteral("16 MiB: %1 ms, 64 MiB: %2 ms").arg(small).arg(large)));
    // An absolute cap of 5 s on the larger file.
    QVERIFY2(large < 5000, qPrintable(QStringLiteral("64 MiB: %1 ms").arg(large)));
}

void tst_Store::dateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // The form is month/day/four-digit year: "12/5/2026" is 5 December 2026.
    QTest::newRow("no leading zeros") << "12/5/2026" << QDate(2026, 12, 5);
    QTest::newRow("single digits") << "1/2/2027" << QDate(2027, 1, 2);
    QTest::newRow("leading zeros read") << "01/02/2027" << QDate(2027, 1, 2);
    // A two-digit year is not read as any year.
    QTest::newRow("two-digit year") << "1/2/27" << QDate();
    QTest::newRow("no such day") << "2/30/2026" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("garbage") << "12/5/2026x" << QDate();
    QTest::newRow("ISO form") << "2026-12-05" << QDate();
}

void tst_Store::dateText()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(TextToDate(text), date);
    // Rows that read back a date are also written back, except the one with a leading zero, since
    // DateToText's form is compared against the text without zeros.
    if (date.isValid() && !text.startsWith(u'0'))
        QCOMPARE(DateToText(date), text);
}

void tst_Store::storableFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("problem");
    QTest::newRow("plain, spaces, accents, euro") << QString(" caf\u00E9 \u20AC ") << int(FieldProblem::None);
    QTest::newRow("control characters") << QString("a\tb\nc") << int(FieldProblem::None);
    // A tilde would split the field, so it is refused.
    QTest::newRow("tilde") << "a~b" << int(FieldProblem::Tilde);
    QTest::newRow("CJK") << QString("\u4E2D") << int(FieldProblem::Unencodable);
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << int(FieldProblem::Unencodable);
    // A code point inside the single-byte range can still be unencodable.
    QTest::newRow("undefined byte U+0081") << QString(QChar(0x81)) << int(FieldProblem::Unencodable);
}

void tst_Store::storableFields()
{
    QFETCH(QString, text);
    QFETCH(int, problem);
    QCOMPARE(int(CheckStorableField(text).problem), problem);
    // The bounds do not depend on the row: exactly kMaxRecordChars characters fit and one more
    // does not.
    QVERIFY(RecordFits(QString(kMaxRecordChars, u'a')));
    QVERIFY(!RecordFits(QString(kMaxRecordChars + 1, u'a')));
}

// No QApplication is created; these tests need none.
QTEST_APPLESS_MAIN(tst_Store)
#include "tst_store.moc"
