/*
 * Fills the header of a till order from the delivery details, copying texts as they are;
 * newOrderRow trims them later, and fields not set here keep their defaults.
 */
#include "cafe/order_draft.h"

#include "cafe/delivery_details.h"

namespace zavod {

using namespace Qt::StringLiterals;

OrderDraft OrderDraft::fromPos(const QString& orderType, const std::optional<QString>& customerId,
    const DeliveryDetails& details, bool fromCall)
{
    OrderDraft draft;
    draft.orderType = orderType;
    draft.customerId = customerId;
    draft.customerName = details.customerName;
    draft.customerPhone = details.phone;
    draft.deliveryAddress = details.address;
    draft.notes = details.notes;
    draft.source = fromCall ? u"phone"_s : u"pos"_s;
    return draft;
}

} // namespace zavod
