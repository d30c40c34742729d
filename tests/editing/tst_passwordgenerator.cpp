/*
 * Checks the password generator in three ways. The first covers each password's length, character
 * range and mix of classes. The second covers the spread of characters and classes over 20,000
 * passwords, drawn once in initTestCase and shared by both statistical checks. The third feeds
 * UniformBelow scripted draws, so that its rejection of biased values can be traced exactly. The
 * statistical checks allow wide margins, so only a real skew makes them fail.
 */
#include "editing/PasswordGenerator.h"

#include <QList>
#include <QRandomGenerator>
#include <QTest>

#include <array>

namespace {

enum class CharClass { Lower, Upper, Digit, Symbol };

// Sorts by ASCII ranges only, and anything that is not a letter or digit counts as Symbol. A
// character outside the allowed range would land there too, which is why characterRules checks the
// range on its own.
CharClass classOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return CharClass::Lower;
    if (u >= 'A' && u <= 'Z')
        return CharClass::Upper;
    if (u >= '0' && u <= '9')
        return CharClass::Digit;
    return CharClass::Symbol;
}

// Must agree with the characters admitted in characterRules: 0x21 to 0x7e is 94 codes, and
// dropping '~' leaves 93.
constexpr int kAlphabet = kPasswordLastChar - kPasswordFirstChar + 1; // 93 characters

} // namespace

// Lets CharClass be the type of a data column in positionsCarryNoClassBias_data.
Q_DECLARE_METATYPE(CharClass)

class tst_PasswordGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void characterRules_data();
    void characterRules();
    void everyCharacterEquallyOften();
    void positionsCarryNoClassBias_data();
    void positionsCarryNoClassBias();
    void uniformBelowRejectsBiasedDraws_data();
    void uniformBelowRejectsBiasedDraws();

private:
    // Many passwords of the default length from the system's source, drawn once for the statistics.
    QStringList m_draws;
};

void tst_PasswordGenerator::initTestCase()
{
    // Stops the run at once if the alphabet size changes, since the symbol share of 31 and every
    // expected count below rest on 93.
    QCOMPARE(kAlphabet, 93);
    m_draws.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        m_draws.append(GeneratePassword());
}

void tst_PasswordGenerator::characterRules_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("length");
    // The default row goes through the overload with no argument, so this row also checks that the
    // default length is 20.
    QTest::newRow("default") << kPasswordDefaultLength << 20;
    QTest::newRow("shortest that holds every class") << 4 << 4;
    QTest::newRow("long") << 64 << 64;
    // An asked length below 4 is raised to 4, the least that can hold one character of each class;
    // zero and negative requests get the same treatment.
    QTest::newRow("too short is raised") << 3 << 4;
    QTest::newRow("zero is raised") << 0 << 4;
    QTest::newRow("negative is raised") << -5 << 4;
}

void tst_PasswordGenerator::characterRules()
{
    QFETCH(int, asked);
    QFETCH(int, length);
    // Each password is random, so every row repeats 3,000 times and the rules must hold for each
    // password.
    for (int i = 0; i < 3000; ++i) {
        const QString password
            = asked == kPasswordDefaultLength ? GeneratePassword() : GeneratePassword(asked);
        QCOMPARE(password.size(), length);
        std::array<int, 4> perClass {};
        for (const QChar c : password) {
            // Together with the next check this admits exactly the 93 characters of kAlphabet; the
            // offending password is printed on failure.
            QVERIFY2(c.unicode() >= 0x21 && c.unicode() <= 0x7e, qPrintable(password));
            QVERIFY2(c != u'~' && c != u' ', qPrintable(password));
            ++perClass[int(classOf(c))];
        }
        // Each of the four classes must appear at least once, even at length 4, where that leaves
        // exactly one of each.
        for (int count : perClass)
            QVERIFY2(count > 0, qPrintable(password));
    }
}

void tst_PasswordGenerator::everyCharacterEquallyOften()
{
    std::array<int, 128> counts {};
    qsizetype total = 0;
    for (const QString& password : std::as_const(m_draws)) {
        for (const QChar c : password)
            ++counts[c.unicode() & 0x7f];
        total += password.size();
    }
    // 20,000 passwords of 20 characters give 400,000 characters, or about 4,301 for each of the
    // 93.
    const double expected = double(total) / kAlphabet;
    for (int c = 0; c < 128; ++c) {
        // A character outside the alphabet must never appear; one inside must come within a
        // quarter of the expected count.
        const bool allowed = c >= kPasswordFirstChar && c <= kPasswordLastChar;
        if (!allowed) {
            QVERIFY2(counts[c] == 0, qPrintable(QStringLiteral("character %1 appeared").arg(c)));
            continue;
        }
        // About 4,300 of each; a standard deviation is about 65, and the class rule moves the mean a few
        // per cent, so a quarter either way only catches a real skew.
        QVERIFY2(counts[c] > expected * 0.75 && counts[c] < expected * 1.25,
            qPrintable(QStringLiteral("'%1' appeared %2 times, about %3 expected")
                           .arg(QChar(c))
                           .arg(counts[c])
                           .arg(expected)));
    }
}

