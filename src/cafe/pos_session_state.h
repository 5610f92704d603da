#pragma once

#include "cafe/delivery_details.h"
#include "cafe/incoming_call.h"
#include "cafe/order.h"
#include "customer_accounts/customer.h"
#include "sales/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// The sale in progress while the selling screen is closed: its controller stores it here when
// "/pos" leaves and takes it back when the route opens again. Registered once, for as long as
// the program runs (see `PosBinding`). UI thread only.
class PosSessionState {
public:
    QList<CartLine> lines;
    qint64 saleDiscount = 0;
    std::optional<Customer> customer;
    std::optional<Order> currentOrder;
    std::optional<QString> orderType; // none until a sale fixed or left one
    DeliveryDetails deliveryDetails;
    std::optional<IncomingCall> pendingCall;

    // Back to the start: no lines, discount 0, no customer, order or order type, no details, no call.
    void clear();
};

} // namespace zavod
