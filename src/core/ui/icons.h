#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace zavod {

// The program's own line glyphs, drawn as vector paths so they stay sharp at any size and take
// any colour. Glyphs that point somewhere (chevrons, page arrows) point in their left-to-right
// sense; pass `mirrored` for right-to-left layouts.
enum class IconGlyph {
    search,
    close,
    chevronLeft,
    chevronRight,
    chevronDown,
    chevronUp,
    firstPage,
    lastPage,
    inbox,
    warning,
    help,
    info,
    calendar,
    image,
    check,
    add,
    person,
    moreVertical,
    edit,
    key,
    dialpad,
    block,
    restore,
    refresh,
    copy,
    history,
    lock,
    filterOff,
};

// Paints `glyph` centred in `rect` (its square part) in `color`.
void paintGlyph(
    QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color, bool mirrored = false);

// An icon of `glyph` in `color`; disabled modes draw at 38 % opacity.
QIcon glyphIcon(IconGlyph glyph, const QColor& color, bool mirrored = false);

} // namespace zavod
