/*
 * Shows rows of cards in a `QListView` without a widget per row. The model reports only how many
 * rows there are, and the delegate passes measuring, painting and clicks to an `OrdersTabRows`
 * object, using the shared card geometry so that a click lands on what was painted.
 * `OrderCardRows` answers by building an `OrderListCard` afresh for each request. `OrdersTabBody`
 * puts the list, an empty state and an optional pager under the filters. Nothing here observes the
 * rows, so after changing them the caller has to call `refresh()`.
 */
#include "cafe/ui/orders_tab_list.h"

#include "cafe/ui/order_list_card.h"
#include "core/page_summary.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/theme.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

// Holds no copy of the rows: the count is read through the borrowed pointer each time, so the rows
// object must stay alive as long as the view may ask.
class OrdersTabListModel : public QAbstractListModel {
public:
    OrdersTabListModel(OrdersTabRows* rows, QObject* parent)
        : QAbstractListModel(parent)
        , m_rows(rows)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent is a row of this flat list, and rows have no children.
        return parent.isValid() ? 0 : m_rows->rowCount();
    }

    // No role is served, because the delegate works from the row number alone.
    QVariant data(const QModelIndex&, int) const override { return {}; }

    void reset()
    {
        // Nothing happens between the two calls because the rows have already changed. The pair
        // makes the view drop its layout and ask for count and heights again.
        beginResetModel();
        endResetModel();
    }

private:
    OrdersTabRows* m_rows;
};

namespace {

// Measures and paints the rows through `OrdersTabRows`, and hands clicks to it.
class OrdersTabDelegate final : public QStyledItemDelegate {
public:
    OrdersTabDelegate(OrdersTabRows* rows, QListView* view)
        : QStyledItemDelegate(view)
        , m_rows(rows)
        , m_view(view)
    {
    }

    // The gaps are part of the item, since the view itself adds no spacing. With cards 100 high,
    // three rows give items of 122 (14 + 100 + 8), 108 and 120 (100 + 20); a single row gets both
    // outer gaps, 134. `cardRect` subtracts the same gaps, so the two must change together.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int count = m_rows->rowCount();
        const int available = m_view->viewport()->width();
        const int card = m_rows->rowHeight(row, OrdersTabList::cardWidth(available));
        const int above = row == 0 ? OrdersTabList::kTopGap : 0;
        const int below = row == count - 1 ? OrdersTabList::kBottomGap : OrdersTabList::kRowGap;
        return {available, above + card + below};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect card = OrdersTabList::cardRect(option.rect, index.row(), m_rows->rowCount());
        // Turned into card coordinates; for rows the pointer is not on, it falls outside the card.
        const QPoint pointer = m_view->viewport()->mapFromGlobal(QCursor::pos()) - card.topLeft();
        // The cursor position alone is not enough: it can lie within the viewport's area while
        // another window covers it. The point (-1, -1) then stands for "not on the card".
        const bool under = m_view->viewport()->underMouse();
        m_rows->paintRow(*painter, card, index.row(), under ? pointer : QPoint(-1, -1));
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        const QRect card = OrdersTabList::cardRect(option.rect, index.row(), m_rows->rowCount());
        const QPoint point = mouse->position().toPoint() - card.topLeft();
        // The item's rectangle includes the gaps, so a release there is not a click on the card.
        // In row 0, a release 5 pixels below the item's top gives y = 5 - 14 = -9 and is refused.
        if (!QRect(QPoint(0, 0), card.size()).contains(point)) {
            return false;
        }
        // The card's width goes along so that the rows can rebuild the very layout that was
        // painted and find the part at `point`.
        m_rows->clicked(index.row(), card.width(), point, mouse->globalPosition().toPoint());
        return true;
    }

private:
    OrdersTabRows* m_rows;
    QListView* m_view;
};

// Repaints the row under the pointer as it moves, so that the button under it lights up.
class HoverRepainter final : public QObject {
public:
    explicit HoverRepainter(QListView* view)
        : QObject(view)
        , m_view(view)
    {
        // In a scroll area the mouse events go to the viewport, not to the view, so the filter
        // sits there. Tracking is needed to receive moves while no button is held.
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
            // The whole viewport is repainted, so the card the pointer has just left loses its
            // highlight too.
            m_view->viewport()->update();
        }
        return false;
    }

private:
    QListView* m_view;
};

} // namespace

