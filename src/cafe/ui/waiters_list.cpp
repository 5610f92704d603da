#include "cafe/ui/waiters_list.h"

#include "cafe/ui/waiter_card.h"
#include "cafe/waiter_card_content.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/flow_layout.h"
#include "core/ui/theme.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 14;

} // namespace

WaitersList::WaitersList(QWidget* parent)
    : QWidget(parent)
{
    m_grid = new QWidget;
    new FlowLayout(m_grid, kGap, kGap);
    m_grid->layout()->setContentsMargins(20, 16, 20, 20);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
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

void WaitersList::setWaiters(const QList<Waiter>& waiters, const QHash<QString, WaiterOrderCounts>& counts,
    const QList<ConnectedPhone>& phones)
{
    for (WaiterCard* card : std::as_const(m_cards)) {
        m_grid->layout()->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    m_byId.clear();
    for (const Waiter& waiter : waiters) {
        auto* card = new WaiterCard(
            waiterCardContent(waiter, counts.value(waiter.id), phonesOfWaiter(phones, waiter.id)), m_grid);
        connect(card, &WaiterCard::actionRequested, this,
            [this, waiter](const QString& key) { Q_EMIT cardAction(key, waiter); });
        m_grid->layout()->addWidget(card);
        m_cards.append(card);
        m_byId.insert(waiter.id, card);
    }
    m_stack->setCurrentWidget(waiters.isEmpty() ? static_cast<QWidget*>(m_empty) : m_scroll);
}

WaiterCard* WaitersList::cardOf(const QString& waiterId) const
{
    return m_byId.value(waiterId);
}

} // namespace zavod
