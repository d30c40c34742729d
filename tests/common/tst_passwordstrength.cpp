/*
 * Checks password strength rating. StrengthScore turns estimated bits into a score from 0 to 4 and
 * StrengthWord names it. RatePassword is tested on sample passwords, on generated ones, on two
 * threads at once and against a time budget. StrengthMeter must follow every keystroke in a
 * connected line edit. Expected words are compared rather than exact bits, except in the
 * two-thread test, which compares bits exactly.
 */
#include "common/PasswordStrength.h"
#include "common/StrengthMeter.h"
#include "editing/PasswordGenerator.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <thread>
#include <vector>

class tst_PasswordStrength : public QObject
{
    Q_OBJECT
private slots:
    void scoreFromBits_data();
    void scoreFromBits();
    void knownPasswords_data();
    void knownPasswords();
    void generatedPasswordsAreVeryStrong();
    void sameScoresOnTwoThreads();
    void longPasswordKeepsUpWithTyping_data();
    void longPasswordKeepsUpWithTyping();
    void meterFollowsEveryKeystroke();
};

void tst_PasswordStrength::scoreFromBits_data()
{
    QTest::addColumn<double>("bits");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("word");
    // Each band starts at its lower edge: 26.59 bits is Fair, 26.6 is Strong, and 33.2 or more is
    // Very strong.
    QTest::newRow("nothing") << 0.0 << 0 << "Very weak";
    QTest::newRow("just under 10") << 9.99 << 0 << "Very weak";
    QTest::newRow("10") << 10.0 << 1 << "Weak";
    QTest::newRow("just under 20") << 19.99 << 1 << "Weak";
    QTest::newRow("20") << 20.0 << 2 << "Fair";
    QTest::newRow("just under 26.6") << 26.59 << 2 << "Fair";
    QTest::newRow("26.6") << 26.6 << 3 << "Strong";
    QTest::newRow("just under 33.2") << 33.19 << 3 << "Strong";
    QTest::newRow("33.2") << 33.2 << 4 << "Very strong";
    QTest::newRow("far above") << 400.0 << 4 << "Very strong";
}

void tst_PasswordStrength::scoreFromBits()
{
    QFETCH(double, bits);
    QFETCH(int, score);
    QFETCH(QString, word);
    QCOMPARE(StrengthScore(bits), score);
    QCOMPARE(StrengthWord(score), word);
}

// Passwords whose estimate lies well inside one band, so the table does not hang on a tenth of a bit.
void tst_PasswordStrength::knownPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("word");
    QTest::newRow("empty") << ""
                           << "Very weak";
    QTest::newRow("common word") << "password"
                                 << "Very weak";
    QTest::newRow("common word in leet") << "P@ssw0rd"
                                         << "Very weak";
    QTest::newRow("keyboard row") << "qwertyuiop"
                                  << "Weak";
    QTest::newRow("season and year") << "Summer2024"
                                     << "Weak";
    QTest::newRow("word, symbol, word") << "blue$Tiger"
                                        << "Fair";
    QTest::newRow("short random") << "Xq7!pz"
                                  << "Strong";
    QTest::newRow("passphrase") << "correct horse battery staple"
                                << "Very strong";
    QTest::newRow("Windows-1252 letters") << QStringLiteral("Gr\u00fc\u00dfe-\u20ac-k9#Lm2") << "Very strong";
}

void tst_PasswordStrength::knownPasswords()
{
    QFETCH(QString, password);
    QFETCH(QString, word);
    QCOMPARE(RatePassword(password).word(), word);
}

void tst_PasswordStrength::generatedPasswordsAreVeryStrong()
{
    for (int i = 0; i < 200; ++i) {
        const QString password = GeneratePassword();
        // Two hundred passwords at the generator's default length must each reach the top score.
        QVERIFY2(RatePassword(password).score == kStrongestScore, qPrintable(password));
    }
}

