#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One reported call (a call_logs row) with the name of the customer it was matched to, which
// the list queries join in. Times are UTC.
struct CallLog {
    QString id;
    QString phone;
    std::optional<QString> phoneKey;
    std::optional<QString> customerId;
    std::optional<QString> deviceName;
    QString status = QStringLiteral("ringing"); // "ringing", "handled" or "dismissed"
    std::optional<QString> orderId;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> customerName; // joined

    bool operator==(const CallLog&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, phone, phoneKey, customerId, deviceName, status, orderId, createdAt, updatedAt;
        int customerName = -1;
    };

    // The nine stored columns; the joined name is not one of them.
    QVariantMap toRow() const;
    // A NULL status reads as "ringing". std::invalid_argument for a NULL id or phone or an
    // unreadable time.
    static CallLog fromRow(const Row& row, const Columns& columns);
};

// The order a call led to, as the phones' list joins it in (the ord_* columns).
struct CallLinkedOrder {
    QString id;
    QString orderNo;
    QString orderType;
    QString status;
    qint64 total = 0; // a NULL total reads as 0
    QDateTime openedAt;

    bool operator==(const CallLinkedOrder&) const = default;
};

// One row of the phones' call list: the call with its customer's name and, when the call was
// handled with an order, that order.
struct CallLogEntry {
    CallLog call;
    std::optional<CallLinkedOrder> order;

    bool operator==(const CallLogEntry&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        CallLog::Columns call;
        int orderId, orderNo, orderType, orderStatus, orderTotal, orderOpenedAt;
    };
    // The order only when ord_id is not NULL.
    static CallLogEntry fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
