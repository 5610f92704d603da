#pragma once

#include "cafe/order.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

namespace zavod {

// The open orders as rows of a list: the title as the display text, the other parts by role, and
// the order itself by `orderAt`.
class OpenOrdersModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        totalRole,
        orderTypeRole,
        statusRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setOrders(QList<Order> orders);
    const Order& orderAt(int row) const { return m_orders.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row's title: the short number, then the customer's name and phone when there are any.
    static QString titleOf(const Order& order);
    // The row's subtitle: the local time it was opened, then the delivery address when any.
    static QString subtitleOf(const Order& order);

private:
    QList<Order> m_orders;
};

// Paints one open order per row, all rows one height: the type chip on the leading side, the
// title over the subtitle each in its own direction and cut with an ellipsis, the total over the
// status badge on the trailing side, and a divider between rows.
class OpenOrderRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of every row, its divider included.
    static int rowHeight();
};

} // namespace zavod
