/*
 * Rates passwords from the zxcvbn entropy estimate and turns the bits into a 0-4 score and its
 * word; RatePassword chains the encoding, the estimate and the scoring.
 */
#include "common/PasswordStrength.h"

#include "cipher/Win1252.h"

#include <zxcvbn.h>

#include <array>

QString PasswordStrength::word() const
{
    return StrengthWord(score);
}

int StrengthScore(double bits)
{
    static constexpr std::array<double, kStrongestScore> kUpperBounds = {10.0, 20.0, 26.6, 33.2};
    for (int score = 0; score < kStrongestScore; ++score) {
        // The first bound the bits fall below gives the score: 25 bits passes 10 and 20, is under
        // 26.6, and scores 2; exactly 10 bits scores 1.
        if (bits < kUpperBounds[score])
            return score;
    }
    return kStrongestScore;
}

QString StrengthWord(int score)
{
    switch (score) {
    case 0:
        return QStringLiteral("Very weak");
    case 1:
        return QStringLiteral("Weak");
    case 2:
        return QStringLiteral("Fair");
    case 3:
        return QStringLiteral("Strong");
    case 4:
        return QStringLiteral("Very strong");
    default:
        return {};
    }
}

PasswordStrength RatePassword(QStringView password)
{
    // The estimator stops at the first NUL byte; no stored password holds one.
    const QByteArray bytes = Win1252::encode(password);
    PasswordStrength strength;
    strength.bits = ZxcvbnMatch(bytes.constData(), nullptr, nullptr);
    strength.score = StrengthScore(strength.bits);
    return strength;
}
