#pragma once

#include "cafe/incoming_call.h"
#include "customer_accounts/customer.h"

#include <QProperty>
#include <QString>

#include <optional>

namespace zavod {

// What becomes of the cart on the selling screen when another screen hands it a café cart.
enum class DraftAction { keep, save, discard };

// A hand-off to the selling screen from another screen (a table, an order, a taken call): set it
// with `setPendingPosOpenRequest`, then navigate to "/pos", whose controller takes it.
struct PosOpenRequest {
    std::optional<QString> tableId;
    std::optional<QString> orderId;
    std::optional<QString> orderType; // of a new order: "dine_in", "takeaway" or "delivery"
    std::optional<Customer> customer;
    std::optional<QString> phone;
    DraftAction draftAction = DraftAction::keep;
    std::optional<IncomingCall> call; // the answered call a new order is started from

    bool operator==(const PosOpenRequest&) const = default;
};

// The program-wide pending hand-off, one at most; the selling screen's controller follows it.
// UI thread only.
QProperty<std::optional<PosOpenRequest>>& pendingPosOpenRequest();
void setPendingPosOpenRequest(PosOpenRequest request);
// The pending request, which is cleared; none when there is none.
std::optional<PosOpenRequest> takePendingPosOpenRequest();

} // namespace zavod
