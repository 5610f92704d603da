#pragma once

#include <QString>

#include <optional>

namespace zavod {

struct Customer;
struct Order;

// `first` as it is when it holds more than blanks, else `second`.
std::optional<QString> preferNonEmpty(
    const std::optional<QString>& first, const std::optional<QString>& second);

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
    // The customer's name, phone and address fill what the cashier left blank; typed values and
    // the notes stay.
    static DeliveryDetails withCustomerDefaults(const DeliveryDetails& details, const Customer& customer);
};

} // namespace zavod
