#pragma once

#include "cafe/order_item.h"
#include "data/row.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One café order (a row of orders) with the values joined from its table, its waiter and its
// lines. Amounts are minor units; times are UTC.
struct Order {
    QString id;
    QString orderNo; // "ORD-yyyyMMdd-0001"
    QString orderType; // "dine_in", "takeaway" or "delivery"
    QString status; // "open", "bill_requested", "billed", "closed" or "cancelled"
    std::optional<QString> tableId;
    std::optional<QString> waiterId;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> deliveryAddress;
    std::optional<QString> notes;
    int guests = 0;
    qint64 subtotal = 0;
    qint64 discountAmount = 0;
    qint64 total = 0;
    std::optional<QString> saleId;
    std::optional<QString> source; // "pos", "waiter_app" or "phone"
    std::optional<QString> createdByType; // "user" or "waiter"
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    qint64 revision = 0;
    QDateTime openedAt;
    std::optional<QDateTime> billRequestedAt;
    std::optional<QDateTime> billedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> cancelReason;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> tableName; // joined
    std::optional<QString> waiterName; // joined
    int itemCount = 0; // joined, else the number of lines handed in
    double unitCount = 0.0; // joined, else the sum of the lines' quantities
    QList<OrderItem> items;

    bool operator==(const Order&) const = default;

    bool isDineIn() const { return orderType == QStringLiteral("dine_in"); }
    // Open, bill requested or billed; closed and cancelled are final.
    bool isOpen() const;

    // The indexes of the order columns; the joined ones are -1 when the result lacks them.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, orderNo, orderType, status, tableId, waiterId, customerId, customerName, customerPhone,
            deliveryAddress, notes, guests, subtotal, discountAmount, total, saleId, source, createdByType,
            createdById, createdByName, revision, openedAt, billRequestedAt, billedAt, closedAt, cancelReason,
            createdAt, updatedAt;
        int tableName = -1, waiterName = -1, itemCount = -1, unitCount = -1;
    };

    // The stored columns under their names (no joined values, no lines; phone_key is the writers').
    QVariantMap toRow() const;
    // Integer columns take the integer part of any stored number. Throws std::invalid_argument for
    // a required NULL or an unreadable time.
    static Order fromRow(const Row& row, const Columns& columns, QList<OrderItem> items = {});
};

// The fold step of the unit count: `sum` plus the line's quantity.
double sumOrderItemQty(double sum, const OrderItem& item);

// "#" and the part of the order number after its last "-"; a number without "-" unchanged.
QString shortOrderNumber(const QString& orderNo);

} // namespace zavod
