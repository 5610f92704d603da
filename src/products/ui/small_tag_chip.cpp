/*
 * Paints a short bold label on a rounded background, sized to its text. Colours that are not set
 * come from the active theme at paint time.
 */
#include "products/ui/small_tag_chip.h"

#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace zavod {

namespace {

constexpr int kRadius = 4;
constexpr int kPaddingH = 6;
constexpr int kPaddingV = 2;
constexpr int kTextSize = 11;

QFont tagFont()
{
    return activeTheme().font(kTextSize, QFont::Bold);
}

} // namespace

SmallTagChip::SmallTagChip(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    // The layout may neither stretch nor squeeze the chip, so sizeHint() decides its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SmallTagChip::setText(const QString& text)
{
    m_text = text;
    // A new text changes the size hint, so the layout must be told as well as the painting.
    updateGeometry();
    update();
}

void SmallTagChip::setColors(std::optional<QColor> background, std::optional<QColor> text)
{
    m_background = background;
    m_ink = text;
    update();
}

QSize SmallTagChip::sizeHint() const
{
    const QFontMetrics metrics(tagFont());
    // A text 30 wide and 14 high gives a chip of 42 by 18. Measuring must use the font that
    // paintEvent() draws with, or the text would be cut.
    return {metrics.horizontalAdvance(m_text) + 2 * kPaddingH, metrics.height() + 2 * kPaddingV};
}

void SmallTagChip::paintEvent(QPaintEvent* /*event*/)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background.value_or(theme.scheme.surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(m_ink.value_or(theme.scheme.onSurfaceVariant));
    painter.setFont(tagFont());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace zavod
