#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace zavod {

// The logo's printed size for logo size `logoSize` (kept within 100..200) on a picture `width`
// dots wide: scaled to fit a box as wide as the logo size (or the paper) and as high as the logo
// size, a small picture enlarged, halves rounded away from zero, each side at least 1.
QSize fitLogoSize(int logoSize, int width, int pictureHeight, int pictureWidth);

// The decoded logo scaled to `fitLogoSize`, centred on a white strip `width` dots wide and as
// high as the logo; transparent parts become white.
QImage prepareReceiptLogo(const QImage& picture, int logoSize, int width);

} // namespace zavod
