/*
 * Wraps a row of widgets onto further lines for Qt's layout system. One routine, arrange, does
 * both the measuring and the placing: heightForWidth runs it without touching the items and
 * setGeometry runs it for real, so the height promised to Qt matches the lines later laid out. The
 * layout owns the items it is given until takeAt hands one back.
 */
#include "core/ui/flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace zavod {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line holding everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        // The gap counts only between items: widths 40 and 60 with a spacing of 10 give 110.
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = area.y();

    const auto flush = [&] {
        int x = 0;
        for (QLayoutItem* item : std::as_const(line)) {
            const QSize size = item->sizeHint();
            if (apply) {
                // QRect::right() is the last pixel inside the area, so the 1 turns it into the
                // outer edge before measuring leftwards.
                const int left = rightToLeft ? area.right() + 1 - x - size.width() : area.x() + x;
                item->setGeometry(QRect(QPoint(left, y + lineHeight - size.height()), size));
            }
            x += size.width() + m_spacing;
        }
        y += lineHeight;
    };

    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        const int needed = lineWidth + (line.isEmpty() ? 0 : m_spacing) + size.width();
        // An item wider than the area still gets a line of its own, because an empty line never
        // wraps. With a width of 200 and a spacing of 10, items of 90, 90 and 50 need 90, 190 and
        // then 250, so the third starts a new line.
        if (!line.isEmpty() && needed > area.width()) {
            flush();
            y += m_lineSpacing;
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : m_spacing) + size.width();
        lineHeight = qMax(lineHeight, size.height());
        line.append(item);
    }
    if (!line.isEmpty()) {
        // The last line is still pending here; no line gap follows it.
        flush();
    }
    const QMargins margins = contentsMargins();
    return y - area.y() + margins.top() + margins.bottom();
}

} // namespace zavod
