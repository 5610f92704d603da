#pragma once

#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"
#include "phone_server/lan_server_status.h"

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>

class QStackedWidget;

namespace zavod {

class EmptyStateView;
class WaiterCard;

// The waiter cards of a page in a grid that puts as many on a row as the width allows, or the
// empty state when the page has none.
class WaitersList : public QWidget {
    Q_OBJECT
public:
    explicit WaitersList(QWidget* parent = nullptr);

    void setWaiters(const QList<Waiter>& waiters, const QHash<QString, WaiterOrderCounts>& counts,
        const QList<ConnectedPhone>& phones);
    QList<WaiterCard*> cards() const { return m_cards; }
    // The card of `waiterId`, or null.
    WaiterCard* cardOf(const QString& waiterId) const;

Q_SIGNALS:
    // The card menu's `key` (or "edit" for a click on the card) for `waiter`.
    void cardAction(const QString& key, const Waiter& waiter);

private:
    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    EmptyStateView* m_empty;
    QList<WaiterCard*> m_cards;
    QHash<QString, WaiterCard*> m_byId;
};

} // namespace zavod
