/*
 * Turns a decoded logo into a strip ready for the receipt. The size is computed first, then the
 * picture is converted, scaled and painted on white, so the strip always spans the full given
 * width.
 */
#include "printing/receipt_logo.h"

#include "core/money.h"

#include <QPainter>

#include <algorithm>

namespace zavod {

QSize fitLogoSize(int logoSize, int width, int pictureHeight, int pictureWidth)
{
    const int side = std::clamp(logoSize, 100, 200);
    const int widest = std::min(side, width);
    // The smaller ratio keeps both sides inside the box: with side and width 200, a 400 by 100
    // picture scales by 0.5 to 200 by 100.
    const double scale
        = std::min(static_cast<double>(widest) / pictureWidth, static_cast<double>(side) / pictureHeight);
    // A very thin side could round to 0, so 1 is the floor; `width` must be at least 1 for these
    // bounds to hold.
    const auto targetWidth
        = static_cast<int>(std::clamp<qint64>(roundMinorUnits(pictureWidth * scale), 1, widest));
    const auto targetHeight
        = static_cast<int>(std::clamp<qint64>(roundMinorUnits(pictureHeight * scale), 1, side));
    return {targetWidth, targetHeight};
}

QImage prepareReceiptLogo(const QImage& picture, int logoSize, int width)
{
    const QSize target = fitLogoSize(logoSize, width, picture.height(), picture.width());
    QImage rgba = picture.format() == QImage::Format_RGBA8888
        ? picture
        : picture.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.size() != target) {
        // Smooth scaling averages when shrinking and interpolates linearly when enlarging.
        rgba = rgba.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage strip(width, target.height(), QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.drawImage((width - target.width()) / 2, 0, rgba);
    painter.end();
    return strip;
}

} // namespace zavod
