/*
 * Turns customer records into database rows and back, and builds edited copies of a record. On
 * reading, Columns resolves the column names to indexes, so that fromRow can read the rows of a
 * result without looking the names up again. toRow writes the same twelve names that Columns looks
 * up, so a renamed column has to change in both.
 */
#include "customer_accounts/customer.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"customers"_s;

// Decides by the stored type, because SQLite may hold a value of another type than the column
// declares. An integer 0 and a real 0.0 count as zero; NULL and the text "0" do not.
bool isStoredZero(const Row& row, int column)
{
    switch (row.type(column)) {
    case ColumnType::integer:
        return row.int64(column) == 0;
    case ColumnType::real:
        return row.real(column) == 0.0;
    default:
        return false;
    }
}

} // namespace

Customer Customer::copyWith(const CustomerChanges& changes) const
{
    Customer copy = *this;
    copy.name = changes.name.value_or(name);
    // An unset change means "keep", so copyWith can replace a phone but cannot turn a stored one
    // into none. The same holds for e-mail, address and notes.
    if (changes.phone) {
        copy.phone = changes.phone;
    }
    if (changes.email) {
        copy.email = changes.email;
    }
    if (changes.address) {
        copy.address = changes.address;
    }
    copy.creditLimit = changes.creditLimit.value_or(creditLimit);
    if (changes.notes) {
        copy.notes = changes.notes;
    }
    copy.updatedAt = changes.updatedAt.value_or(updatedAt);
    return copy;
}

QVariantMap Customer::toRow() const
{
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"phone"_s, optionalValue(phone)},
        {u"email"_s, optionalValue(email)},
        {u"address"_s, optionalValue(address)},
        {u"credit_balance"_s, creditBalance},
        {u"credit_limit"_s, creditLimit},
        {u"loyalty_points"_s, loyaltyPoints},
        {u"notes"_s, optionalValue(notes)},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

Customer::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , phone(shape.column(u"phone"))
    , email(shape.column(u"email"))
    , address(shape.column(u"address"))
    , creditBalance(shape.column(u"credit_balance"))
    , creditLimit(shape.column(u"credit_limit"))
    , loyaltyPoints(shape.column(u"loyalty_points"))
    , notes(shape.column(u"notes"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

Customer Customer::fromRow(const Row& row, const Columns& c)
{
    Customer customer;
    customer.id = requiredText(row, c.id, kTable);
    customer.name = requiredText(row, c.name, kTable);
    customer.phone = row.optionalText(c.phone);
    customer.email = row.optionalText(c.email);
    customer.address = row.optionalText(c.address);
    customer.creditBalance = row.int64(c.creditBalance);
    customer.creditLimit = row.int64(c.creditLimit);
    customer.loyaltyPoints = row.int64(c.loyaltyPoints);
    customer.notes = row.optionalText(c.notes);
    // Because the test is for a stored zero and not for a stored 1, a NULL flag reads as active.
    customer.isActive = !isStoredZero(row, c.isActive);
    customer.createdAt = requiredTime(row, c.createdAt, kTable);
    customer.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return customer;
}

} // namespace zavod