OrdersTabList::OrdersTabList(OrdersTabRows* rows, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
{
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("ordersTabListView"));
    m_model = new OrdersTabListModel(rows, this);
    m_view->setModel(m_model);
    // The view does not take ownership of a delegate; it is freed because the view is also its
    // parent.
    m_view->setItemDelegate(new OrdersTabDelegate(rows, m_view));
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setUniformItemSizes(false);
    // A card's height can depend on its width, so a resize has to lay the items out again.
    m_view->setResizeMode(QListView::Adjust);
    m_view->setLayoutMode(QListView::Batched);
    // With 120 rows the passes take 50, 50 and 20.
    m_view->setBatchSize(kBatchSize);
    m_view->setMouseTracking(true);
    m_view->setStyleSheet(QStringLiteral("#ordersTabListView { background: transparent; }"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setCursor(Qt::PointingHandCursor);
    // The pointer is not kept because the view, as its parent, deletes it.
    new HoverRepainter(m_view);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

OrdersTabList::~OrdersTabList() = default;

void OrdersTabList::reset()
{
    m_model->reset();
}

int OrdersTabList::cardWidth(int available)
{
    // Both branches meet at the limit: 1140 gives 1140 - 40 = 1100, and 1400 also gives 1100. A
    // list 800 wide gets 760, and one under 40 gets 0 rather than a negative width.
    return available > kWideFrom ? kWideWidth : std::max(0, available - 2 * kSideMargin);
}

// Undoes what `sizeHint` added. The first of several rows, in an item 1400 wide and 122 high, gets
// a card 150 from the left, 14 down, 1100 wide and 100 high.
QRect OrdersTabList::cardRect(const QRect& item, int row, int count)
{
    const int width = cardWidth(item.width());
    const int above = row == 0 ? kTopGap : 0;
    const int below = row == count - 1 ? kBottomGap : kRowGap;
    return QRect(item.left() + (item.width() - width) / 2, item.top() + above, width,
        std::max(0, item.height() - above - below));
}

OrdersTabBody::OrdersTabBody(
    QWidget* filters, OrdersTabRows* rows, EmptyStateView* empty, bool paged, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_empty(empty)
{
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, QStringLiteral("divider"));
    m_list = new OrdersTabList(rows);
    m_stack = new QStackedWidget;
    // The first widget added becomes the current one, so the list shows until the first
    // `refresh()`, even when there are no rows.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filters);
    column->addWidget(divider);
    column->addWidget(m_stack, 1);
    if (paged) {
        m_pagination = new PaginationBar;
        // Hidden until `setPage` learns that there is more than one page.
        m_pagination->setVisible(false);
        column->addWidget(m_pagination);
    }
}

bool OrdersTabBody::showsEmptyState() const
{
    // Tells what the last `refresh()` chose, not what the row count is now.
    return m_stack->currentWidget() == m_empty;
}

void OrdersTabBody::refresh()
{
    m_list->reset();
    m_stack->setCurrentWidget(m_rows->rowCount() == 0 ? static_cast<QWidget*>(m_empty) : m_list);
}

void OrdersTabBody::setPage(int total, int page, int pageSize)
{
    // A tab built without paging has no bar, so the call does nothing.
    if (!m_pagination) {
        return;
    }
    m_pagination->setState(total, page, pageSize);
    m_pagination->setVisible(summarizePage(total, page, pageSize).pageCount > 1);
}

int OrderCardRows::rowHeight(int row, int width) const
{
    return OrderListCard(m_orders.at(row), width, m_rtl).height();
}

void OrderCardRows::paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const
{
    // The order, width and direction are the same inputs that `rowHeight` and `clicked` use; if
    // one differed, the highlighted part and the clicked part would no longer agree.
    const OrderListCard layout(m_orders.at(row), card.width(), m_rtl);
    layout.paint(painter, card.topLeft(), layout.partAt(pointer));
}

void OrderCardRows::clicked(int row, int width, const QPoint& point, const QPoint& globalPos)
{
    // A copy, so that it stays valid if a callback replaces the orders while it runs.
    const Order order = m_orders.at(row);
    const OrderListCard card(order, width, m_rtl);
    switch (card.partAt(point)) {
    case OrderCardPart::openInPos:
        // Calling an empty `std::function` throws, so each callback is optional only thanks to its
        // check.
        if (onOpenInPos) {
            onOpenInPos(order);
        }
        break;
    case OrderCardPart::actions:
        if (onActions) {
            onActions(order, globalPos);
        }
        break;
    case OrderCardPart::card:
        if (onOpenDetail) {
            onOpenDetail(order);
        }
        break;
    case OrderCardPart::none:
        break;
    }
}

} // namespace zavod
