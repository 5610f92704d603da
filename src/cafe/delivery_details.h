#pragma once

#include <QString>

#include <optional>

namespace zavod {

struct Order;

// The customer's name, phone, address and notes of a takeaway or delivery cart or order.
struct DeliveryDetails {
    std::optional<QString> customerName;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> notes;

    bool operator==(const DeliveryDetails&) const = default;

    // The phone, trimmed, is not empty.
    bool hasPhone() const;
    // None of the four holds more than blanks.
    bool isEmpty() const;

    static DeliveryDetails fromOrder(const Order& order);
};

} // namespace zavod
