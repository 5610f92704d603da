/*
 * A fixed-size widget that paints one glyph; each setter only stores its value and asks for a
 * repaint.
 */
#include "core/ui/glyph_view.h"

#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

GlyphView::GlyphView(IconGlyph glyph, int size, ColorOf color, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_color(std::move(color))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, such as a button holding the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setGlyph(IconGlyph glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphView::setColor(ColorOf color)
{
    m_color = std::move(color);
    update();
}

void GlyphView::setMirroredInRtl(bool mirrored)
{
    m_mirroredInRtl = mirrored;
    update();
}

void GlyphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool mirror = m_mirroredInRtl && layoutDirection() == Qt::RightToLeft;
    // The colour function must not be empty, as calling an empty one throws.
    paintGlyph(painter, rect(), m_glyph, m_color(activeTheme()), mirror);
}

} // namespace zavod
