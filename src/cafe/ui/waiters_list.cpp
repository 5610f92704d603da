/*
 * Shows a list of waiters as cards in a scrolling grid, or an empty-state view when there are
 * none. setWaiters rebuilds the cards and then has arrange() place them; a resize calls arrange()
 * alone, which moves the existing cards only when the number of columns changes. Each card's
 * action is passed on as cardAction together with the waiter it was built for.
 */
#include "cafe/ui/waiters_list.h"

#include "cafe/ui/waiter_card.h"
#include "cafe/waiter_card_content.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/theme.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 14;
constexpr int kSideMargin = 20;

} // namespace

WaitersList::WaitersList(QWidget* parent)
    : QWidget(parent)
{
    m_grid = new QWidget;
    m_layout = new QGridLayout(m_grid);
    m_layout->setContentsMargins(kSideMargin, 16, kSideMargin, 20);
    m_layout->setHorizontalSpacing(kGap);
    m_layout->setVerticalSpacing(kGap);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, because QScrollArea turns the widget's background filling on when
    // it takes it over.
    m_grid->setAutoFillBackground(false);
    m_empty = new EmptyStateView(IconGlyph::people, trKey(u"waiters.emptyTitle"_s));
    m_empty->setMessage(trKey(u"waiters.emptyMessage"_s));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_empty);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
    m_stack->setCurrentWidget(m_empty);
}

// Replaces all cards, even for waiters that stay. A waiter without an entry in `counts` gets
// default counts. If an id came twice, both cards would be shown, but cardOf would find the later
// one.
void WaitersList::setWaiters(const QList<Waiter>& waiters, const QHash<QString, WaiterOrderCounts>& counts,
    const QList<ConnectedPhone>& phones)
{
    for (WaiterCard* card : std::as_const(m_cards)) {
        m_layout->removeWidget(card);
        // Deleted later, not at once, since this may run while a card is still emitting its own
        // signal.
        card->deleteLater();
    }
    m_cards.clear();
    m_byId.clear();
    for (const Waiter& waiter : waiters) {
        auto* card = new WaiterCard(
            waiterCardContent(waiter, counts.value(waiter.id), phonesOfWaiter(phones, waiter.id)), m_grid);
        // The lambda keeps its own copy of the waiter, so the signal carries the data the card was
        // built from.
        connect(card, &WaiterCard::actionRequested, this,
            [this, waiter](const QString& key) { Q_EMIT cardAction(key, waiter); });
        m_cards.append(card);
        m_byId.insert(waiter.id, card);
    }
    // Zero is a count arrange() cannot compute, so its early return is skipped and the new cards
    // are placed even at an unchanged width.
    m_columns = 0;
    arrange();
    m_stack->setCurrentWidget(waiters.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
}

void WaitersList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void WaitersList::arrange()
{
    // The scroll bar's width is set aside whether or not it is showing, so its appearance cannot
    // change the number of columns.
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int available = std::max(0, width() - 2 * kSideMargin - scrollBar);
    // n cards need n widths but only n - 1 gaps; adding one gap to the available width makes the
    // division come out right. Two columns thus start at exactly 2 * kWidth + 14 px. A narrower
    // view still gets one column.
    const int columns = std::max(1, (available + kGap) / (WaiterCard::kWidth + kGap));
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    for (WaiterCard* card : std::as_const(m_cards)) {
        m_layout->removeWidget(card);
    }
    // QGridLayout keeps its old columns and rows, with their stretch, after the items are gone.
    // Without the reset, going from three columns to four would leave the stretch on column 3,
    // which now holds cards.
    for (int i = 0; i < m_layout->columnCount(); ++i) {
        m_layout->setColumnStretch(i, 0);
    }
    for (int i = 0; i < m_layout->rowCount(); ++i) {
        m_layout->setRowStretch(i, 0);
    }
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_layout->addWidget(m_cards.at(i), static_cast<int>(i / columns), static_cast<int>(i % columns),
            Qt::AlignTop | Qt::AlignLeading);
    }
    // What is left of the width and height stays empty after the last column and row.
    m_layout->setColumnStretch(columns, 1);
    // Rounds up to the number of rows in use, which is also the index of the first free row: 7
    // cards in 3 columns fill rows 0 to 2, and row 3 takes the stretch.
    m_layout->setRowStretch(static_cast<int>((m_cards.size() + columns - 1) / columns), 1);
}

WaiterCard* WaitersList::cardOf(const QString& waiterId) const
{
    return m_byId.value(waiterId);
}

} // namespace zavod
