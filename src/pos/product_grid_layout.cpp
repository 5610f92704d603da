/*
 * Works out the tile sizes in a fixed order: columns, then tile width, then the height, which
 * needs the picture side and so the width already set.
 */
#include "pos/product_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace zavod {

ProductGridLayout ProductGridLayout::forWidth(double availableWidth, double textScale)
{
    const double inner = availableWidth - 2 * kPadding;
    ProductGridLayout layout;
    // Rounding up keeps tiles within the target width: 1024 wide leaves 1000, and 1000 / 182 =
    // 5.49 gives 6 columns of (1000 - 50) / 6 = 158.3.
    layout.columns = std::max(1, static_cast<int>(std::ceil(inner / kTargetTileWidth)));
    layout.tileWidth = std::max(1.0, (inner - (layout.columns - 1) * kGap) / layout.columns);
    layout.nameBoxHeight = 2 * 1.15 * (kNameFontPx * textScale) + 1;
    layout.priceBoxHeight = 1.2 * (kPriceFontPx * textScale) + 1;
    layout.tileHeight
        = 2 * kTileInset + layout.pictureSide() + 6 + layout.nameBoxHeight + 2 + layout.priceBoxHeight;
    return layout;
}

double ProductGridLayout::pictureSide() const
{
    return std::max(tileWidth - 2 * kTileInset, 0.0);
}

int ProductGridLayout::pictureDecodeSide(double side, double devicePixelRatio)
{
    constexpr int kFallback = 256;
    constexpr int kSmallest = 32;
    constexpr int kLargest = 1024;
    const double physical = side * devicePixelRatio;
    if (!std::isfinite(side) || side <= 0 || !std::isfinite(physical)) {
        return kFallback;
    }
    // Clamped while still a double, so a huge product cannot overflow the int.
    return static_cast<int>(std::clamp(std::round(physical), double(kSmallest), double(kLargest)));
}

} // namespace zavod
