/*
 * Implements a themed push button with an optional leading glyph and a busy state. Whether it can
 * be pressed follows from the action and the loading flag, so updateEnabled has to run after
 * either changes. Clicks from mouse and keyboard meet in the clicked signal, whose handler runs
 * the action. sizeHint and paintEvent each work out the same padding, lead size and gap, so a
 * change to the layout in one has to be made in the other.
 */
#include "core/ui/app_button.h"

#include "core/ui/accent_gradient_fill.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zavod {

// Returns true for Return and Enter even when no click follows, as with a disabled button or a
// held key, so that the caller does not pass the event on.
bool clickOnEnter(QAbstractButton& button, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    // A held key clicks once, not once per repeat.
    if (button.isEnabled() && !event->isAutoRepeat()) {
        button.click();
    }
    event->accept();
    return true;
}

namespace {
constexpr int kIconSize = 18;
constexpr int kRingSize = 16;
constexpr qreal kRingStroke = 2.0;
constexpr int kIconGap = 8;
constexpr int kMinimumWidth = 64;
// 1000 / 16 gives about 62 repaints a second while the ring turns.
constexpr int kRingFrameMs = 16;
} // namespace

AppButton::AppButton(const QString& label, AppButtonVariant variant, QWidget* parent)
    : QAbstractButton(parent)
    , m_variant(variant)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Keyboard users reach buttons with Tab; a mouse click does not leave a focus overlay behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setExpand(false);
    m_ringFrames.setInterval(kRingFrameMs);
    connect(&m_ringFrames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Holds the rule even if a caller enables the button directly with setEnabled: without an
        // action, or while loading, a click does nothing.
        if (m_action && !m_loading) {
            m_action();
        }
    });
    // No action is set yet, so the button starts out disabled until setOnPressed supplies one.
    updateEnabled();
}

void AppButton::setOnPressed(std::function<void()> action)
{
    m_action = std::move(action);
    updateEnabled();
}

void AppButton::setGlyph(std::optional<IconGlyph> glyph)
{
    m_glyph = glyph;
    // A glyph changes the preferred width, so the layout has to ask for sizeHint again; update
    // alone would only repaint at the old size.
    updateGeometry();
    update();
}

void AppButton::setGlyphMirroredInRtl(bool mirrored)
{
    m_glyphMirroredInRtl = mirrored;
    update();
}

bool AppButton::isGlyphMirrored() const
{
    // Worked out at each call, so a later change of layout direction is followed without setting
    // the flag again.
    return m_glyphMirroredInRtl && layoutDirection() == Qt::RightToLeft;
}

void AppButton::setLoading(bool loading)
{
    if (m_loading == loading) {
        return;
    }
    m_loading = loading;
    // The timer runs only during loading, so an idle button causes no steady repainting.
    if (loading) {
        m_ringFrames.start();
    } else {
        m_ringFrames.stop();
    }
    updateEnabled();
    updateGeometry();
    update();
}

void AppButton::setExpand(bool expand)
{
    // Only the width can grow; the height stays at what sizeHint gives in both cases.
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppButton::setVariant(AppButtonVariant variant)
{
    m_variant = variant;
    updateGeometry();
    update();
}

void AppButton::setFillColor(std::optional<QColor> color)
{
    m_fillColor = color;
    update();
}

void AppButton::updateEnabled()
{
    // Loading leaves m_action in place, so the button becomes usable again by itself once loading
    // ends.
    setEnabled(m_action && !m_loading);
}

bool AppButton::isFilled() const
{
    return m_variant == AppButtonVariant::primary || m_variant == AppButtonVariant::danger;
}

QMargins AppButton::padding() const
{
    const AppTheme& theme = activeTheme();
    const bool flat = m_variant == AppButtonVariant::text;
    const int h = theme.densityAdjusted(
        flat ? theme.button.textPaddingHorizontal : theme.button.filledPaddingHorizontal);
    const int v
        = theme.densityAdjusted(flat ? theme.button.textPaddingVertical : theme.button.filledPaddingVertical);
    return {h, v, h, v};
}

QColor AppButton::fillColor() const
{
    const AppTheme& theme = activeTheme();
    if (!isFilled()) {
        return Qt::transparent;
    }
    // Tested before m_fillColor, so a disabled button looks disabled even when the caller has set
    // a colour of its own.
    if (!isEnabled()) {
        return withOpacity(theme.scheme.onSurface, theme.button.disabledFillOpacity);
    }
    // The caller's colour wins over the variant, for danger as well as primary. If it equals a
    // theme's primary colour, painting turns it into the gradient.
    if (m_fillColor) {
        return *m_fillColor;
    }
    return m_variant == AppButtonVariant::danger ? theme.scheme.error : theme.scheme.primary;
}

QColor AppButton::contentColor() const
{
    const AppTheme& theme = activeTheme();
    if (!isEnabled()) {
        return withOpacity(theme.scheme.onSurface, theme.button.disabledTextOpacity);
    }
    switch (m_variant) {
    case AppButtonVariant::primary:
        // The same test that AccentGradientFill::paint makes, so both arrive at white over the
        // gradient. A primary button with another flat colour gets onPrimary.
        return AccentGradientFill::appliesTo(fillColor()) ? QColor(Qt::white) : theme.scheme.onPrimary;
    case AppButtonVariant::danger:
        return theme.scheme.onError;
    case AppButtonVariant::secondary:
    case AppButtonVariant::text:
        return theme.scheme.primary;
    }
    return theme.scheme.primary;
}

QSize AppButton::sizeHint() const
{
    const AppTheme& theme = activeTheme();
    const QFontMetricsF metrics(theme.font(theme.button.textSize, theme.button.weight));
    const bool hasLead = m_loading || m_glyph.has_value();
    // With a label, the ring takes 16 + 8 = 24 pixels and a glyph 18 + 8 = 26. Without a label the
    // gap falls away.
    const int lead = hasLead ? (m_loading ? kRingSize : kIconSize) + (text().isEmpty() ? 0 : kIconGap) : 0;
    const QMargins pad = padding();
    // The icon size is used for the smaller ring too, so the height does not change when loading
    // replaces a glyph.
    const int contentHeight = qMax(qCeil(metrics.height()), hasLead ? kIconSize : 0);
    // Whole pixels rounded up, so the label is never cut by a fraction of a pixel.
    const int width = pad.left() + lead + qCeil(metrics.horizontalAdvance(text())) + 1 + pad.right();
    return {qMax(width, kMinimumWidth), pad.top() + contentHeight + pad.bottom()};
}

QSize AppButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button below the width of its label; paintEvent then shortens the
    // text with an ellipsis.
    return {kMinimumWidth, sizeHint().height()};
}

