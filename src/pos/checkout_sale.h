#pragma once

#include "pos/payment_draft.h"
#include "sales/cart_line.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zavod {

// Who and what a till sale belongs to.
struct CheckoutContext {
    std::optional<QString> customerId;
    QString userId;
    QString shiftId;
};

// The records of one completed till sale before they are written: a line per cart line in cart
// order and a payment per draft in the given order.
struct CheckoutSale {
    Sale sale;
    QList<SaleItem> items;
    QList<SalePayment> payments;
};

// Builds the sale of a cart with its entered sale discount, all stamped with `now`. The sale
// discount is split over the lines, so the line totals add up to the sale's total; the change is
// what was paid beyond the amount due. `makeId` gives every record its id.
CheckoutSale buildCheckoutSale(const QList<CartLine>& lines, qint64 enteredSaleDiscount,
    const QList<PaymentDraft>& payments, const CheckoutContext& context, const QDateTime& now,
    const std::function<QString()>& makeId);

} // namespace zavod
