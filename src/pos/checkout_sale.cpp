/*
 * Assembles the sale, item and payment records of a checkout in memory, without writing them. The
 * sale comes first because items and payments carry its id. Its figures come from `cart::totals`
 * and the lines' shares from `cart::allocateSaleDiscount`, both fed the same entered discount,
 * which keeps items and sale in step.
 */
#include "pos/checkout_sale.h"

#include "pos/cart_totals.h"
#include "printing/line_addon.h"

namespace zavod {

using namespace Qt::StringLiterals;

CheckoutSale buildCheckoutSale(const QList<CartLine>& lines, qint64 enteredSaleDiscount,
    const QList<PaymentDraft>& payments, const CheckoutContext& context, const QDateTime& now,
    const std::function<QString()>& makeId)
{
    const CartTotals totals = cart::totals(lines, enteredSaleDiscount);
    qint64 paid = 0;
    for (const PaymentDraft& payment : payments) {
        paid += payment.amount;
    }

    CheckoutSale out;
    Sale& sale = out.sale;
    // `makeId` is called once per record: for the sale, then for the items, then for the payments.
    sale.id = makeId();
    sale.customerId = context.customerId;
    sale.userId = context.userId;
    sale.shiftId = context.shiftId;
    sale.status = u"completed"_s;
    sale.subtotal = totals.subtotal;
    // Holds line discounts and the applied sale discount together, matching the items, whose
    // discounts include their shares.
    sale.discountAmount = totals.totalDiscount;
    sale.taxAmount = 0;
    sale.total = totals.amountDue;
    sale.paidAmount = paid;
    // Not clamped: payments of 1000 against 850 due give 150, and payments below the amount due
    // give a negative change.
    sale.changeAmount = paid - totals.amountDue;
    sale.createdAt = now;
    sale.updatedAt = now;

    const QList<qint64> shares = cart::allocateSaleDiscount(lines, enteredSaleDiscount);
    for (int i = 0; i < int(lines.size()); ++i) {
        const CartLine& line = lines[i];
        const qint64 share = i < shares.size() ? shares[i] : 0;
        SaleItem item;
        item.id = makeId();
        item.saleId = sale.id;
        item.productId = line.productId;
        item.productName = line.name;
        item.barcode = line.barcode;
        item.qty = line.qty;
        // The add-ons are already part of this unit price; `addonsAmount` below records their
        // portion separately and must not be added again.
        item.unitPrice = line.unitPriceWithAddons();
        item.costPrice = line.costPrice;
        // With a gross of 1000, a line discount of 100 and a share of 50, the item stores a
        // discount of 150 and a line total of 850.
        item.discountAmount = line.discountAmount + share;
        item.lineTotal = line.grossAmount() - line.discountAmount - share;
        item.createdAt = now;
        item.variantId = line.variantId;
        item.variantName = line.variantName;
        item.addons = line.addons;
        item.addonsAmount = sumAddonPrices(line.addons);
        out.items.append(item);
    }

    for (const PaymentDraft& draft : payments) {
        SalePayment payment;
        payment.id = makeId();
        payment.saleId = sale.id;
        payment.method = draft.method;
        payment.amount = draft.amount;
        payment.reference = draft.reference;
        payment.createdAt = now;
        out.payments.append(payment);
    }
    return out;
}

} // namespace zavod
