/*
 * Paints a glyph in the middle of a rounded square of fixed size. The look picks both the
 * background and the glyph's colour, and the drawing itself goes through paintGlyph.
 */
#include "core/ui/glyph_badge.h"

#include "core/ui/accent_gradient_fill.h"
#include "core/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zavod {

GlyphBadge::GlyphBadge(IconGlyph glyph, Look look, int size, int glyphSize, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_look(look)
    , m_glyphSize(glyphSize)
{
    setFixedSize(size, size);
}

void GlyphBadge::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The corners grow with the badge: a quarter of its side, up to 12 px.
    const qreal radius = qMin(12.0, box.width() / 4.0 + 1.0);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QColor content;
    if (m_look == Look::brand) {
        painter.fillPath(shape, AccentGradientFill::gradient(box));
        content = Qt::white;
    } else {
        painter.fillPath(shape, theme.scheme.primaryContainer);
        content = theme.scheme.primary;
    }
    // The same inset on all four sides centres the glyph: a badge of 40 with a glyph of 20 leaves
    // 10 around it.
    const qreal inset = (box.width() - m_glyphSize) / 2.0;
    paintGlyph(painter, box.adjusted(inset, inset, -inset, -inset), m_glyph, content);
}

} // namespace zavod
