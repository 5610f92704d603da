/*
 * Converts a sale to and from a row of the sales table and makes changed copies of one. Reading
 * takes two steps: Columns resolves the column names to indexes from a row's shape, then fromRow
 * reads through these indexes, so one Columns can serve all rows of the same result. toRow goes
 * the other way, keyed by name, and needs no Columns. A new column has to be added to Columns,
 * fromRow and toRow alike.
 */
#include "sales/sale.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"sales"_s;

} // namespace

Sale Sale::copyWith(const SaleChanges& changes) const
{
    Sale copy = *this;
    // No other amount is recomputed. With total 900, paidAmount 1000 and changeAmount 100,
    // replacing only total by 950 leaves paidAmount − changeAmount at 900, so the caller must pass
    // values that fit together.
    copy.invoiceNo = changes.invoiceNo.value_or(invoiceNo);
    copy.taxAmount = changes.taxAmount.value_or(taxAmount);
    copy.total = changes.total.value_or(total);
    copy.paidAmount = changes.paidAmount.value_or(paidAmount);
    // The outer optional says whether to replace, the inner one is the new value. An outer value
    // holding an empty inner one clears the order type, while an empty outer one keeps it.
    if (changes.orderType) {
        copy.orderType = *changes.orderType;
    }
    return copy;
}

Sale::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , invoiceNo(shape.column(u"invoice_no"))
    , customerId(shape.column(u"customer_id"))
    , userId(shape.column(u"user_id"))
    , shiftId(shape.column(u"shift_id"))
    , status(shape.column(u"status"))
    , subtotal(shape.column(u"subtotal"))
    , discountAmount(shape.column(u"discount_amount"))
    , taxAmount(shape.column(u"tax_amount"))
    , total(shape.column(u"total"))
    , paidAmount(shape.column(u"paid_amount"))
    , changeAmount(shape.column(u"change_amount"))
    , notes(shape.column(u"notes"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
    , orderType(shape.column(u"order_type"))
{
}

QVariantMap Sale::toRow() const
{
    return {
        {u"id"_s, id},
        {u"invoice_no"_s, invoiceNo},
        {u"customer_id"_s, optionalValue(customerId)},
        {u"user_id"_s, userId},
        {u"shift_id"_s, optionalValue(shiftId)},
        {u"status"_s, status},
        {u"subtotal"_s, subtotal},
        {u"discount_amount"_s, discountAmount},
        {u"tax_amount"_s, taxAmount},
        {u"total"_s, total},
        {u"paid_amount"_s, paidAmount},
        {u"change_amount"_s, changeAmount},
        {u"notes"_s, optionalValue(notes)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
        {u"order_type"_s, optionalValue(orderType)},
    };
}

Sale Sale::fromRow(const Row& row, const Columns& c)
{
    Sale sale;
    sale.id = requiredText(row, c.id, kTable);
    sale.invoiceNo = requiredText(row, c.invoiceNo, kTable);
    sale.customerId = row.optionalText(c.customerId);
    sale.userId = requiredText(row, c.userId, kTable);
    sale.shiftId = row.optionalText(c.shiftId);
    sale.status = requiredText(row, c.status, kTable);
    sale.subtotal = row.int64(c.subtotal);
    sale.discountAmount = row.int64(c.discountAmount);
    sale.taxAmount = row.int64(c.taxAmount);
    sale.total = row.int64(c.total);
    sale.paidAmount = row.int64(c.paidAmount);
    sale.changeAmount = row.int64(c.changeAmount);
    sale.notes = row.optionalText(c.notes);
    sale.createdAt = requiredTime(row, c.createdAt, kTable);
    sale.updatedAt = requiredTime(row, c.updatedAt, kTable);
    sale.orderType = row.optionalText(c.orderType);
    return sale;
}

} // namespace zavod
