#include "dashboard/ui/expiry_text_style.h"

#include "core/ui/theme.h"

#include <QLabel>
#include <QtMath>

namespace zavod {

namespace {

constexpr qreal kPointsPerPixel = 72.0 / 96.0;

} // namespace

QFont expiryFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = activeTheme().font(qCeil(pixelSize), weight);
    // A pixel size is whole, so the point size carries the half.
    font.setPointSizeF(pixelSize * kPointsPerPixel);
    return font;
}

void setLabelInk(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace zavod
