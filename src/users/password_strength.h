#pragma once

#include <QString>

namespace zavod {

enum class PasswordStrength { weak, fair, good, strong };

// How hard a typed password is to guess, from its length in UTF-16 code units and the classes
// of characters it mixes (ASCII lower case, ASCII upper case, other letters, decimal digits of
// any script, everything else): under 6 is weak; 12 or more with three classes strong; 8 or
// more with three classes good; 6 or more with two classes fair; anything else weak.
PasswordStrength passwordStrengthOf(const QString& password);

} // namespace zavod
