/*
 * Converts account entries to rows for the insert and back when they are read. Columns finds the
 * indexes of the names that toRow writes, and fromRow reads by those indexes. A name changed on
 * one side only would leave stored entries unreadable.
 */
#include "customer_accounts/customer_transaction.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"customer_transactions"_s;

} // namespace

QVariantMap CustomerTransaction::toRow() const
{
    return {
        {u"id"_s, id},
        {u"customer_id"_s, customerId},
        {u"type"_s, type},
        {u"amount"_s, amount},
        {u"balance_after"_s, balanceAfter},
        {u"reference_type"_s, optionalValue(referenceType)},
        {u"reference_id"_s, optionalValue(referenceId)},
        {u"notes"_s, optionalValue(notes)},
        {u"user_id"_s, optionalValue(userId)},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

// Positions come from the names, so the order of the columns in the SELECT does not matter.
CustomerTransaction::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , customerId(shape.column(u"customer_id"))
    , type(shape.column(u"type"))
    , amount(shape.column(u"amount"))
    , balanceAfter(shape.column(u"balance_after"))
    , referenceType(shape.column(u"reference_type"))
    , referenceId(shape.column(u"reference_id"))
    , notes(shape.column(u"notes"))
    , userId(shape.column(u"user_id"))
    , createdAt(shape.column(u"created_at"))
{
}

CustomerTransaction CustomerTransaction::fromRow(const Row& row, const Columns& c)
{
    CustomerTransaction entry;
    // The id, the customer, the type and the time must be present. The reference, the notes and
    // the user may be NULL: addTransaction stores no user when the actor is not a till user.
    entry.id = requiredText(row, c.id, kTable);
    entry.customerId = requiredText(row, c.customerId, kTable);
    entry.type = requiredText(row, c.type, kTable);
    entry.amount = row.int64(c.amount);
    entry.balanceAfter = row.int64(c.balanceAfter);
    entry.referenceType = row.optionalText(c.referenceType);
    entry.referenceId = row.optionalText(c.referenceId);
    entry.notes = row.optionalText(c.notes);
    entry.userId = row.optionalText(c.userId);
    entry.createdAt = requiredTime(row, c.createdAt, kTable);
    return entry;
}

} // namespace zavod
