/*
 * Holds the small widgets the side navigation is assembled from. The pressable base records hover
 * and keyboard focus in its event handlers, each of which requests a repaint; a subclass then
 * calls paintStateFill from its own paintEvent, before drawing its glyph. The avatar, brand mark
 * and divider only paint themselves. Panel colours are looked up while painting, so no widget
 * stores them.
 */
#include "navigation/ui/side_nav_parts.h"

#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "navigation/ui/side_nav_theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

namespace {

// Asks for the active theme at each call, so callers should not keep the reference from one paint
// to the next.
const SideNavTheme& panelTheme()
{
    return sideNavTheme(activeTheme());
}

constexpr int kButtonRadius = 8;

} // namespace

// A square of 20 in an area of 36 by 36 starts at (8, 8). One larger than the area overhangs
// evenly on all sides.
QRectF centredSquare(const QRectF& area, qreal side)
{
    QRectF square(0, 0, side, side);
    square.moveCenter(area.center());
    return square;
}

SideNavPressable::SideNavPressable(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves the keyboard focus where it was, so a scanner burst that
    // follows still reaches the page rather than this button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void SideNavPressable::paintStateFill(
    QPainter& painter, const QPainterPath& shape, const SideNavTheme& theme) const
{
    // A default QColor is invalid, which stands for no state and draws nothing. At most one fill
    // is drawn, pressed before focus before hover: a focused button under the pointer shows the
    // focus colour.
    QColor fill;
    if (isDown()) {
        fill = theme.splash;
    } else if (m_keyboardFocus) {
        fill = theme.focus;
    } else if (m_hovered) {
        fill = theme.palette.hover;
    }
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(shape);
    }
}

void SideNavPressable::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SideNavPressable::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SideNavPressable::focusInEvent(QFocusEvent* event)
{
    // Focus that arrives for another reason, such as the window becoming active again, clears the
    // flag, so the fill marks only focus reached by Tab or Shift+Tab.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void SideNavPressable::keyPressEvent(QKeyEvent* event)
{
    // A true result means the key has been used up here. Other keys must reach the base class,
    // which presses the button on Space.
    if (!clickOnEnter(*this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

void SideNavPressable::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

SideNavIconButton::SideNavIconButton(
    IconGlyph glyph, bool mirroredInRtl, const QString& tooltip, QWidget* parent)
    : SideNavPressable(parent)
    , m_glyph(glyph)
    , m_mirroredInRtl(mirroredInRtl)
{
    setFixedSize(kSize, kSize);
    setToolTip(tooltip);
    // The button shows no text, so the tool tip is also what a screen reader gets.
    setAccessibleName(tooltip);
}

void SideNavIconButton::paintEvent(QPaintEvent*)
{
    const SideNavTheme& theme = panelTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
    paintStateFill(painter, shape, theme);
    // Both conditions are needed: glyphs without a direction keep their shape in a right-to-left
    // layout.
    const bool mirror = m_mirroredInRtl && layoutDirection() == Qt::RightToLeft;
    paintGlyph(painter, centredSquare(rect(), kGlyphSize), m_glyph, theme.palette.muted, mirror);
}

SideNavAvatar::SideNavAvatar(QWidget* parent)
    : QWidget(parent)
{
    // The side is the diameter, 32, so the ellipse that fills the widget in paintEvent is a
    // circle.
    setFixedSize(2 * kRadius, 2 * kRadius);
}

void SideNavAvatar::paintEvent(QPaintEvent*)
{
    const SideNavTheme& theme = panelTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.palette.avatarBackground);
    painter.drawEllipse(QRectF(rect()));
    // In the dark theme the palette's text is a light grey; the avatar glyph uses full white
    // instead.
    const QColor glyph = theme.isDark() ? QColor(Qt::white) : theme.palette.text;
    paintGlyph(painter, centredSquare(rect(), kGlyphSize), IconGlyph::person, glyph);
}

SideNavBrandMark::SideNavBrandMark(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
}

void SideNavBrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Top-left to bottom-right in both reading directions: the mark is a picture, not text.
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0.0, kBrandGradientStart);
    gradient.setColorAt(1.0, kBrandGradientEnd);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, kRadius, kRadius);
    paintGlyph(painter, centredSquare(box, kGlyphSize), IconGlyph::storefront, Qt::white);
}

SideNavDivider::SideNavDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SideNavDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), panelTheme().palette.divider);
}

} // namespace zavod
