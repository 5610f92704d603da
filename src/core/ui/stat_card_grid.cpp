/*
 * Lays out cards it owns in equal cells, mirrored for right-to-left. The owner's rule turns a
 * width into a column count, and the placement and the height reported to the parent layout both
 * use it, so the two agree. Placement runs on new cards and on each resize.
 */
#include "core/ui/stat_card_grid.h"

#include "core/ui/stat_card.h"

#include <QResizeEvent>

#include <algorithm>

namespace zavod {

StatCardGrid::StatCardGrid(ColumnRule columnsFor, int preferredWidth, QWidget* parent)
    : QWidget(parent)
    , m_columnsFor(columnsFor)
    , m_preferredWidth(preferredWidth)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatCardGrid::setCards(const QList<StatCard*>& cards)
{
    // The old cards are deleted first, so the new list must not contain any of them.
    qDeleteAll(m_cards);
    m_cards = cards;
    for (StatCard* card : m_cards) {
        card->setParent(this);
        card->show();
    }
    // No rule result is 0, so place() takes the column count as changed.
    m_columns = 0;
    place();
    updateGeometry();
}

int StatCardGrid::cardWidthFor(int width, int columns)
{
    // Three columns in 500 px: (500 - 24) / 3 = 158, leaving 2 px over at the end of the row.
    return std::max(0, (width - (columns - 1) * kGap) / columns);
}

int StatCardGrid::cardHeight() const
{
    return m_cards.isEmpty() ? 0 : m_cards.first()->sizeHint().height();
}

int StatCardGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty()) {
        return 0;
    }
    const int columns = m_columnsFor(width);
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows.
    const auto rows = static_cast<int>((m_cards.size() + columns - 1) / columns);
    return rows * cardHeight() + (rows - 1) * kGap;
}

QSize StatCardGrid::sizeHint() const
{
    return {m_preferredWidth, heightForWidth(width() > 0 ? width() : m_preferredWidth)};
}

QSize StatCardGrid::minimumSizeHint() const
{
    return {0, heightForWidth(width())};
}

void StatCardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void StatCardGrid::place()
{
    const int columns = m_columnsFor(width());
    const int cardWidth = cardWidthFor(width(), columns);
    const int height = cardHeight();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const int offset = column * (cardWidth + kGap);
        const int x = rightToLeft ? width() - offset - cardWidth : offset;
        m_cards[i]->setGeometry(x, row * (height + kGap), cardWidth, height);
    }
    if (columns != m_columns) {
        m_columns = columns;
        // The number of rows changed with the width: the height the panel gives us too.
        updateGeometry();
    }
}

} // namespace zavod