void tst_PasswordGenerator::positionsCarryNoClassBias_data()
{
    QTest::addColumn<CharClass>("charClass");
    QTest::addColumn<double>("share"); // of the alphabet
    // Shares of the 93 are 26, 26, 10 and the remaining 31 symbols; digits, for example, expect
    // about 0.108 of each position.
    QTest::newRow("lower-case letters") << CharClass::Lower << 26.0 / kAlphabet;
    QTest::newRow("upper-case letters") << CharClass::Upper << 26.0 / kAlphabet;
    QTest::newRow("digits") << CharClass::Digit << 10.0 / kAlphabet;
    QTest::newRow("symbols") << CharClass::Symbol << 31.0 / kAlphabet;
}

void tst_PasswordGenerator::positionsCarryNoClassBias()
{
    QFETCH(CharClass, charClass);
    QFETCH(double, share);
    // A generator that planted the missing classes at fixed places would show up here as a position
    // holding one class far more often than the others.
    for (int position = 0; position < kPasswordDefaultLength; ++position) {
        int hits = 0;
        for (const QString& password : std::as_const(m_draws))
            hits += classOf(password[position]) == charClass;
        const double seen = double(hits) / m_draws.size();
        QVERIFY2(seen > share * 0.7 && seen < share * 1.3,
            qPrintable(
                QStringLiteral("position %1: %2 instead of about %3").arg(position).arg(seen).arg(share)));
    }
}

void tst_PasswordGenerator::uniformBelowRejectsBiasedDraws_data()
{
    // Each row scripts the draws, the expected result and how many draws must be taken. A draw
    // below 2^32 mod bound is rejected and the next one taken, and a kept draw gives draw mod
    // bound.
    QTest::addColumn<quint32>("bound");
    QTest::addColumn<QList<quint32>>("draws");
    QTest::addColumn<quint32>("result");
    QTest::addColumn<int>("used");
    // 2^32 = 46,182,444 * 93 + 4: the draws 0 to 3 would make the remainders 0 to 3 likelier.
    QTest::newRow("93: lowest draw rejected") << 93u << QList<quint32> {0, 98} << 5u << 2;
    QTest::newRow("93: last biased draw rejected") << 93u << QList<quint32> {3, 4} << 4u << 2;
    QTest::newRow("93: first fair draw kept") << 93u << QList<quint32> {4} << 4u << 1;
    // 0xffffffff is 46,182,444 * 93 + 3, so it maps to 3.
    QTest::newRow("93: highest draw kept") << 93u << QList<quint32> {0xffffffffu} << 3u << 1;
    // 2^32 = 1 * (2^31 + 1) + (2^31 - 1): almost half the draws must go.
    QTest::newRow("2^31+1: low half rejected")
        << 0x80000001u << QList<quint32> {0x7ffffffeu, 0x7fffffffu} << 0x7fffffffu << 2;
    // 0xffffffff - 0x80000001 = 0x7ffffffe, the remainder of the top draw.
    QTest::newRow("2^31+1: top draw wraps")
        << 0x80000001u << QList<quint32> {0xffffffffu} << 0x7ffffffeu << 1;
    // 2^32 mod 64 is 0, so the first draw, 0, is kept and the 65 is never read.
    QTest::newRow("power of two rejects nothing") << 64u << QList<quint32> {0, 65} << 0u << 1;
    // With only one possible value the result is 0 and no draw is taken.
    QTest::newRow("one needs no draw") << 1u << QList<quint32> {} << 0u << 0;
}

void tst_PasswordGenerator::uniformBelowRejectsBiasedDraws()
{
    QFETCH(quint32, bound);
    QFETCH(QList<quint32>, draws);
    QFETCH(quint32, result);
    QFETCH(int, used);
    int next = 0;
    // Past the end of the script the lambda returns 0 but still counts the call, so taking too
    // many draws shows up in next.
    const quint32 got = UniformBelow(bound, [&] { return draws.value(next++, 0); });
    QCOMPARE(got, result);
    QCOMPARE(next, used);
}

// No application object is created, since none of these checks needs one.
QTEST_APPLESS_MAIN(tst_PasswordGenerator)
#include "tst_passwordgenerator.moc"
