/*
 * Paints a button by hand as a rounded outline with an icon and a bold label centred together. One
 * stored colour draws the border, the icon and the hover tint, while the label and corner radius
 * come from the theme at each paint. Clicks, text and pressed state come from QAbstractButton.
 */
#include "pos/ui/header_outline_button.h"

#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/ui/till_look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

namespace {

constexpr int kGlyph = 20;
constexpr int kGap = 8;
constexpr qreal kTextSize = 13.5;

} // namespace

// The button stretches sideways with its layout, but its height stays the one given.
HeaderOutlineButton::HeaderOutlineButton(IconGlyph glyph, const QString& label, int height, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_border(activeTheme().fixed.fieldBorder)
    , m_height(height)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The colour does not affect the size, so a repaint is enough and no new layout is asked for.
void HeaderOutlineButton::setBorderColor(const QColor& color)
{
    m_border = color;
    update();
}

// The extra 32 pixels exceed the 24 that paintEvent keeps free, so at this width the label fits
// uncut.
QSize HeaderOutlineButton::sizeHint() const
{
    const QFontMetrics metrics(till::font(kTextSize, QFont::Bold));
    return {kGlyph + kGap + metrics.horizontalAdvance(text()) + 32, m_height};
}

// Leaves out the label, so a tight header can squeeze the button and the text is elided.
QSize HeaderOutlineButton::minimumSizeHint() const
{
    return {kGlyph + 32, m_height};
}

void HeaderOutlineButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the stroke on the outer pixels, so a thin line is not cut off
    // at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, theme.button.radius, theme.button.radius);
    if (isDown() || underMouse()) {
        painter.fillPath(shape, withOpacity(m_border, isDown() ? 0.12 : 0.06));
    }
    painter.setPen(QPen(m_border, hasFocus() ? 2.0 : 1.2));
    painter.drawPath(shape);

    const QFont font = till::font(kTextSize, QFont::Bold);
    const QFontMetrics metrics(font);
    const int room = width() - 24 - kGlyph - kGap;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    const int contentWidth = kGlyph + kGap + metrics.horizontalAdvance(shown);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - contentWidth) / 2;
    // In a right-to-left layout the icon moves to the right of the text. At width 200 with a 92
    // pixel label the content is 120 wide and starts at 40: the icon sits at 40 and the text at
    // 68, or mirrored, the text at 40 and the icon at 140.
    const QRect glyphBox(rtl ? width() - start - kGlyph : start, (height() - kGlyph) / 2, kGlyph, kGlyph);
    const QRect textBox(rtl ? start : start + kGlyph + kGap, 0, contentWidth - kGlyph - kGap, height());
    paintGlyph(painter, glyphBox, m_glyph, m_border);
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignHCenter, shown);
}

// A key that clickOnEnter takes stops here; the others go to the base class, which handles Space.
void HeaderOutlineButton::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, event)) {
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace zavod
