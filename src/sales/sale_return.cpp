/*
 * Converts a SaleReturn to and from a row of the returns table and makes changed copies of one.
 * Columns looks up the column positions by name, fromRow reads rows through those positions, and
 * toRow gives the values by column name. A new column therefore has to be added in all three.
 */
#include "sales/sale_return.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"returns"_s;

} // namespace

// A change left unset keeps the present value. The total is carried over and not worked out again,
// even when subtotal or tax changes.
SaleReturn SaleReturn::copyWith(const SaleReturnChanges& changes) const
{
    SaleReturn copy = *this;
    copy.returnNo = changes.returnNo.value_or(returnNo);
    copy.subtotal = changes.subtotal.value_or(subtotal);
    copy.taxAmount = changes.taxAmount.value_or(taxAmount);
    return copy;
}

// Built from one row and then usable for others with the same column layout; a query with another
// column order needs its own.
SaleReturn::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , returnNo(shape.column(u"return_no"))
    , saleId(shape.column(u"sale_id"))
    , customerId(shape.column(u"customer_id"))
    , userId(shape.column(u"user_id"))
    , shiftId(shape.column(u"shift_id"))
    , refundMethod(shape.column(u"refund_method"))
    , subtotal(shape.column(u"subtotal"))
    , taxAmount(shape.column(u"tax_amount"))
    , total(shape.column(u"total"))
    , reason(shape.column(u"reason"))
    , createdAt(shape.column(u"created_at"))
{
}

QVariantMap SaleReturn::toRow() const
{
    return {
        {u"id"_s, id},
        {u"return_no"_s, returnNo},
        {u"sale_id"_s, saleId},
        {u"customer_id"_s, optionalValue(customerId)},
        {u"user_id"_s, userId},
        {u"shift_id"_s, optionalValue(shiftId)},
        {u"refund_method"_s, refundMethod},
        {u"subtotal"_s, subtotal},
        {u"tax_amount"_s, taxAmount},
        {u"total"_s, total},
        {u"reason"_s, optionalValue(reason)},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

// The order number, sale, user, refund method and time are read as required, with the table name
// passed along; customer, shift and reason may be missing.
SaleReturn SaleReturn::fromRow(const Row& row, const Columns& c)
{
    SaleReturn ret;
    ret.id = requiredText(row, c.id, kTable);
    ret.returnNo = requiredText(row, c.returnNo, kTable);
    ret.saleId = requiredText(row, c.saleId, kTable);
    ret.customerId = row.optionalText(c.customerId);
    ret.userId = requiredText(row, c.userId, kTable);
    ret.shiftId = row.optionalText(c.shiftId);
    ret.refundMethod = requiredText(row, c.refundMethod, kTable);
    ret.subtotal = row.int64(c.subtotal);
    ret.taxAmount = row.int64(c.taxAmount);
    ret.total = row.int64(c.total);
    ret.reason = row.optionalText(c.reason);
    ret.createdAt = requiredTime(row, c.createdAt, kTable);
    return ret;
}

} // namespace zavod
