/*
 * Pins down which texts the input validators accept and what they say about the others. A
 * validator returns an empty optional for accepted text and a translated message otherwise, so the
 * tests compare with std::nullopt or with the exact English sentence. The language and the money
 * settings are process-wide state that the validators read, which is why the fixture sets English
 * before a test and puts both back after it. Blank text passes everywhere except in the required
 * check and the bare username rule, so an optional field needs no special case.
 */
#include "core/money.h"
#include "core/translations.h"
#include "core/validators.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using Message = std::optional<QString>;

class Validators : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override
    {
        // A test may leave Arabic or another currency symbol set, and either would change the
        // results of tests that run later in the same process.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        setCurrentMoneySettings(MoneySettings{});
    }

    // Looks the Arabic sentence up in the table instead of repeating its wording here. The caller
    // has to check that the result is not empty before using it.
    static QString arabic(const QString& key)
    {
        return AppTranslations::instance().table(u"ar"_s).value(key);
    }
};

// The range is written with an en dash, as in the message; a plain hyphen would fail the
// comparison.
const QString kUsernameRule
    = u"Username must be 3\u201332 characters long and use only Arabic or English letters, digits and _ . - (no spaces)."_s;

TEST_F(Validators, MessageUsesTheLabelFormOrTheGenericFormAndFillsParameters)
{
    // The table knows this rule, so neither fallback text appears. The label loses its outer
    // spaces before it replaces @field.
    EXPECT_EQ(validationMessage(u"  Price "_s, u"amount"_s, u"x @field"_s, u"y"_s),
        u"Price must be a valid amount"_s);
    // A label made of spaces counts as no label and selects the generic sentence.
    EXPECT_EQ(validationMessage(u"   "_s, u"amount"_s, u"x @field"_s, u"y"_s), u"Enter a valid amount"_s);
    EXPECT_EQ(validationMessage(QString(), u"maxLength"_s, u"x"_s, u"y"_s, {{u"max"_s, u"60"_s}}),
        u"Must be at most 60 characters"_s);
    // A rule no table knows falls back to the caller's texts.
    EXPECT_EQ(
        validationMessage(u"Code"_s, u"noSuchRule"_s, u"@field is odd (@n)"_s, u"Odd"_s, {{u"n"_s, u"3"_s}}),
        u"Code is odd (3)"_s);
    EXPECT_EQ(
        validationMessage(QString(), u"noSuchRule"_s, u"@field is odd"_s, u"Odd (@n)"_s, {{u"n"_s, u"3"_s}}),
        u"Odd (3)"_s);

    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    QString expected = arabic(u"core.validation.required"_s);
    // With a missing key both sides could be empty and the comparison would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    expected.replace(u"@field"_s, u"الاسم"_s);
    EXPECT_EQ(validateRequired(u" "_s, u"الاسم"_s), expected);
}

TEST_F(Validators, RequiredRefusesBlankText)
{
    EXPECT_EQ(validateRequired(u"   "_s), u"This field is required"_s);
    EXPECT_EQ(validateRequired(QString()), u"This field is required"_s);
    EXPECT_EQ(validateRequired(u"   "_s, u"Name"_s), u"Name is required"_s);
    EXPECT_EQ(validateRequired(u" x "_s, u"Name"_s), std::nullopt);
}

