/*
 * Maps purchases and their lines between structs and stored rows, and derives payment state,
 * balance and line labels from them. Reading takes two steps: Columns looks up the column indexes
 * from a result's shape, then fromRow uses those indexes to fill a struct, so one lookup can serve
 * every row of a result. Writing goes through toRow, whose keys are the same column names the
 * lookups use. Nothing here computes a stored amount; the values pass through as they are.
 */
#include "purchases/purchase.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kPurchases = u"purchases"_s;
const QString kItems = u"purchase_items"_s;

} // namespace

// Starts from a full copy and then overwrites the replaceable fields, so a field added to Purchase
// is carried along without a change here. A field of `changes` that is set counts even when it
// holds 0 or "": taxAmount set to 0 replaces a tax of 50. Total is not worked out again when
// taxAmount changes; a caller that needs both to move sets both.
Purchase Purchase::copyWith(const PurchaseChanges& changes) const
{
    Purchase copy = *this;
    copy.purchaseNo = changes.purchaseNo.value_or(purchaseNo);
    copy.taxAmount = changes.taxAmount.value_or(taxAmount);
    copy.total = changes.total.value_or(total);
    return copy;
}

// The comparison with total comes first, so a total of 0 with nothing paid ends as paid and never
// reaches the unpaid branch. With a total of 1000, 0 paid is unpaid, 400 is partial and 1000 is
// paid.
PurchasePaymentState Purchase::paymentState() const
{
    if (paidAmount >= total) {
        return PurchasePaymentState::paid;
    }
    return paidAmount > 0 ? PurchasePaymentState::partial : PurchasePaymentState::unpaid;
}

// Uses the same comparison as paymentState, so a purchase in state paid has 0 left. With a total
// of 1000 and 400 paid, 600 remains.
qint64 Purchase::remainingBalance() const
{
    return paidAmount >= total ? 0 : total - paidAmount;
}

QVariantMap Purchase::toRow() const
{
    return {
        {u"id"_s, id},
        {u"purchase_no"_s, purchaseNo},
        {u"supplier_id"_s, optionalValue(supplierId)},
        {u"user_id"_s, userId},
        {u"status"_s, status},
        {u"invoice_ref"_s, optionalValue(invoiceRef)},
        {u"subtotal"_s, subtotal},
        {u"discount_amount"_s, discountAmount},
        {u"tax_amount"_s, taxAmount},
        {u"total"_s, total},
        {u"paid_amount"_s, paidAmount},
        {u"payment_method"_s, optionalValue(paymentMethod)},
        {u"notes"_s, optionalValue(notes)},
        {u"received_at"_s, dateParam(receivedAt)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

// Columns are found by name, so their order in the query does not matter. A new column must be
// added here, in toRow and in fromRow together.
Purchase::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , purchaseNo(shape.column(u"purchase_no"))
    , supplierId(shape.column(u"supplier_id"))
    , userId(shape.column(u"user_id"))
    , status(shape.column(u"status"))
    , invoiceRef(shape.column(u"invoice_ref"))
    , subtotal(shape.column(u"subtotal"))
    , discountAmount(shape.column(u"discount_amount"))
    , taxAmount(shape.column(u"tax_amount"))
    , total(shape.column(u"total"))
    , paidAmount(shape.column(u"paid_amount"))
    , paymentMethod(shape.column(u"payment_method"))
    , notes(shape.column(u"notes"))
    , receivedAt(shape.column(u"received_at"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

// The indexes hold only for the result they were looked up in: `c` must come from a row of the
// same shape, or values land in the wrong fields.
Purchase Purchase::fromRow(const Row& row, const Columns& c)
{
    Purchase purchase;
    purchase.id = requiredText(row, c.id, kPurchases);
    purchase.purchaseNo = requiredText(row, c.purchaseNo, kPurchases);
    purchase.supplierId = row.optionalText(c.supplierId);
    purchase.userId = requiredText(row, c.userId, kPurchases);
    purchase.status = requiredText(row, c.status, kPurchases);
    purchase.invoiceRef = row.optionalText(c.invoiceRef);
    purchase.subtotal = row.int64(c.subtotal);
    purchase.discountAmount = row.int64(c.discountAmount);
    purchase.taxAmount = row.int64(c.taxAmount);
    purchase.total = row.int64(c.total);
    purchase.paidAmount = row.int64(c.paidAmount);
    purchase.paymentMethod = row.optionalText(c.paymentMethod);
    purchase.notes = row.optionalText(c.notes);
    purchase.receivedAt = requiredTime(row, c.receivedAt, kPurchases);
    purchase.createdAt = requiredTime(row, c.createdAt, kPurchases);
    purchase.updatedAt = requiredTime(row, c.updatedAt, kPurchases);
    return purchase;
}

QVariantMap PurchaseItem::toRow() const
{
    return {
        {u"id"_s, id},
        {u"purchase_id"_s, purchaseId},
        {u"product_id"_s, productId},
        {u"qty"_s, qty},
        {u"unit_cost"_s, unitCost},
        {u"line_total"_s, lineTotal},
        {u"created_at"_s, dateParam(createdAt)},
        {u"variant_id"_s, optionalValue(variantId)},
        {u"variant_name"_s, optionalValue(variantName)},
    };
}

PurchaseItem::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , purchaseId(shape.column(u"purchase_id"))
    , productId(shape.column(u"product_id"))
    , qty(shape.column(u"qty"))
    , unitCost(shape.column(u"unit_cost"))
    , lineTotal(shape.column(u"line_total"))
    , createdAt(shape.column(u"created_at"))
    , variantId(shape.column(u"variant_id"))
    , variantName(shape.column(u"variant_name"))
{
}

// Quantity is read as a real number because a line may hold a fraction such as 1.5, while the
// costs are whole minor units. The line total is taken from the row, not multiplied out again.
PurchaseItem PurchaseItem::fromRow(const Row& row, const Columns& c)
{
    PurchaseItem item;
    item.id = requiredText(row, c.id, kItems);
    item.purchaseId = requiredText(row, c.purchaseId, kItems);
    item.productId = requiredText(row, c.productId, kItems);
    item.qty = row.real(c.qty);
    item.unitCost = row.int64(c.unitCost);
    item.lineTotal = row.int64(c.lineTotal);
    item.createdAt = requiredTime(row, c.createdAt, kItems);
    item.variantId = row.optionalText(c.variantId);
    item.variantName = row.optionalText(c.variantName);
    return item;
}

QString purchaseLineLabel(const PurchaseItem& line, const QHash<QString, QString>& productNames)
{
    // Searching with constFind tells a product that is absent from one whose name is empty; only
    // the absent one gets the fallback text.
    const auto found = productNames.constFind(line.productId);
    const QString name = found != productNames.constEnd()
        ? *found
        : trKey(u"purchases.productFallback"_s, {{u"id"_s, line.productId}});
    return joinVariantName(name, line.variantName);
}

} // namespace zavod
