#pragma once

#include <QString>

#include <functional>

class QRandomGenerator;

// The characters a generated password is made of: printable ASCII without space and without "~",
// which ends a field in the data files.
inline constexpr char kPasswordFirstChar = '!';
inline constexpr char kPasswordLastChar = '}';
inline constexpr int kPasswordMinimumLength = 4; // room for one character of each class
inline constexpr int kPasswordDefaultLength = 20;

// A new random password of length characters (at least kPasswordMinimumLength) holding at least one
// lower-case letter, one upper-case letter, one digit and one symbol. Every such password is equally
// likely. The randomness comes from the system's cryptographic source; tests may hand in another.
// The account form's Generate button puts GeneratePassword() into PasswordText.
QString GeneratePassword(int length = kPasswordDefaultLength);
QString GeneratePassword(int length, QRandomGenerator& source);

// A uniform number in [0, bound) from a source of uniform 32-bit numbers, without modulo bias: draws
// that would favour the low numbers are thrown away and drawn again.
quint32 UniformBelow(quint32 bound, const std::function<quint32()>& next);
