/*
 * Decides which delivery fields count as filled in and lets a customer's stored data stand in for
 * the blank ones. Every such decision goes through isBlank.
 */
#include "cafe/delivery_details.h"

#include "cafe/order.h"
#include "customer_accounts/customer.h"

namespace zavod {

namespace {

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

std::optional<QString> preferNonEmpty(
    const std::optional<QString>& first, const std::optional<QString>& second)
{
    // Nothing is trimmed in the result: "  " gives way to `second`, " Ana " keeps its spaces.
    // `second` is returned even when it is blank or unset.
    return isBlank(first) ? second : first;
}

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
    // Filled by position; the four members share one type, so a swap would still compile.
    return {order.customerName, order.customerPhone, order.deliveryAddress, order.notes};
}

DeliveryDetails DeliveryDetails::withCustomerDefaults(
    const DeliveryDetails& details, const Customer& customer)
{
    return {preferNonEmpty(details.customerName, customer.name),
        preferNonEmpty(details.phone, customer.phone), preferNonEmpty(details.address, customer.address),
        details.notes};
}

} // namespace zavod
