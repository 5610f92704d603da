/*
 * Copies one sale between its observable properties and the session object, which is held by
 * reference and so has to outlive this one. `store` and `restore` cover the same seven fields, so
 * a field added to one belongs in the other and in `reset`. The shift, the checkout flag and the
 * modes stay out of all three.
 */
#include "pos/pos_sale_state.h"

#include "cafe/pos_session_state.h"
#include "pos/cart_edits.h"

namespace zavod {

PosSaleState::PosSaleState(PosSessionState& session)
    : m_session(session)
{
}

bool PosSaleState::sessionKeepsOrderType() const
{
    return m_session.orderType.has_value();
}

CartTotals PosSaleState::totals() const
{
    return cart::totals(cart.value(), saleDiscount.value());
}

std::optional<QString> PosSaleState::orderItemIdOf(const CartLine& line) const
{
    if (!currentOrder.value()) {
        return std::nullopt;
    }
    return line.orderItemId;
}

void PosSaleState::restore()
{
    // An empty stored list leaves the cart as it is, while the fields below are overwritten even
    // by empty values.
    if (!m_session.lines.isEmpty()) {
        cart = m_session.lines;
    }
    saleDiscount = m_session.saleDiscount;
    customer = m_session.customer;
    currentOrder = m_session.currentOrder;
    deliveryDetails = m_session.deliveryDetails;
    pendingCall = m_session.pendingCall;
    // Without a stored type the current one stays.
    if (m_session.orderType) {
        orderType = *m_session.orderType;
    }
}

void PosSaleState::store()
{
    m_session.lines = cart.value();
    m_session.saleDiscount = saleDiscount.value();
    m_session.customer = customer.value();
    m_session.currentOrder = currentOrder.value();
    m_session.orderType = orderType.value();
    m_session.deliveryDetails = deliveryDetails.value();
    m_session.pendingCall = pendingCall.value();
}

void PosSaleState::reset()
{
    cart = QList<CartLine>();
    saleDiscount = 0;
    customer = std::nullopt;
    currentOrder = std::nullopt;
    deliveryDetails = DeliveryDetails();
    orderType = m_defaultOrderType;
    m_orderTypeChosen = false;
    pendingCall = std::nullopt;
    m_session.clear();
}

} // namespace zavod
