/*
 * Draws text whose reading direction comes from its content while its alignment follows the
 * layout, either as one line through a free function or as a widget that wraps, limits and elides.
 * The widget splits its text into lines for a given width in one place, used both for the height
 * it asks for and for painting, so the two agree. Nothing is cached: the lines are worked out
 * again on each call.
 */
#include "core/ui/auto_direction_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace zavod {

using namespace Qt::StringLiterals;

void drawAutoDirectionLine(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment align,
    Qt::LayoutDirection layout)
{
    Qt::Alignment horizontal = QStyle::visualAlignment(layout, align & Qt::AlignHorizontal_Mask);
    // Qt mirrors left and right for right-to-left text unless the alignment is absolute. Leading
    // in a right-to-left layout has become AlignRight by now, and Arabic text would flip it back
    // to the left without this flag.
    if (horizontal & (Qt::AlignLeft | Qt::AlignRight)) {
        horizontal |= Qt::AlignAbsolute;
    }
    QTextOption option(horizontal | (align & Qt::AlignVertical_Mask));
    option.setTextDirection(textDirectionOf(text).value_or(layout));
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, text, option);
}

AutoDirectionText::AutoDirectionText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void AutoDirectionText::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void AutoDirectionText::setMaxLines(int maxLines)
{
    // Negative limits count as 0, which means no limit.
    m_maxLines = qMax(0, maxLines);
    QSizePolicy policy = sizePolicy();
    // Kept in step with hasHeightForWidth(): a single line has the same height at any width.
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void AutoDirectionText::setElide(bool elide)
{
    m_elide = elide;
    update();
}

void AutoDirectionText::setTextAlign(std::optional<TextAlign> align)
{
    m_align = align;
    update();
}

void AutoDirectionText::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

Qt::LayoutDirection AutoDirectionText::textDirection() const
{
    return textDirectionOf(m_text).value_or(layoutDirection());
}

Qt::Alignment AutoDirectionText::effectiveAlignment() const
{
    return resolveTextAlign(m_align, layoutDirection());
}

QStringList AutoDirectionText::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty()) {
        return lines;
    }
    const QFontMetrics metrics(font());
    QTextOption option;
    option.setTextDirection(textDirection());
    // Breaking anywhere is the fallback for a word longer than the line, which would otherwise run
    // past the edge.
    option.setWrapMode(m_maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(m_text, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3 this is taken once two lines are stored; with a limit of 1 it is taken
        // at once, so the whole text becomes the only line. Text that already fits comes back from
        // elidedText unchanged.
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut when asked to.
            QString rest = m_text.mid(line.textStart());
            if (m_elide) {
                rest = metrics.elidedText(rest, Qt::ElideRight, width);
            }
            lines.append(rest);
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// Prefers the whole text on one line whatever the line limit; the height of wrapped text comes
// from heightForWidth.
QSize AutoDirectionText::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(m_text) + 1;
    return {width, metrics.lineSpacing()};
}

QSize AutoDirectionText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // An eliding text keeps room for two ellipses; otherwise the width may shrink to nothing.
    return {m_elide ? metrics.horizontalAdvance(u"…"_s) * 2 : 0, metrics.lineSpacing()};
}

int AutoDirectionText::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // Empty text still takes the height of one line. Three lines at a spacing of 20 take 60.
    return qMax<int>(1, int(linesFor(width).size())) * metrics.lineSpacing();
}

void AutoDirectionText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.value_or(palette().color(QPalette::WindowText)));
    const QFontMetrics metrics(font());
    QTextOption option(effectiveAlignment() | Qt::AlignVCenter);
    option.setTextDirection(textDirection());
    option.setWrapMode(QTextOption::NoWrap);
    const QStringList lines = linesFor(width());
    const int lineHeight = metrics.lineSpacing();
    // Centres the block: three lines of 20 in a height of 100 start at 20. In a height of 50 the
    // result would be -5, so it is held at 0 and the first line stays visible.
    int y = qMax(0, (height() - int(lines.size()) * lineHeight) / 2);
    for (const QString& line : lines) {
        // A wrapped line keeps the space it was broken at, which would shift right-aligned or
        // centred text if not trimmed.
        painter.drawText(QRectF(0, y, width(), lineHeight), line.trimmed(), option);
        y += lineHeight;
    }
}

void AutoDirectionText::changeEvent(QEvent* event)
{
    // A new font changes the line metrics, and a new layout direction changes the alignment and
    // the direction of text that has none of its own.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace zavod
