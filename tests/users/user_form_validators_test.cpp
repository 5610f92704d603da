/*
 * Checks the validators behind the user form, each of which takes the typed text and gives either
 * an error message or nothing. One table runs through the single-field validators, pairing an
 * input with the exact English message or std::nullopt, and a separate test covers the password
 * confirmation, which needs two texts. The messages are translated, so the fixture sets the
 * language before each test.
 */
#include "core/translations.h"
#include "support/test_environment.h"
#include "users/user_form_validators.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The texts are the English ones whichever test ran before in this process.
class UserFormValidators : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

struct FieldCase {
    const char* validator;
    // A std::function lets plain validator functions and lambdas share one column of the table.
    std::function<std::optional<QString>(const QString&)> check;
    QString input;
    std::optional<QString> message;
};

// Shared by the cases that are long enough but use one kind of character; the dash is an em dash
// and has to match exactly.
const QString kTooWeak = u"Password is too weak \u2014 mix letters, digits or symbols"_s;

TEST_F(UserFormValidators, EachFieldGivesItsMessageOrNothing)
{
    // validateNewPassword also accepts a field label, so these lambdas fix it to fit the
    // one-argument signature. Without a label the messages begin with "Password", with one they
    // begin with "New password".
    const auto password = [](const QString& text) { return validateNewPassword(text); };
    const auto newPassword = [](const QString& text) { return validateNewPassword(text, u"New password"_s); };
    // The cases sit on both sides of each limit. Surrounding blanks do not count for names: 2 +
    // 120 + 2 typed characters pass as a full name of 120, while 121 letters fail. In passwords
    // they do count, so " abcde" has six characters of two kinds and passes, and "abcdef" has six
    // of one kind and is too weak. A PIN may use ASCII or either set of Arabic digits, but a
    // trailing line break is refused.
    const FieldCase cases[] = {
        {"username", validateUsernameInput, u""_s, u"Username is required"_s},
        {"username", validateUsernameInput, u"   "_s, u"Username is required"_s},
        {"username", validateUsernameInput, u"ab"_s,
            u"Username must be 3\u201332 characters long and use only Arabic or "
            u"English letters, digits and _ . - (no spaces)."_s},
        {"username", validateUsernameInput, u"ahmed ali"_s,
            u"Username must be 3\u201332 characters long and use only "
            u"Arabic or English letters, digits and _ . - (no spaces)."_s},
        {"username", validateUsernameInput, u" \u0623\u062D\u0645\u062F_1 "_s, std::nullopt},
        {"fullName", validateFullName, u""_s, u"Full name is required"_s},
        {"fullName", validateFullName, QString(120, u'x'), std::nullopt},
        {"fullName", validateFullName, u"  "_s + QString(120, u'x') + u"  "_s, std::nullopt},
        {"fullName", validateFullName, QString(121, u'x'), u"Full name must be at most 120 characters"_s},
        {"password", password, u""_s, u"Password is required"_s},
        // Five characters are too short whatever they mix.
        {"password", password, u"aB1$x"_s, u"Password must be at least 6 characters"_s},
        {"password", password, u"abcdef"_s, kTooWeak},
        {"password", password, u"abcde1"_s, std::nullopt},
        // Blanks count for the length and as a class of their own.
        {"password", password, u" abcde"_s, std::nullopt},
        {"password", password, u"     "_s, u"Password must be at least 6 characters"_s},
        {"newPassword", newPassword, u"abc"_s, u"New password must be at least 6 characters"_s},
        {"pin", validatePin, u""_s, std::nullopt},
        {"pin", validatePin, u"1234"_s, std::nullopt},
        {"pin", validatePin, u"123456"_s, std::nullopt},
        {"pin", validatePin, u"\u0661\u0662\u0663\u0664"_s, std::nullopt},
        {"pin", validatePin, u"\u06F1\u06F2\u06F3\u06F4\u06F5"_s, std::nullopt},
        {"pin", validatePin, u"123"_s, u"PIN must be 4\u20136 digits"_s},
        {"pin", validatePin, u"1234567"_s, u"PIN must be 4\u20136 digits"_s},
        {"pin", validatePin, u"12a4"_s, u"PIN must be 4\u20136 digits"_s},
        {"pin", validatePin, u"1234\n"_s, u"PIN must be 4\u20136 digits"_s},
        {"phone", validateOptionalPhone, u""_s, std::nullopt},
        {"phone", validateOptionalPhone, u"+20 100 123 4567"_s, std::nullopt},
        {"phone", validateOptionalPhone, u"call me"_s, u"Enter a valid phone number"_s},
        {"email", validateOptionalEmail, u" "_s, std::nullopt},
        {"email", validateOptionalEmail, u"sara@shop.example"_s, std::nullopt},
        {"email", validateOptionalEmail, u"sara@"_s, u"Enter a valid email address"_s},
    };
    for (const FieldCase& c : cases) {
        // The validator's name and the input go into the failure text, since all cases report from
        // this same line.
        EXPECT_EQ(c.check(c.input), c.message) << c.validator << " of \"" << c.input.toStdString() << '"';
    }
}

TEST_F(UserFormValidators, TheConfirmationMustMatchCharacterForCharacter)
{
    EXPECT_EQ(validatePasswordConfirmation(u"Secret1"_s, u"Secret1"_s), std::nullopt);
    // Neither case nor a trailing blank is forgiven, because a password is taken exactly as typed.
    EXPECT_EQ(validatePasswordConfirmation(u"secret1"_s, u"Secret1"_s), u"Passwords do not match"_s);
    EXPECT_EQ(validatePasswordConfirmation(u"Secret1 "_s, u"Secret1"_s), u"Passwords do not match"_s);
}

} // namespace
} // namespace zavod
