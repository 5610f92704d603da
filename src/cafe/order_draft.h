#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The header a new café order starts from; each field fills the order column of its name.
struct OrderDraft {
    QString orderType; // "dine_in", "takeaway" or "delivery"
    std::optional<QString> tableId;
    std::optional<QString> waiterId;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> deliveryAddress;
    std::optional<QString> notes;
    int guests = 0;
    QString source = QStringLiteral("pos"); // "pos", "waiter_app" or "phone"

    bool operator==(const OrderDraft&) const = default;
};

} // namespace zavod
