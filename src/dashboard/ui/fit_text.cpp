/*
 * Paints a single line of text in the largest size, up to the set font, that fits the current
 * width. The fit is worked out again on each paint, so a resize needs no extra handling.
 */
#include "dashboard/ui/fit_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace zavod {

namespace {

constexpr qreal kSmallestPixels = 8;

} // namespace

FitText::FitText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font())
{
    // The ignored width lets a layout make the widget narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void FitText::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

void FitText::setTextFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void FitText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void FitText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QFont FitText::fittedFont() const
{
    QFont fitted = m_font;
    const qreal available = width();
    // A font set in points reports a pixel size of -1, so the resolved size is used instead. A
    // 14-pixel font then tries 13, 12 and so on, stopping at 8 even if the text is still too wide.
    qreal pixels = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
    while (pixels > kSmallestPixels && QFontMetricsF(fitted).horizontalAdvance(m_text) > available) {
        pixels -= 1;
        fitted.setPixelSize(static_cast<int>(pixels));
    }
    return fitted;
}

QSize FitText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // The added 1 makes up for the fraction lost in the cast.
    return {static_cast<int>(metrics.horizontalAdvance(m_text)) + 1, static_cast<int>(metrics.height()) + 1};
}

QSize FitText::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void FitText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(fittedFont());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), m_alignment);
    painter.drawText(rect(), static_cast<int>(horizontal | Qt::TextSingleLine), m_text);
}

} // namespace zavod
