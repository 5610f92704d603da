/*
 * Turns suppliers and their account entries into database rows and back. For reading, a Columns
 * object looks up each column's position by name once from the shape of a result, and fromRow then
 * reads row after row by those positions, so a Columns belongs only with rows of the same shape.
 * For writing, toRow builds a map keyed by column name, so the names there and in Columns have to
 * stay in step with the table.
 */
#include "purchases/supplier.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kSuppliers = u"suppliers"_s;
const QString kEntries = u"supplier_transactions"_s;

} // namespace

QVariantMap Supplier::toRow() const
{
    // createSupplier replaces both times in this map with the time of its write before inserting,
    // so the struct's own times matter only to other users of the map.
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, optionalValue(phone)},
        {u"email"_s, optionalValue(email)},
        {u"address"_s, optionalValue(address)},
        {u"balance"_s, balance},
        {u"notes"_s, optionalValue(notes)},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

Supplier::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , phone(shape.column(u"phone"))
    , email(shape.column(u"email"))
    , address(shape.column(u"address"))
    , balance(shape.column(u"balance"))
    , notes(shape.column(u"notes"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

Supplier Supplier::fromRow(const Row& row, const Columns& c)
{
    Supplier supplier;
    // The id, the name and the two times go through the required readers, while the other texts
    // may be absent and then stay nullopt.
    supplier.id = requiredText(row, c.id, kSuppliers);
    supplier.name = requiredText(row, c.name, kSuppliers);
    supplier.phone = row.optionalText(c.phone);
    supplier.email = row.optionalText(c.email);
    supplier.address = row.optionalText(c.address);
    supplier.balance = row.int64(c.balance);
    supplier.notes = row.optionalText(c.notes);
    supplier.isActive = storedFlag(row, c.isActive, true);
    supplier.createdAt = requiredTime(row, c.createdAt, kSuppliers);
    supplier.updatedAt = requiredTime(row, c.updatedAt, kSuppliers);
    return supplier;
}

QVariantMap SupplierTransaction::toRow() const
{
    // addTransaction overwrites created_at with the time of its write, so it can leave createdAt
    // unset.
    return {
        {u"id"_s, id},
        {u"supplier_id"_s, supplierId},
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

SupplierTransaction::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , supplierId(shape.column(u"supplier_id"))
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

SupplierTransaction SupplierTransaction::fromRow(const Row& row, const Columns& c)
{
    SupplierTransaction entry;
    entry.id = requiredText(row, c.id, kEntries);
    entry.supplierId = requiredText(row, c.supplierId, kEntries);
    entry.type = requiredText(row, c.type, kEntries);
    // Both numbers are taken as stored; nothing here checks that balanceAfter follows from amount.
    entry.amount = row.int64(c.amount);
    entry.balanceAfter = row.int64(c.balanceAfter);
    entry.referenceType = row.optionalText(c.referenceType);
    entry.referenceId = row.optionalText(c.referenceId);
    entry.notes = row.optionalText(c.notes);
    entry.userId = row.optionalText(c.userId);
    entry.createdAt = requiredTime(row, c.createdAt, kEntries);
    return entry;
}

} // namespace zavod
