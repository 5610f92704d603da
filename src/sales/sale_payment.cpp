/*
 * Converts a payment of a sale to and from a row of the sale_payments table. Columns finds the
 * indexes by name, fromRow reads through them, and toRow builds the map for writing, whose saleId
 * must be set by then.
 */
#include "sales/sale_payment.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"sale_payments"_s;

} // namespace

SalePayment::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , saleId(shape.column(u"sale_id"))
    , method(shape.column(u"method"))
    , amount(shape.column(u"amount"))
    , reference(shape.column(u"reference"))
    , createdAt(shape.column(u"created_at"))
{
}

QVariantMap SalePayment::toRow() const
{
    return {
        {u"id"_s, id},
        {u"sale_id"_s, saleId},
        {u"method"_s, method},
        {u"amount"_s, amount},
        {u"reference"_s, optionalValue(reference)},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

SalePayment SalePayment::fromRow(const Row& row, const Columns& c)
{
    SalePayment payment;
    payment.id = requiredText(row, c.id, kTable);
    payment.saleId = requiredText(row, c.saleId, kTable);
    // Taken over as text without a check against the known methods, so isCredit is true only for
    // the exact, lower-case spelling.
    payment.method = requiredText(row, c.method, kTable);
    payment.amount = row.int64(c.amount);
    payment.reference = row.optionalText(c.reference);
    payment.createdAt = requiredTime(row, c.createdAt, kTable);
    return payment;
}

} // namespace zavod
