#pragma once

#include <QString>

#include <optional>

namespace zavod {

struct DeliveryDetails;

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

    // The header of a takeaway or delivery cart saved or paid at the till: no table, no waiter,
    // no guests; "phone" when the cart was started from an answered call.
    static OrderDraft fromPos(const QString& orderType, const std::optional<QString>& customerId,
        const DeliveryDetails& details, bool fromCall);
};

} // namespace zavod
