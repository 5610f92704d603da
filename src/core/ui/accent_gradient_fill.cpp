/*
 * Fills a shape with either the brand gradient or a flat colour. paint lets appliesTo choose, and
 * the caller must draw its content in the colour paint returns.
 */
#include "core/ui/accent_gradient_fill.h"

#include "core/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zavod {

bool AccentGradientFill::appliesTo(const QColor& fill)
{
    // rgb() leaves out the alpha, so a translucent primary has to be turned away before the
    // comparison.
    if (fill.alpha() != 255) {
        return false;
    }
    const QRgb rgb = fill.rgb();
    // Both themes are compared, so the answer does not depend on which one is active.
    return rgb == AppTheme::light().scheme.primary.rgb() || rgb == AppTheme::dark().scheme.primary.rgb();
}

QLinearGradient AccentGradientFill::gradient(const QRectF& rect)
{
    QLinearGradient gradient(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    gradient.setColorAt(0.0, kBrandGradientStart);
    gradient.setColorAt(1.0, kBrandGradientEnd);
    return gradient;
}

QColor AccentGradientFill::paint(
    QPainter& painter, const QPainterPath& shape, const QColor& fill, const QColor& content)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool brand = appliesTo(fill);
    painter.setBrush(brand ? QBrush(gradient(shape.boundingRect())) : QBrush(fill));
    painter.drawPath(shape);
    painter.restore();
    return brand ? QColor(Qt::white) : content;
}

} // namespace zavod
