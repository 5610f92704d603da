#pragma once

namespace zavod {

// The tile grid of the selling screen for one available width, in logical pixels: a fixed
// number of columns of square pictures above a two-line name and a one-line price. Larger text
// makes the tiles taller, never wider.
struct ProductGridLayout {
    static constexpr double kPadding = 12; // around the grid
    static constexpr double kGap = 10; // between tiles, both ways
    static constexpr double kTargetTileWidth = 182;
    static constexpr double kTileInset = 7; // the card's inner space
    static constexpr double kNameFontPx = 12.5;
    static constexpr double kPriceFontPx = 13.5;

    int columns = 1;
    double tileWidth = 1;
    double tileHeight = 0;
    double nameBoxHeight = 0;
    double priceBoxHeight = 0;

    // `textScale` is the system text scaling: a font of x px is drawn at x × textScale.
    static ProductGridLayout forWidth(double availableWidth, double textScale = 1.0);
    // The square picture area of a tile.
    double pictureSide() const;
    // The square, in physical pixels, a picture shown in a `side` × `side` area is decoded to
    // fit: the side at the device pixel ratio, 256 for a side that is not a positive number,
    // within 32..1024.
    static int pictureDecodeSide(double side, double devicePixelRatio);
};

} // namespace zavod
