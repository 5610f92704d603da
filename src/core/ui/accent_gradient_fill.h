#pragma once

#include <QColor>
#include <QLinearGradient>

class QPainter;
class QPainterPath;

namespace zavod {

// The brand look of filled buttons: a button whose colour is the primary colour of either theme
// is painted with the orange-to-red gradient and white content; any other colour (disabled,
// danger, a colour of the caller's) is painted flat, unchanged.
class AccentGradientFill {
public:
    static bool appliesTo(const QColor& fill);

    // FF6A1A at the left edge of `rect` to E0242A at its right edge, in either layout direction.
    static QLinearGradient gradient(const QRectF& rect);

    // Fills `shape` with the gradient or with `fill`, and returns the colour for the content:
    // white over the gradient, otherwise `content` unchanged.
    static QColor paint(
        QPainter& painter, const QPainterPath& shape, const QColor& fill, const QColor& content);
};

} // namespace zavod
