#pragma once

#include "cafe/order.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QListView;
class QPainter;
class QStackedWidget;

namespace zavod {

class EmptyStateView;
class OrdersTabListModel;
class PaginationBar;

// The rows an `OrdersTabList` shows, each painted straight onto the list.
class OrdersTabRows {
public:
    virtual ~OrdersTabRows() = default;
    virtual int rowCount() const = 0;
    // The height of the row's card when it is `width` wide.
    virtual int rowHeight(int row, int width) const = 0;
    // `pointer` is the pointer's place relative to the card, outside it when elsewhere.
    virtual void paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const = 0;
    // A click at `point` relative to a card `width` wide; `globalPos` is where a menu would open.
    virtual void clicked(int row, int width, const QPoint& point, const QPoint& globalPos) = 0;
};

// A scrolling list of cards of the orders board: 8 logical pixels between them, 14 above the
// first and 20 below the last, 1100 wide and centred when there is room for more than 1140,
// else 20 from each side. Only the cards in sight are measured and painted, so a long list costs
// what a short one does. Does not own its rows.
class OrdersTabList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowGap = 8;
    static constexpr int kTopGap = 14;
    static constexpr int kBottomGap = 20;
    static constexpr int kWideWidth = 1100;
    static constexpr int kWideFrom = 1140;
    static constexpr int kSideMargin = 20;
    // Rows laid out in one pass before the first paint; the rest follow in later passes.
    static constexpr int kBatchSize = 50;

    explicit OrdersTabList(OrdersTabRows* rows, QWidget* parent = nullptr);
    ~OrdersTabList() override;

    // The rows changed: lays the list out again from the top.
    void reset();
    QListView* view() const { return m_view; }
    // The card of `row` inside its item of a list `available` wide.
    static int cardWidth(int available);
    static QRect cardRect(const QRect& item, int row, int count);

private:
    OrdersTabRows* m_rows;
    OrdersTabListModel* m_model;
    QListView* m_view;
};

// What every tab of the board shows under its filters: a divider, the list or, when it has no
// rows, the empty state, and for a paged tab the pager, shown past one page.
class OrdersTabBody : public QWidget {
    Q_OBJECT
public:
    // Takes `filters` and `empty`; `rows` stays the caller's.
    OrdersTabBody(
        QWidget* filters, OrdersTabRows* rows, EmptyStateView* empty, bool paged, QWidget* parent = nullptr);

    OrdersTabList* list() const { return m_list; }
    EmptyStateView* emptyState() const { return m_empty; }
    // Null for a tab that is not paged.
    PaginationBar* pagination() const { return m_pagination; }
    bool showsEmptyState() const;

    // The rows changed.
    void refresh();
    void setPage(int total, int page, int pageSize);

private:
    OrdersTabRows* m_rows;
    OrdersTabList* m_list;
    EmptyStateView* m_empty;
    QStackedWidget* m_stack;
    PaginationBar* m_pagination = nullptr;
};

// The cards of a list of orders, with the card's tap, "Open in POS" and its actions menu handed
// to the functions given.
class OrderCardRows final : public OrdersTabRows {
public:
    std::function<void(const Order&)> onOpenDetail;
    std::function<void(const Order&)> onOpenInPos;
    std::function<void(const Order&, const QPoint& globalPos)> onActions;

    void setOrders(QList<Order> orders) { m_orders = std::move(orders); }
    const QList<Order>& orders() const { return m_orders; }
    void setRightToLeft(bool rightToLeft) { m_rtl = rightToLeft; }

    int rowCount() const override { return int(m_orders.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const override;
    void clicked(int row, int width, const QPoint& point, const QPoint& globalPos) override;

private:
    QList<Order> m_orders;
    bool m_rtl = false;
};

} // namespace zavod
