#pragma once

#include "core/icon_glyph.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zavod {

// The glyphs are named in core/icon_glyph.h; they are drawn as vector paths so they stay sharp at
// any size and take any colour. Pass `mirrored` for right-to-left layouts.

// Paints `glyph` centred in `rect` (its square part) in `color`.
void paintGlyph(
    QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color, bool mirrored = false);

// An icon of `glyph` in `color`; disabled modes draw at 38 % opacity.
QIcon glyphIcon(IconGlyph glyph, const QColor& color, bool mirrored = false);

} // namespace zavod
