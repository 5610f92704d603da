/*
 * Checks the pictures drawn by rasterizeTextLines dot by dot, without reference images. A picture
 * is first reduced to its outermost inked columns, either as a whole or for one vertical slice,
 * and these are compared with the 8-dot side margins. Text positions are given a tolerance of some
 * dots because the exact ink depends on the font, while the rule and the empty picture are checked
 * exactly. The height checks build on the 16 dots that a picture without lines already has.
 */
#include "core/text_normalize.h"
#include "printing/raster_text_lines.h"

#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

bool isInk(const QImage& picture, int x, int y)
{
    // qGray runs from 0 for black to 255 for white, so a half-covered edge dot of 127 counts as
    // ink and one of 128 does not.
    return qGray(picture.pixel(x, y)) < 128;
}

// The leftmost and rightmost inked columns of the picture, or none when it is white.
std::optional<std::pair<int, int>> inkColumns(const QImage& picture)
{
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (isInk(picture, x, y)) {
                // Columns are visited from left to right, so the first inked one sets both ends
                // and later ones move only the second. Ink in columns 9, 10 and 14 gives (9, 14).
                span = span ? std::pair(span->first, x) : std::pair(x, x);
                break;
            }
        }
    }
    return span;
}

// The inked columns within [from, to).
std::optional<std::pair<int, int>> inkColumnsIn(const QImage& picture, int from, int to)
{
    // The copy counts its columns from 0, so `from` is added back below: column 170 of a slice
    // that starts at 192 is column 362 of the picture.
    std::optional<std::pair<int, int>> span = inkColumns(picture.copy(from, 0, to - from, picture.height()));
    if (span) {
        span = std::pair(span->first + from, span->second + from);
    }
    return span;
}

TEST(RasterTextLinesTest, NoLinesGiveAWhitePictureSixteenDotsHigh)
{
    const QImage picture = rasterizeTextLines({}, 576);
    EXPECT_EQ(picture.size(), QSize(576, 16));
    EXPECT_FALSE(inkColumns(picture));
}

TEST(RasterTextLinesTest, ARuleIsATwoDotBarBetweenTheMargins)
{
    const QImage picture = rasterizeTextLines({LabelRasterLine::rule()}, 384);
    ASSERT_EQ(picture.size(), QSize(384, 8 + 14 + 8));
    for (int y = 0; y < picture.height(); ++y) {
        // The rule's line is 14 dots high and starts at row 8. Six blank rows, 8 to 13, come
        // before the bar and six, 16 to 21, after it.
        const bool bar = y == 14 || y == 15;
        EXPECT_EQ(isInk(picture, 8, y), bar) << y;
        EXPECT_EQ(isInk(picture, 375, y), bar) << y;
        EXPECT_FALSE(isInk(picture, 7, y));
        EXPECT_FALSE(isInk(picture, 376, y));
    }
}

TEST(RasterTextLinesTest, AlignmentsFollowTheReadingDirection)
{
    constexpr int kWidth = 576;
    const auto drawn = [](RasterTextAlign align, bool rightToLeft) {
        return inkColumns(
            rasterizeTextLines({{u"TOTAL"_s, true, 1.0, align, std::nullopt, false}}, kWidth, rightToLeft));
    };
    // Glyphs may leave a little space beside them, so ink may start anywhere in columns 8 to 19,
    // or for the right edge end in 557 to 567. An empty span fails both checks.
    const auto nearLeft = [](auto span) { return span && span->first >= 8 && span->first < 20; };
    const auto nearRight
        = [](auto span) { return span && span->second < kWidth - 8 && span->second > kWidth - 20; };
    EXPECT_TRUE(nearLeft(drawn(RasterTextAlign::start, false)));
    EXPECT_TRUE(nearRight(drawn(RasterTextAlign::end, false)));
    EXPECT_TRUE(nearRight(drawn(RasterTextAlign::start, true)));
    EXPECT_TRUE(nearLeft(drawn(RasterTextAlign::end, true)));
    const auto centre = drawn(RasterTextAlign::center, false);
    ASSERT_TRUE(centre);
    // Both end columns are averaged, so ink from 250 to 324 has its middle at 287, within 3 dots
    // of 288.
    EXPECT_NEAR((centre->first + centre->second) / 2.0, kWidth / 2.0, 3.0);
}