void AppButton::keyPressEvent(QKeyEvent* event)
{
    // Other keys go on to the base class, which handles Space.
    if (!clickOnEnter(*this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

void AppButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppButton::focusInEvent(QFocusEvent* event)
{
    // Only focus reached from the keyboard is shown: a dialog's first button is not "hovered".
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void AppButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, theme.button.radius, theme.button.radius);

    QColor content = contentColor();
    if (isFilled()) {
        content = AccentGradientFill::paint(painter, shape, fillColor(), content);
    } else if (m_variant == AppButtonVariant::secondary) {
        const QColor border = isEnabled() ? theme.fixed.fieldBorder : theme.scheme.outlineVariant;
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the whole line
        // inside the widget instead of having its outer half cut off.
        painter.drawRoundedRect(
            frame.adjusted(0.5, 0.5, -0.5, -0.5), theme.button.radius, theme.button.radius);
    }

    if (isEnabled()) {
        qreal overlay = 0.0;
        // Pressed is tested first, because a button held down by the mouse is usually hovered as
        // well. The overlay goes over the fill but under the icon and label, which are drawn
        // later.
        if (isDown()) {
            overlay = theme.button.pressedOverlay;
        } else if (m_hovered || m_keyboardFocus) {
            overlay = theme.button.hoverOverlay;
        }
        if (overlay > 0.0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(content, overlay));
            painter.drawPath(shape);
        }
    }

    const QFont font = theme.font(theme.button.textSize, theme.button.weight);
    const QFontMetrics metrics(font);
    const QMargins pad = padding();
    const QRect inner = rect().marginsRemoved(pad);
    const bool hasLead = m_loading || m_glyph.has_value();
    const int leadSize = m_loading ? kRingSize : kIconSize;
    const int gap = text().isEmpty() ? 0 : kIconGap;
    const int available = inner.width() - (hasLead ? leadSize + gap : 0);
    // The room can fall below zero in a very narrow button, hence the lower limit of 0 for the
    // label's width.
    const QString label = metrics.elidedText(text(), Qt::ElideRight, qMax(0, available));
    const int contentWidth = (hasLead ? leadSize + gap : 0) + metrics.horizontalAdvance(label);
    // The icon comes first in reading order: on the right in a right-to-left screen.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Icon and label are centred as one block. With an inner width of 100, a glyph and a label 40
    // wide, the block is 18 + 8 + 40 = 66 and starts 17 in. Left to right, the glyph is at 17 and
    // the label at 43; right to left, the label is at 17 and the glyph at 17 + 66 - 18 = 65.
    int x = inner.left() + (inner.width() - contentWidth) / 2;
    QRect leadRect;
    QRect textRect;
    if (hasLead) {
        const int leadX = rtl ? x + contentWidth - leadSize : x;
        leadRect = QRect(leadX, inner.top() + (inner.height() - leadSize) / 2, leadSize, leadSize);
        textRect
            = QRect(rtl ? x : x + leadSize + gap, inner.top(), contentWidth - leadSize - gap, inner.height());
    } else {
        textRect = QRect(x, inner.top(), contentWidth, inner.height());
    }
    // The ring takes the place of the glyph while loading. Its position comes from a clock read at
    // each paint, so the timer only has to ask for repaints.
    if (m_loading) {
        ProgressRing::paintRing(painter, leadRect, kRingStroke, content, ProgressRing::animationClockMs());
    } else if (m_glyph) {
        paintGlyph(painter, leadRect, *m_glyph, content, isGlyphMirrored());
    }
    painter.setFont(font);
    painter.setPen(content);
    painter.drawText(textRect, Qt::AlignCenter, label);
}

} // namespace zavod
