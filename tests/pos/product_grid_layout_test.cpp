#include "pos/product_grid_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

struct GridCase {
    double width;
    double textScale;
    int columns;
    double tileWidth;
    double tileHeight;
};

class ProductGridLayoutTest : public ::testing::TestWithParam<GridCase> { };

TEST_P(ProductGridLayoutTest, ColumnsAndTileSizeFollowTheWidth)
{
    const GridCase& c = GetParam();
    const ProductGridLayout layout = ProductGridLayout::forWidth(c.width, c.textScale);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_NEAR(layout.tileWidth, c.tileWidth, 1e-9);
    EXPECT_NEAR(layout.tileHeight, c.tileHeight, 1e-9);
}

// Heights: 14 of inner space + the picture (width − 14) + 6 + name box 2 × 1.15 × 12.5 + 1
// (29.75) + 2 + price box 1.2 × 13.5 + 1 (17.2); larger text grows only the two boxes.
INSTANTIATE_TEST_SUITE_P(Widths, ProductGridLayoutTest,
    ::testing::Values(GridCase{600, 1.0, 4, 136.5, 191.45}, //
        GridCase{206, 1.0, 1, 182, 14 + 168 + 6 + 29.75 + 2 + 17.2},
        GridCase{207, 1.0, 2, 86.5, 14 + 72.5 + 6 + 29.75 + 2 + 17.2},
        GridCase{600, 1.5, 4, 136.5, 14 + 122.5 + 6 + (2 * 1.15 * 18.75 + 1) + 2 + (1.2 * 20.25 + 1)},
        // Too narrow for one tile: one column, at least 1 px wide, the picture shrinks to nothing.
        GridCase{10, 1.0, 1, 1, 14 + 0 + 6 + 29.75 + 2 + 17.2}));

TEST(ProductGridLayoutPicture, PicturesAreDecodedAtTheirPhysicalSizeWithinBounds)
{
    struct Case {
        double side;
        double ratio;
        int expected;
    };
    const Case cases[] = {
        {122.5, 1.0, 123}, // rounded half away from zero
        {122.5, 2.0, 245},
        {10, 1.0, 32},
        {900, 2.0, 1024},
        {0, 1.0, 256},
        {-5, 1.0, 256},
        {std::numeric_limits<double>::infinity(), 1.0, 256},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProductGridLayout::pictureDecodeSide(c.side, c.ratio), c.expected)
            << c.side << " × " << c.ratio;
    }
}

} // namespace
} // namespace zavod
