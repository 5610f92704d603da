/*
 * Rates a password by collecting the character classes it contains in a bitset, then testing
 * length and class count from the strictest level down.
 */
#include "users/password_strength.h"

#include <QChar>
#include <QList>

#include <bitset>

namespace zavod {

namespace {

// classCount must stay last: its value is the number of classes and sizes the bitset.
enum CharacterClass { asciiLower, asciiUpper, otherLetter, decimalDigit, symbol, classCount };

CharacterClass classOf(uint c)
{
    if (c >= 'a' && c <= 'z') {
        return asciiLower;
    }
    if (c >= 'A' && c <= 'Z') {
        return asciiUpper;
    }
    if (QChar::isLetter(c)) {
        return otherLetter;
    }
    if (QChar::category(c) == QChar::Number_DecimalDigit) {
        return decimalDigit;
    }
    return symbol;
}

} // namespace

PasswordStrength passwordStrengthOf(const QString& password)
{
    const qsizetype length = password.size();
    if (length < 6) {
        return PasswordStrength::weak;
    }
    std::bitset<classCount> present;
    // Classes are taken per code point, so a surrogate pair adds two to the length but sets one
    // class.
    for (const uint c : password.toUcs4()) {
        present.set(classOf(c));
    }
    const std::size_t classes = present.count();
    // "abcdef12" has 8 units but two classes, so it falls through to fair; "Abcdef12" has three
    // and is good.
    if (length >= 12 && classes >= 3) {
        return PasswordStrength::strong;
    }
    if (length >= 8 && classes >= 3) {
        return PasswordStrength::good;
    }
    if (classes >= 2) {
        return PasswordStrength::fair;
    }
    return PasswordStrength::weak;
}

} // namespace zavod
