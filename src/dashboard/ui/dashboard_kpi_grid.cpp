/*
 * Lays the KPI cards out in rows and redoes this only when the number of cards per row changes.
 * Both setCards() and a resize end in arrange(), which compares the new count with m_perRow and
 * rebuilds the nested row layouts on a difference.
 */
#include "dashboard/ui/dashboard_kpi_grid.h"

#include "dashboard/dashboard_layout.h"
#include "dashboard/ui/dashboard_kpi_card.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace zavod {

namespace {

constexpr int kGap = 12;

// Deletes layout items and nested rows but not the cards, which belong to the grid widget and are
// placed again.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

} // namespace

DashboardKpiGrid::DashboardKpiGrid(QWidget* parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(kGap);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// The new list must not contain a card already held here, because the old ones are deleted first.
void DashboardKpiGrid::setCards(const QList<DashboardKpiCard*>& cards)
{
    clear(m_rows);
    qDeleteAll(m_cards);
    m_cards = cards;
    for (DashboardKpiCard* card : m_cards) {
        card->setParent(this);
    }
    // Forces a fresh layout even if the new cards give the same count per row.
    m_perRow = 0;
    arrange(width());
}

void DashboardKpiGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void DashboardKpiGrid::arrange(int width)
{
    const int perRow = kpiCardsPerRow(static_cast<int>(m_cards.size()), width);
    if (perRow == m_perRow) {
        return;
    }
    m_perRow = perRow;
    clear(m_rows);
    if (perRow == 0) {
        return;
    }
    // With 6 cards and perRow 4, the second row starts at index 4, holds two cards and gets two
    // stretches, so its cells match the widths above.
    for (qsizetype first = 0; first < m_cards.size(); first += perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(kGap);
        for (int cell = 0; cell < perRow; ++cell) {
            const qsizetype index = first + cell;
            if (index < m_cards.size()) {
                row->addWidget(m_cards[index], 1);
                // setParent() hides a widget, so each card has to be shown again.
                m_cards[index]->show();
            } else {
                row->addStretch(1);
            }
        }
        m_rows->addLayout(row);
    }
}

} // namespace zavod