TEST(RasterTextLinesTest, ARowPutsItsLabelOnTheStartHalfAndItsValueOnTheEndHalf)
{
    constexpr int kWidth = 384;
    // The value is what makes this line a row. Its centre alignment must not pull the label away
    // from the start edge.
    const QList<LabelRasterLine> lines{{u"Cash"_s, false, 1.0, RasterTextAlign::center, u"-12.50"_s, false}};
    // 8 + 368 / 2 = 192, the column where the end half begins.
    const int middle = 8 + (kWidth - 16) / 2;
    const QImage ltr = rasterizeTextLines(lines, kWidth);
    const auto ltrLabel = inkColumnsIn(ltr, 0, middle);
    const auto ltrValue = inkColumnsIn(ltr, middle, kWidth);
    ASSERT_TRUE(ltrLabel && ltrValue);
    EXPECT_LT(ltrLabel->first, 20);
    EXPECT_GT(ltrValue->second, kWidth - 20);

    const QImage rtl = rasterizeTextLines(lines, kWidth, true);
    const auto rtlValue = inkColumnsIn(rtl, 0, middle);
    const auto rtlLabel = inkColumnsIn(rtl, middle, kWidth);
    ASSERT_TRUE(rtlLabel && rtlValue);
    EXPECT_GT(rtlLabel->second, kWidth - 20) << "the label ends at the right edge";
    EXPECT_LT(rtlValue->first, 20) << "the value starts at the left edge";
    EXPECT_EQ(rtl.height(), ltr.height());
}

// How many rows of column `x` carry ink.
int inkRowsAt(const QImage& picture, int x)
{
    int rows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        rows += isInk(picture, x, y) ? 1 : 0;
    }
    return rows;
}

TEST(RasterTextLinesTest, AnAmountIsolatedLeftToRightKeepsItsSignFirstInAnArabicRow)
{
    constexpr int kWidth = 576;
    const QString amount = u"-12.00 \u062C.\u0645"_s;
    // The amount with Arabic letters needs the isolate to keep its own left-to-right order inside
    // the right-to-left row. The bare number must keep its minus on the left without one.
    for (const QString& value : {ltrIsolate(amount), u"-12.00"_s}) {
        const QImage picture
            = rasterizeTextLines({{u"\u0627\u0644\u0645\u0631\u062A\u062C\u0639\u0627\u062A"_s, false, 1.0,
                                     RasterTextAlign::start, value, false}},
                kWidth, true);
        const auto span = inkColumnsIn(picture, 0, kWidth / 2);
        ASSERT_TRUE(span);
        // The leftmost glyph is the minus: a thin bar, where a digit or a letter is tall.
        EXPECT_LE(inkRowsAt(picture, span->first + 1), 3) << value.toStdString();
    }
}

TEST(RasterTextLinesTest, LongTextWrapsAndScaleGrowsTheLine)
{
    const LabelRasterLine one{u"Short"_s, false, 1.0, RasterTextAlign::start, std::nullopt, false};
    LabelRasterLine wrapped = one;
    wrapped.text = QString(u"word "_s).repeated(40);
    LabelRasterLine doubled = one;
    doubled.scale = 2.0;
    const int oneHeight = rasterizeTextLines({one}, 384).height();
    // oneHeight - 16 is the height of the text line alone. If one line gave 46 dots, the text
    // would take 30, so the wrapped picture must exceed 90 dots and the doubled one 46 + 15 = 61.
    EXPECT_GT(rasterizeTextLines({wrapped}, 384).height(), 3 * (oneHeight - 16));
    EXPECT_GT(rasterizeTextLines({doubled}, 384).height(), oneHeight + (oneHeight - 16) / 2);
}

} // namespace
} // namespace zavod
