#pragma once

#include "cafe/lan_server_status.h"
#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QString>

class QGridLayout;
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

    // Cards on one row of the grid at the current width.
    int columns() const { return m_columns; }

Q_SIGNALS:
    // The card menu's `key` (or "edit" for a click on the card) for `waiter`.
    void cardAction(const QString& key, const Waiter& waiter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the cards row by row, as many on a row as the width takes, each row as high as its
    // tallest card.
    void arrange();

    QStackedWidget* m_stack;
    QGridLayout* m_layout;
    int m_columns = 0;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    EmptyStateView* m_empty;
    QList<WaiterCard*> m_cards;
    QHash<QString, WaiterCard*> m_byId;
};

} // namespace zavod