TEST_F(Validators, AmountIgnoresSymbolsAndSeparatorsButNeedsOneNumber)
{
    // After symbols and separators are dropped, one number must remain: a minus may only lead, and
    // a point needs a digit after it but not before it. So .5 passes while 5. and 3- fail.
    const std::pair<QString, bool> cases[] = {
        {u"12.5"_s, true},
        {u"-3"_s, true},
        {u".5"_s, true},
        {u"$1,234.50"_s, true},
        {u"١٢٫٥"_s, true},
        {u""_s, true},
        {u"   "_s, true},
        {u"1.2.3"_s, false},
        {u"-"_s, false},
        {u"abc"_s, false},
        {u"5."_s, false},
        {u"3-"_s, false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(validateAmount(text) == std::nullopt, valid) << text.toStdString();
    }
    EXPECT_EQ(validateAmount(u"1.2.3"_s), u"Enter a valid amount"_s);
    // The Arabic decimal separator is a point here too, so two of them are refused.
    EXPECT_NE(validateAmount(u"١٫٢٫٣"_s), std::nullopt);
    EXPECT_EQ(validateAmount(u"1.2.3"_s, u"Price"_s), u"Price must be a valid amount"_s);
}

TEST_F(Validators, AmountIgnoresACurrencySymbolThatContainsAPoint)
{
    // The symbol has a point of its own. Unless it is removed as a whole, "1,000.50 ر.س" would
    // hold two points and be refused like 1.2.3.
    setCurrentMoneySettings({u"ر.س"_s, 2, true});
    EXPECT_EQ(validateAmount(u"1,000.50 ر.س"_s), std::nullopt);
    EXPECT_EQ(validateAmount(u"ر.س 12"_s), std::nullopt);
    // The symbol alone is not blank text, yet it leaves no number, so it is refused.
    EXPECT_NE(validateAmount(u"ر.س"_s), std::nullopt);
}

TEST_F(Validators, MaxLengthCountsCharactersOfTheTrimmedText)
{
    const QString sixty(60, u'a');
    // The raw text has 64 characters; the 60 left after trimming are just within the limit.
    EXPECT_EQ(validateMaxLength(u"  "_s + sixty + u"  "_s, 60), std::nullopt);
    EXPECT_EQ(validateMaxLength(sixty + u'a', 60), u"Must be at most 60 characters"_s);
    EXPECT_EQ(validateMaxLength(sixty + u'a', 60, u"Name"_s), u"Name must be at most 60 characters"_s);
    EXPECT_EQ(validateMaxLength(QString(), 60), std::nullopt);

    // Characters beyond 16 bits take two UTF-16 units but count once.
    QString wide;
    // Sixty of these make 120 UTF-16 units, so a check based on QString::size() would refuse the
    // text.
    for (int i = 0; i < 60; ++i) {
        wide += u"\U0001F600"_s;
    }
    EXPECT_EQ(validateMaxLength(wide, 60), std::nullopt);
    EXPECT_NE(validateMaxLength(wide + u"\U0001F600"_s, 60), std::nullopt);
}

TEST_F(Validators, EmailPhoneAndBarcodeShapes)
{
    struct Case {
        std::optional<QString> (*validate)(const QString&);
        QString text;
        bool valid;
    };
    // The shapes differ in small ways: phone numbers may use Arabic digits but barcodes may not,
    // and a plus is accepted only in front. The address with a line break makes sure that the
    // whole text is matched and not just its first line. Lengths are probed on both sides of a
    // limit, such as 4 and 5 digits for a phone or 32 and 33 for a barcode.
    const Case cases[] = {
        {validateEmail, u""_s, true},
        {validateEmail, u" a@b.co "_s, true},
        {validateEmail, u"first.last+tag@mail-host.example.com"_s, true},
        {validateEmail, u"a@b"_s, false},
        {validateEmail, u"a b@c.de"_s, false},
        {validateEmail, u"ü@b.co"_s, false},
        {validateEmail, u"a@b.co\nx@y.z"_s, false},
        {validatePhone, u""_s, true},
        {validatePhone, u"1234"_s, false},
        {validatePhone, u"12345"_s, true},
        {validatePhone, u"+20 (100) 123-4567"_s, true},
        {validatePhone, u"٠١٠٠١٢٣٤٥٦٧"_s, true},
        {validatePhone, u"123456789012345678901"_s, false},
        {validatePhone, u"abc12"_s, false},
        {validatePhone, u"12+345"_s, false},
        {validateBarcode, u""_s, true},
        {validateBarcode, u"1234"_s, true},
        {validateBarcode, u"ABC-123-xyz"_s, true},
        {validateBarcode, QString(32, u'9'), true},
        {validateBarcode, QString(33, u'9'), false},
        {validateBarcode, u"abc"_s, false},
        {validateBarcode, u"12 34"_s, false},
        {validateBarcode, u"١٢٣٤"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.validate(c.text) == std::nullopt, c.valid) << c.text.toStdString();
    }
    EXPECT_EQ(validateEmail(u"a@b"_s), u"Enter a valid email address"_s);
    EXPECT_EQ(validatePhone(u"1234"_s), u"Enter a valid phone number"_s);
    EXPECT_EQ(validateBarcode(u"abc"_s), u"Barcode must be 4-32 letters, digits or dashes"_s);
}

TEST_F(Validators, UsernameRuleAllowsLettersOfAnyScriptButNoLookAlikes)
{
    // Thirty-two such letters take 64 UTF-16 units, so the limit of 32 has to count code points.
    QString ext32;
    for (int i = 0; i < 32; ++i) {
        ext32 += u"\U00020000"_s; // a CJK letter outside the 16-bit range
    }
    // A name needs at least one letter or digit, so _._ fails although its characters are allowed
    // and its length is 3. The trailing line break is listed because a pattern ending in $ would
    // let it through.
    const std::pair<QString, bool> cases[] = {
        {u"abc"_s, true},
        {u"ab"_s, false},
        {QString(32, u'a'), true},
        {QString(33, u'a'), false},
        {ext32, true},
        {ext32 + u"\U00020000"_s, false},
        {u"user.name-1_x"_s, true},
        {u"علي"_s, true},
        {u"ÉLODIE"_s, true},
        {u"123"_s, true},
        {u"_._"_s, false},
        {u"a b"_s, false},
        {u"abc\n"_s, false},
        {u"\uFECB\uFEE0\uFEF2"_s, false}, // Arabic presentation forms
        {u"\uFF21\uFF22\uFF23"_s, false}, // full-width letters
        {u"\U0001D400\U0001D401\U0001D402"_s, false}, // mathematical letters
        {u"ab\uFDF2"_s, false},
        {u""_s, false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(isValidUsername(name), valid) << name.toStdString();
    }
}

TEST_F(Validators, UsernameFieldChecksTheNormalisedName)
{
    EXPECT_EQ(validateUsernameField(u""_s), std::nullopt);
    EXPECT_EQ(validateUsernameField(u"   "_s), std::nullopt);
    EXPECT_EQ(validateUsernameField(u"علي"_s), std::nullopt);
    // Outer spaces and the zero-width space are dropped before the rule is applied, which leaves
    // "alice".
    EXPECT_EQ(validateUsernameField(u"  ali\u200Bce "_s), std::nullopt);
    EXPECT_EQ(validateUsernameField(u"user\u0661\u0662"_s), std::nullopt);
    EXPECT_EQ(validateUsernameField(u"__."_s), kUsernameRule);
    EXPECT_EQ(validateUsernameField(u"ali hassan"_s), kUsernameRule);
    // Normalising does not turn presentation forms into ordinary letters, so the look-alikes are
    // still refused here.
    EXPECT_EQ(validateUsernameField(u"\uFECB\uFEE0\uFEF2"_s), kUsernameRule);
    // Two letters and an invisible mark are still two letters.
    EXPECT_EQ(validateUsernameField(u"ab\u200B"_s), kUsernameRule);
}

} // namespace
} // namespace zavod
