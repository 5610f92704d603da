#pragma once

#include "cafe/delivery_details.h"
#include "cafe/incoming_call.h"
#include "cafe/order.h"
#include "customer_accounts/customer.h"
#include "data/business_mode_service.h"
#include "pos/cart_totals.h"
#include "sales/cart_line.h"
#include "shifts/shift.h"

#include <QList>
#include <QProperty>
#include <QString>

#include <optional>
#include <utility>

namespace zavod {

class PosSessionState;

// The sale the till's parts work on together: the cart with its customer, discount and café
// order details, the cashier's shift, the checkout flag and the modes the screen follows. Kept in
// `PosSessionState` while "/pos" is closed. UI thread only.
class PosSaleState {
public:
    explicit PosSaleState(PosSessionState& session);
    PosSaleState(const PosSaleState&) = delete;
    PosSaleState& operator=(const PosSaleState&) = delete;

    QProperty<QList<CartLine>> cart;
    QProperty<std::optional<Customer>> customer;
    QProperty<qint64> saleDiscount{0}; // as entered; `totals` caps it
    QProperty<std::optional<Shift>> shift;
    QProperty<bool> checkoutBusy{false};
    QProperty<CheckoutMode> checkoutMode{CheckoutMode::direct};
    QProperty<QString> businessMode{QStringLiteral("cafe")};
    QProperty<QString> orderType{QStringLiteral("takeaway")};
    QProperty<std::optional<Order>> currentOrder;
    QProperty<DeliveryDetails> deliveryDetails;
    QProperty<std::optional<IncomingCall>> pendingCall; // the answered call the cart came from

    bool isCafeMode() const { return isCafeBusinessMode(businessMode.value()); }
    // The type a new sale starts with, from the settings.
    const QString& defaultOrderType() const { return m_defaultOrderType; }
    void setDefaultOrderType(QString type) { m_defaultOrderType = std::move(type); }
    // Whether the sale's type was fixed by the cashier, a loaded order or a hand-off.
    bool orderTypeChosen() const { return m_orderTypeChosen; }
    void setOrderTypeChosen(bool chosen) { m_orderTypeChosen = chosen; }
    // Whether the session state holds the type of a sale left open.
    bool sessionKeepsOrderType() const;

    CartTotals totals() const;
    // The line's order item while a café order is loaded, else none.
    std::optional<QString> orderItemIdOf(const CartLine& line) const;

    // Takes the sale back from the session state.
    void restore();
    // Stores the sale in the session state.
    void store();
    // Empties the cart, the customer, the discount and the order details, returns the order type
    // to the default and empties the session state.
    void reset();

private:
    PosSessionState& m_session;
    QString m_defaultOrderType = QStringLiteral("takeaway");
    bool m_orderTypeChosen = false;
};

} // namespace zavod
