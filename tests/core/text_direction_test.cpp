/*
 * Pins two decisions about mixed Arabic, Hebrew and Latin text: which way a string reads, judged
 * by its first strong letter, and which physical side a requested alignment lands on. The
 * direction cases run through one parameterized test, with the case name as test name. The
 * alignment checks pass the layout direction in directly, so neither half depends on application
 * state.
 */
#include "core/text_direction.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

struct DirectionCase {
    const char* name;
    QString text;
    // Empty when the text has no strong letter outside isolates, which is a different answer from
    // left to right.
    std::optional<Qt::LayoutDirection> expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const DirectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextDirectionOf : public ::testing::TestWithParam<DirectionCase> { };

TEST_P(TextDirectionOf, FollowsTheFirstStrongLetter)
{
    EXPECT_EQ(textDirectionOf(GetParam().text), GetParam().expected);
}

// Digits, punctuation and emoji are passed over, so "3 علب" is decided by its first Arabic letter.
// Text between U+2066 or U+2068 and U+2069 does not count either: in the "@ali" case the Latin
// name is skipped and أمين decides.
INSTANTIATE_TEST_SUITE_P(Cases, TextDirectionOf,
    ::testing::Values(DirectionCase{"empty", QString(), std::nullopt},
        DirectionCase{"digitsAndPunctuation", u"12.50 - (3)"_s, std::nullopt},
        DirectionCase{"latin", u"Espresso"_s, Qt::LeftToRight},
        DirectionCase{"accentedLatin", u"Émile"_s, Qt::LeftToRight},
        DirectionCase{"arabic", u"قهوة"_s, Qt::RightToLeft},
        DirectionCase{"hebrew", u"שלום"_s, Qt::RightToLeft},
        DirectionCase{"digitsThenArabic", u"3 علب"_s, Qt::RightToLeft},
        DirectionCase{"arabicThenLatin", u"قهوة Nescafe"_s, Qt::RightToLeft},
        DirectionCase{"latinThenArabic", u"Pepsi بيبسي"_s, Qt::LeftToRight},
        DirectionCase{"arabicPresentationForms", u"\uFEFB"_s, Qt::RightToLeft},
        DirectionCase{"emojiThenArabic", u"☕😀 قهوة"_s, Qt::RightToLeft},
        DirectionCase{"isolatedLatinThenArabic", u"\u2066@ali\u2069 · أمين"_s, Qt::RightToLeft},
        DirectionCase{"isolatedArabicThenLatin", u"\u2068قهوة\u2069 Cashier"_s, Qt::LeftToRight},
        DirectionCase{"onlyIsolated", u"\u2066abc\u2069"_s, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ResolveTextAlign, StartAndEndFollowTheScreenLeftAndRightStayPut)
{
    // Qt mirrors a plain AlignLeft in right-to-left widgets. AlignAbsolute stops that, so a side
    // already resolved here is not flipped a second time.
    const Qt::Alignment left = Qt::AlignAbsolute | Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight;
    EXPECT_EQ(resolveTextAlign(std::nullopt, Qt::RightToLeft), right);
    EXPECT_EQ(resolveTextAlign(TextAlign::start, Qt::LeftToRight), left);
    EXPECT_EQ(resolveTextAlign(TextAlign::end, Qt::RightToLeft), left);
    EXPECT_EQ(resolveTextAlign(TextAlign::end, Qt::LeftToRight), right);
    EXPECT_EQ(resolveTextAlign(TextAlign::left, Qt::RightToLeft), left);
    EXPECT_EQ(resolveTextAlign(TextAlign::right, Qt::LeftToRight), right);
    EXPECT_EQ(resolveTextAlign(TextAlign::center, Qt::RightToLeft), Qt::Alignment(Qt::AlignHCenter));
}

} // namespace
} // namespace zavod
