/*
 * Checks the text clean-up functions for digits, phone numbers, usernames and direction marks.
 * Most checks are tables of input and expected output handed to a shared helper together with the
 * function under test, so a new case is one more row. The functions take raw strings and keep no
 * state between calls, so the order of rows does not matter.
 */
#include "core/text_normalize.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(Digits, ArabicIndicDigitsBecomeAsciiAndOthersStay)
{
    // Two digit ranges are folded to ASCII, U+0660 to U+0669 and U+06F0 to U+06F9. Digits of other
    // scripts pass unchanged.
    const std::pair<QString, QString> normalized[] = {
        {u"٠١٢٣٤٥٦٧٨٩"_s, u"0123456789"_s},
        {u"۰۱۲۳۴۵۶۷۸۹"_s, u"0123456789"_s},
        {u"a١b۲c"_s, u"a1b2c"_s},
        {u"\u0967"_s, u"\u0967"_s}, // Devanagari one is not an Arabic digit
        {QString(), QString()},
    };
    test::expectEach(normalizeDigits, normalized);

    // Folding comes with the filtering: Arabic digits survive as ASCII while the plus, brackets,
    // dashes and blanks go.
    const std::pair<QString, QString> digits[] = {
        {u"٠١٠-١٢٣"_s, u"010123"_s},
        {u"+20 (100) 123"_s, u"20100123"_s},
        {u"no digits"_s, u""_s},
        {QString(), u""_s},
    };
    test::expectEach(digitsOnly, digits);
}

TEST(Phones, StoredFormCollapsesBlanksAndDisplayFormGroupsLocalNumbers)
{
    const std::pair<QString, QString> collapsed[] = {
        {u"  ٠١٠   ١٢٣\t٤ "_s, u"010 123 4"_s},
        {u"\n"_s, u""_s},
        {QString(), u""_s},
    };
    test::expectEach(collapseSpaces, collapsed);

    // Only eleven digits starting with 0 are grouped, as four, three and four, whatever separators
    // they came with. A leading plus, ten digits or a first digit of 1 leaves the number
    // ungrouped, and other text just has its blanks collapsed.
    const std::pair<QString, QString> shown[] = {
        {u"01001234567"_s, u"0100 123 4567"_s},
        {u"٠١٠٠١٢٣٤٥٦٧"_s, u"0100 123 4567"_s},
        {u"0100-123-4567"_s, u"0100 123 4567"_s},
        {u" 0100  1234567 "_s, u"0100 123 4567"_s},
        {u"+01001234567"_s, u"+01001234567"_s},
        {u"0100123456"_s, u"0100123456"_s},
        {u"11001234567"_s, u"11001234567"_s},
        {u"  call   me  "_s, u"call me"_s},
        {QString(), u""_s},
    };
    test::expectEach(formatPhone, shown);
}

TEST(Phones, KeyIsTheLastNineDigitsAndNothingUnderFive)
{
    // Five to nine digits are kept whole; longer numbers lose their front. That is what joins the
    // two spellings below: 201001234567 and 01001234567 both end in 001234567.
    const std::pair<QString, std::optional<QString>> keys[] = {
        {u"2010012345678"_s, u"012345678"_s}, // 13 digits
        {u"1234567"_s, u"1234567"_s}, // 7 digits
        {u"1234"_s, std::nullopt}, // 4 digits
        {u"12-345"_s, u"12345"_s},
        {u"123456789"_s, u"123456789"_s},
        {u"٠١٢٣٤٥٦٧٨٩"_s, u"123456789"_s},
        {u""_s, std::nullopt},
        {u"phone"_s, std::nullopt},
    };
    test::expectEach(phoneKey, keys);
    // The same line written internationally and locally meets on one key.
    EXPECT_EQ(phoneKey(u"+20 100 123 4567"_s), phoneKey(u"0100 123 4567"_s));
}

TEST(Texts, EmptyToNullAndLeftToRightIsolation)
{
    EXPECT_EQ(emptyToNull(u"   "_s), std::nullopt);
    EXPECT_EQ(emptyToNull(QString()), std::nullopt);
    EXPECT_EQ(emptyToNull(u"  a b "_s), u"a b"_s);
    // The isolate keeps the minus sign in front of the number when it stands inside right-to-left
    // text.
    EXPECT_EQ(ltrIsolate(u"-12.50"_s), u"\u2066-12.50\u2069"_s);
    // Empty text still gets both marks, so the result is never empty and emptiness has to be
    // tested before isolating.
    EXPECT_EQ(ltrIsolate(QString()).size(), 2);
    EXPECT_EQ(kLeftToRightIsolate, QChar(0x2066));
    EXPECT_EQ(kPopDirectionalIsolate, QChar(0x2069));
}

TEST(NormalizeUsername, DropsInvisiblesAndMarksComposesHamzaAndTrims)
{
    const std::pair<QString, QString> cases[] = {
        {u"  ali\u200Bce  "_s, u"alice"_s},
        {u"user\u0661\u0662"_s, u"user12"_s},
        {u"user\u06F3"_s, u"user3"_s},
        {u"\u0627\u0654x"_s, u"\u0623x"_s},
        {u"\u0627\u0640\u0654"_s, u"\u0623"_s}, // the tatweel goes first, then the pair composes
        {u"\u0654abc"_s, u"abc"_s}, // a hamza with no letter before it
        {u"\u0627\u0653"_s, u"\u0622"_s},
        {u"\u0648\u0654"_s, u"\u0624"_s},
        {u"\u064A\u0654"_s, u"\u0626"_s},
        {u"\u06D5\u0654"_s, u"\u06C0"_s},
        {u"\u06C1\u0654"_s, u"\u06C2"_s},
        {u"\u06D2\u0654"_s, u"\u06D3"_s},
        {u"\u0627\u0655"_s, u"\u0625"_s},
        {u"\u0648\u0653"_s, u"\u0648"_s}, // no such composition: the mark goes
        {u"\u0627\u0654\u0654"_s, u"\u0623"_s}, // the second hamza has nothing to join
        {u"\u0645\u064E\u062D\u0645\u0651\u062F"_s, u"\u0645\u062D\u0645\u062F"_s}, // harakat dropped
        {u"\u202Aadmin\u202C\uFEFF\u00AD"_s, u"admin"_s},
        {u"\u2066ab\u2069c\u061C\u180E\u2060\u2064"_s, u"abc"_s},
        {u"Ali Hassan"_s, u"Ali Hassan"_s},
        {u"ÉLODIE"_s, u"ÉLODIE"_s},
        {u"a\U0001D400b"_s, u"a\U0001D400b"_s}, // characters beyond 16 bits pass whole
        {u"\u200B  x  \u200B"_s, u"x"_s},
        {QString(), QString()},
    };
    test::expectEach(normalizeUsername, cases);
}

} // namespace
} // namespace zavod
