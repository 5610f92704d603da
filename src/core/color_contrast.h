#pragma once

#include <QColor>

namespace zavod {

// The smallest contrast small text must reach against what lies behind it.
constexpr qreal kMinTextContrast = 4.5;

// WCAG relative luminance of the colour's opaque value, 0 (black) to 1 (white).
qreal relativeLuminance(const QColor& color);
// (lighter + 0.05) / (darker + 0.05), 1 to 21; alpha is ignored.
qreal contrastRatio(const QColor& a, const QColor& b);
// `color` at `opacity` painted over the opaque `background`.
QColor blendOver(const QColor& color, qreal opacity, const QColor& background);

// `ink` itself when it reaches `minRatio` against `background`, else `ink` moved towards white (on a
// dark background) or black (on a light one) just far enough to reach it, keeping its hue.
QColor readableInk(const QColor& ink, const QColor& background, qreal minRatio = kMinTextContrast);

} // namespace zavod
