/*
 * Paints a card with a tinted icon box beside a column of label, value and optional subtitle. The
 * setters store what to show and ask for a repaint; those that can alter the height also call
 * `updateGeometry`, so that the layout reads `sizeHint` again. `sizeHint` works from fonts and
 * line counts, and `paintEvent` then fits the texts to the width it got: the label wraps and is
 * cut with an ellipsis, while value and subtitle shrink.
 */
#include "core/ui/stat_card.h"

#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"

#include <QPainter>

#include <algorithm>

namespace zavod {

namespace {
constexpr int kPadding = 16;
constexpr int kIconBox = 42;
constexpr int kIconSize = 22;
constexpr int kGap = 14;
constexpr int kLabelSize = 13;
constexpr int kSubtitleSize = 12;
constexpr qreal kTint = 0.12;

// Draws `text` on one line in `rect`, shrinking the font until it fits the width.
void drawFitted(
    QPainter& painter, const QRect& rect, const QString& text, QFont font, Qt::LayoutDirection layout)
{
    int size = font.pixelSize();
    // Shrinking stops at 8 px; a text still too wide then is drawn at that size.
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > rect.width()) {
        font.setPixelSize(--size);
    }
    painter.setFont(font);
    drawAutoDirectionLine(painter, rect, text, Qt::AlignLeading | Qt::AlignVCenter, layout);
}
// `text` broken at spaces into at most `maxLines` lines of `width`, the last cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFontMetrics& metrics, int width, int maxLines)
{
    if (maxLines <= 1 || metrics.horizontalAdvance(text) <= width) {
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    }
    QStringList lines;
    QString rest = text;
    // Fills all lines but the last, which is kept for the whole remainder. With two lines and room
    // for "total sales", the text "total sales today" gives that line here, and "today" is added
    // after the loop.
    while (!rest.isEmpty() && lines.size() + 1 < maxLines) {
        const QStringList words = rest.split(u' ');
        QString line = words.first();
        // The first word is taken even if it is too wide, and is then cut with an ellipsis;
        // without that the loop would never move on.
        qsizetype used = 1;
        while (used < words.size() && metrics.horizontalAdvance(line + u' ' + words[used]) <= width) {
            line += u' ' + words[used++];
        }
        lines.append(metrics.elidedText(line, Qt::ElideRight, width));
        rest = words.mid(used).join(u' ');
    }
    if (!rest.isEmpty()) {
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    }
    return lines;
}
} // namespace

StatCard::StatCard(const QString& label, const QString& value, IconGlyph glyph, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_glyph(glyph)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatCard::setLabel(const QString& label)
{
    // The height depends on the fonts and not on this text, so a repaint is enough.
    m_label = label;
    update();
}

void StatCard::setValue(const QString& value)
{
    m_value = value;
    update();
}

void StatCard::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    // The first subtitle adds a line to the height, and removing it takes the line away.
    updateGeometry();
    update();
}

void StatCard::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

void StatCard::setValueStyle(int pixelSize, QFont::Weight weight, std::optional<QColor> color)
{
    m_valueSize = pixelSize;
    m_valueWeight = weight;
    m_valueColor = color;
    updateGeometry();
    update();
}

void StatCard::setLabelLines(int lines)
{
    // Zero or less counts as one line, so the height keeps room for a label.
    m_labelLines = std::max(1, lines);
    updateGeometry();
    update();
}

QFont StatCard::valueFont() const
{
    return activeTheme().font(m_valueSize, m_valueWeight);
}

QSize StatCard::sizeHint() const
{
    const AppTheme& theme = activeTheme();
    // Room for all the allowed label lines is counted even if the label needs fewer, so the height
    // does not depend on the width or the wording.
    int text = m_labelLines * QFontMetrics(theme.font(kLabelSize, QFont::Medium)).height() + 4
        + QFontMetrics(valueFont()).height();
    if (!m_subtitle.isEmpty()) {
        text += 2 + QFontMetrics(theme.font(kSubtitleSize)).height();
    }
    // The taller of icon box and texts decides: texts of 36 px give 32 + 42 = 74, texts of 50 px
    // give 82.
    return {220, 2 * kPadding + qMax(kIconBox, text)};
}

QSize StatCard::minimumSizeHint() const
{
    // Leaves the text column at least 60 px, 148 in all.
    return {2 * kPadding + kIconBox + kGap + 60, sizeHint().height()};
}

void StatCard::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    const QColor accent = m_color.value_or(theme.scheme.primary);
    const qreal radius = theme.surfaces.cardRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    painter.setBrush(theme.scheme.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The + 1 makes up for `QRect::right` being the last pixel inside, so the box ends flush with
    // the padding.
    const int iconX = rtl ? inner.right() - kIconBox + 1 : inner.left();
    const QRect iconBox(iconX, inner.top() + (inner.height() - kIconBox) / 2, kIconBox, kIconBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(accent, kTint));
    painter.drawRoundedRect(iconBox, radius, radius);
    const int iconInset = (kIconBox - kIconSize) / 2;
    paintGlyph(painter, iconBox.adjusted(iconInset, iconInset, -iconInset, -iconInset), m_glyph, accent);

    // Cuts the icon box and its gap off the leading side, which is the right one in a
    // right-to-left layout.
    QRect column = inner.adjusted(rtl ? 0 : kIconBox + kGap, 0, rtl ? -(kIconBox + kGap) : 0, 0);
    const QFont labelFont = theme.font(kLabelSize, QFont::Medium);
    const QFont valueFont = this->valueFont();
    const QFont subtitleFont = theme.font(kSubtitleSize);
    const QFontMetrics labelMetrics(labelFont);
    const QStringList labelLines = wrapLines(m_label, labelMetrics, column.width(), m_labelLines);
    const int labelLineHeight = labelMetrics.height();
    const int labelHeight = labelLineHeight * static_cast<int>(labelLines.size());
    const int valueHeight = QFontMetrics(valueFont).height();
    const int subtitleHeight = m_subtitle.isEmpty() ? 0 : 2 + QFontMetrics(subtitleFont).height();
    // Centres the block by the label lines really drawn, so a short label leaves equal space above
    // and below. `subtitleHeight` already holds the gap of 2 above the subtitle, which is why that
    // gap is taken off again when the subtitle is drawn.
    int y = column.top() + (column.height() - (labelHeight + 4 + valueHeight + subtitleHeight)) / 2;
    const Qt::LayoutDirection layout = layoutDirection();

    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.setFont(labelFont);
    for (const QString& line : labelLines) {
        drawAutoDirectionLine(painter, QRect(column.left(), y, column.width(), labelLineHeight), line,
            Qt::AlignLeading | Qt::AlignVCenter, layout);
        y += labelLineHeight;
    }
    y += 4;
    painter.setPen(m_valueColor.value_or(theme.scheme.onSurface));
    // The row keeps the height of the full-size font even when the value shrinks, so the subtitle
    // does not move with the length of the value.
    drawFitted(painter, QRect(column.left(), y, column.width(), valueHeight), m_value, valueFont, layout);
    y += valueHeight + 2;
    if (!m_subtitle.isEmpty()) {
        painter.setPen(theme.scheme.onSurfaceVariant);
        drawFitted(painter, QRect(column.left(), y, column.width(), subtitleHeight - 2), m_subtitle,
            subtitleFont, layout);
    }
}

} // namespace zavod
