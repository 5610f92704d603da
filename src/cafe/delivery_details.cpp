#include "cafe/delivery_details.h"

#include "cafe/order.h"

namespace zavod {

namespace {

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

bool DeliveryDetails::hasPhone() const
{
    return !isBlank(phone);
}

bool DeliveryDetails::isEmpty() const
{
    return isBlank(customerName) && isBlank(phone) && isBlank(address) && isBlank(notes);
}

DeliveryDetails DeliveryDetails::fromOrder(const Order& order)
{
    return {order.customerName, order.customerPhone, order.deliveryAddress, order.notes};
}

} // namespace zavod
