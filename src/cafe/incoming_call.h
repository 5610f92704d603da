#pragma once

#include "cafe/order.h"
#include "customer_accounts/customer.h"
#include "sales/sale.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One reported call as the till answers it: the call_logs row, the caller matched to a customer,
// and what the cashier needs at hand (the customer's sales and open takeaway/delivery orders).
// A cart started from the call keeps it until the order is saved or paid.
struct IncomingCall {
    QString id; // of the call_logs row
    QString phone; // as stored
    QDateTime receivedAt;
    std::optional<QString> deviceName;
    std::optional<Customer> customer;
    int salesCount = 0;
    QList<Sale> recentSales; // newest first
    QList<Order> openOrders; // newest first

    bool operator==(const IncomingCall&) const = default;

    IncomingCall withCustomer(std::optional<Customer> other) const
    {
        IncomingCall copy = *this;
        copy.customer = std::move(other);
        return copy;
    }
};

} // namespace zavod
