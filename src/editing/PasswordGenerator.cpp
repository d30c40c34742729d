#include "editing/PasswordGenerator.h"

#include <QRandomGenerator>

namespace {

constexpr quint32 kAlphabetSize = quint32(kPasswordLastChar - kPasswordFirstChar + 1);

bool holdsEveryClass(const QString& password)
{
    bool lower = false, upper = false, digit = false, symbol = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            lower = true;
        else if (u >= 'A' && u <= 'Z')
            upper = true;
        else if (u >= '0' && u <= '9')
            digit = true;
        else
            symbol = true;
    }
    return lower && upper && digit && symbol;
}

} // namespace

quint32 UniformBelow(quint32 bound, const std::function<quint32()>& next)
{
    if (bound <= 1)
        return 0;
    // 2^32 mod bound: the lowest draws, kept out so that every remainder has as many draws behind it.
    const quint32 threshold = (0u - bound) % bound;
    for (;;) {
        const quint32 draw = next();
        if (draw >= threshold)
            return draw % bound;
    }
}

QString GeneratePassword(int length)
{
    return GeneratePassword(length, *QRandomGenerator::system());
}

QString GeneratePassword(int length, QRandomGenerator& source)
{
    length = qMax(length, kPasswordMinimumLength);
    const auto next = [&source] { return source.generate(); };
    QString password(length, Qt::Uninitialized);
    // Whole passwords are drawn until one holds every class, rather than planting the missing classes:
    // planting would make some positions or characters likelier than others.
    do {
        for (QChar& c : password)
            c = QChar(char16_t(kPasswordFirstChar + UniformBelow(kAlphabetSize, next)));
    } while (!holdsEveryClass(password));
    return password;
}
