#include "support/table_cases.h"
#include "users/password_strength.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zavod {

std::ostream& operator<<(std::ostream& out, PasswordStrength strength)
{
    const char* names[] = {"weak", "fair", "good", "strong"};
    return out << names[static_cast<int>(strength)];
}

namespace {

using namespace Qt::StringLiterals;
using S = PasswordStrength;

TEST(PasswordStrength, LengthAndMixOfClasses)
{
    const std::pair<QString, S> cases[] = {
        {u""_s, S::weak}, {u"Ab1!x"_s, S::weak}, // five characters, whatever they hold
        {u"abcdef"_s, S::weak}, // one class
        {u"abcdefghijklmnop"_s, S::weak}, // one class at any length
        {u"abc123"_s, S::fair}, // six, two classes
        {u"abcdef123456"_s, S::fair}, // twelve, still two classes
        {u"abcDEF12"_s, S::good}, // eight, three classes
        {u"abcDEF123"_s, S::good}, // nine
        {u"abcDEF12345"_s, S::good}, // eleven
        {u"abcDEF123456"_s, S::strong}, // twelve, three classes
        {u"كلمةسر"_s, S::weak}, // Arabic letters alone are one class
        {u"كلمةسر12"_s, S::fair}, // other letters and digits
        {u"كلمةسرab1"_s, S::good}, // other letters, ASCII lower case and digits
        {u"abc ١٢٣٤"_s, S::good}, // a space is a symbol; Arabic-Indic digits are digits
        {u"abcd  "_s, S::fair}, // blanks count as symbols
    };
    test::expectEach(passwordStrengthOf, cases);
}

TEST(PasswordStrength, LengthCountsUtf16Units)
{
    // Five characters outside the basic plane are ten UTF-16 units: long enough to be judged.
    const QString fiveMath = u"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404"_s;
    ASSERT_EQ(fiveMath.size(), 10);
    EXPECT_EQ(passwordStrengthOf(fiveMath + u"1"_s), S::fair);
}

} // namespace
} // namespace zavod