// The report rates passwords on every core at once; the estimator must give each thread what it gives
// one thread alone.
void tst_PasswordStrength::sameScoresOnTwoThreads()
{
    QStringList passwords;
    for (int i = 0; i < 400; ++i)
        passwords.append(i % 3 == 0 ? QStringLiteral("summer%1").arg(i) : GeneratePassword(6 + i % 30));
    std::vector<double> alone;
    for (const QString& p : passwords)
        alone.push_back(RatePassword(p).bits);

    std::vector<double> first(passwords.size()), second(passwords.size());
    // The two threads walk the list in opposite orders, so the same password is rated at different
    // moments on each. The results must equal the single-threaded ones exactly, bit for bit, since
    // they are compared with ==.
    std::thread a([&] {
        for (qsizetype i = 0; i < passwords.size(); ++i)
            first[i] = RatePassword(passwords[i]).bits;
    });
    std::thread b([&] {
        for (qsizetype i = passwords.size() - 1; i >= 0; --i)
            second[i] = RatePassword(passwords[i]).bits;
    });
    a.join();
    b.join();
    QVERIFY(first == alone);
    QVERIFY(second == alone);
}

void tst_PasswordStrength::longPasswordKeepsUpWithTyping_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("random") << GeneratePassword(64);
    // Repeats are the estimator's slowest case.
    QTest::newRow("one letter") << QString(64, QLatin1Char('a'));
    QTest::newRow("digits") << QStringLiteral("1234567890").repeated(7).left(64);
}

void tst_PasswordStrength::longPasswordKeepsUpWithTyping()
{
    QFETCH(QString, password);
    qint64 best = std::numeric_limits<qint64>::max();
    // The best of five runs keeps one slow scheduling from failing the test.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        RatePassword(password);
        best = qMin(best, timer.nsecsElapsed());
    }
#ifdef __SANITIZE_ADDRESS__
    // The instrumented build runs everything several times slower; the bound is the program's.
    constexpr qint64 budget = 20'000'000;
#else
    // 5 ms in the normal build.
    constexpr qint64 budget = 5'000'000;
#endif
    QVERIFY2(best < budget, qPrintable(QStringLiteral("%1 ms").arg(best / 1e6)));
}

void tst_PasswordStrength::meterFollowsEveryKeystroke()
{
    QWidget form;
    auto* box = new QLineEdit(&form);
    auto* meter = new StrengthMeter(&form);
    connect(box, &QLineEdit::textChanged, meter, &StrengthMeter::setPassword);
    auto* word = meter->findChild<QLabel*>(QStringLiteral("StrengthWord"));
    auto* bar = meter->findChild<QProgressBar*>(QStringLiteral("StrengthBar"));
    QVERIFY(word && bar);
    QCOMPARE(meter->accessibleName(), QStringLiteral("Password strength"));
    QCOMPARE(bar->accessibleName(), QStringLiteral("Password strength"));

    // Each prefix as it is typed, then taken back one key at a time.
    const QString typed = QStringLiteral("Xq7!pz");
    QList<int> scores;
    for (const QChar c : typed) {
        // toLatin1 is enough because every typed character is ASCII.
        QTest::keyClick(box, c.toLatin1());
        QCOMPARE(word->text(), RatePassword(box->text()).word());
        // The bar shows the score plus one, so a score of 0 still fills one step and an empty box,
        // score -1, shows 0.
        QCOMPARE(bar->value(), meter->score() + 1);
        scores.append(meter->score());
    }
    QCOMPARE(word->text(), QStringLiteral("Strong"));
    QVERIFY(scores.first() < scores.last());
    while (!box->text().isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
        // With the box empty the word is blank, not "Very weak".
        QCOMPARE(word->text(), box->text().isEmpty() ? QString() : RatePassword(box->text()).word());
    }
    QCOMPARE(meter->score(), -1);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(tst_PasswordStrength)
#include "tst_passwordstrength.moc"
