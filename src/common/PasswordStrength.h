#pragma once

#include <QString>
#include <QStringView>

// How hard a password is to guess, from the entropy estimate of zxcvbn: one rule for the strength meter
// of the forms and for the Password Health report.
struct PasswordStrength
{
    double bits = 0; // zxcvbn's entropy estimate
    int score = 0; // 0 (very weak) to 4 (very strong)
    QString word() const;
};

inline constexpr int kStrongestScore = 4;
// A password scored below this is named a problem by the Password Health report.
inline constexpr int kWeakBelowScore = 3;

// 0 under 10 bits, 1 under 20, 2 under 26.6, 3 under 33.2, 4 from there on.
int StrengthScore(double bits);
// "Very weak", "Weak", "Fair", "Strong", "Very strong"; empty for a score out of range.
QString StrengthWord(int score);

// Rates a password as its record stores it: zxcvbn reads single-byte text, so the password is given to
// it in Windows-1252. Safe to call from several threads at once: the estimator keeps its dictionaries
// in read-only data and holds no other state.
PasswordStrength RatePassword(QStringView password);
