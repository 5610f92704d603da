/*
 * Seeds the tables that shift figures are drawn from, writing rows directly so that a test
 * controls every amount and status. Each helper runs its statement as a job on the database
 * service and waits for it, so the row is there when the helper returns. Ids come back to the
 * caller and tie the rows together: a shift first, then a sale of it, then a return of that sale.
 * Amounts are stored as given, without any check that they agree. The document counter and the
 * cached expense category belong to one test and are reset in SetUp().
 */
#include "shifts_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

void insertRow(const QString& table, const QVariantMap& values)
{
    await(DatabaseService::instance().run([table, values](Connection& c) { c.insert(table, values); }));
}

} // namespace

// The base SetUp runs first. The cached category id must not outlive the database holding its row,
// or the next expense would point at a category that is not there.
void ShiftsTest::SetUp()
{
    UsersTest::SetUp();
    m_categoryId.clear();
    m_documents = 0;
}

QString ShiftsTest::cashier(const QString& username)
{
    return insertRawUser(username, UserRole::cashier).id;
}

void ShiftsTest::insertShiftRow(const QVariantMap& values)
{
    insertRow(u"shifts"_s, values);
}

// The paid amount is the sum of the payments, while total and change are taken as passed. For a
// total of 900 paid with 1000 in cash, pass a change of 100.
QString ShiftsTest::addSale(const QString& shiftId, const QString& userId, qint64 total,
    const QList<Payment>& payments, qint64 change, const QString& status)
{
    const QString id = newId();
    const QString now = nowIso();
    qint64 paid = 0;
    for (const Payment& payment : payments) {
        paid += payment.second;
    }
    insertRow(u"sales"_s,
        {
            {u"id"_s, id},
            {u"invoice_no"_s, u"INV-T-%1"_s.arg(++m_documents, 4, 10, QChar(u'0'))},
            {u"user_id"_s, userId},
            {u"shift_id"_s, shiftId},
            {u"status"_s, status},
            {u"subtotal"_s, total},
            {u"total"_s, total},
            {u"paid_amount"_s, paid},
            {u"change_amount"_s, change},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    // The sale goes in before its payments, which refer to it by id. Several payments make a split
    // sale, one row for each.
    for (const Payment& payment : payments) {
        insertRow(u"sale_payments"_s,
            {
                {u"id"_s, newId()},
                {u"sale_id"_s, id},
                {u"method"_s, payment.first},
                {u"amount"_s, payment.second},
                {u"created_at"_s, now},
            });
    }
    return id;
}

void ShiftsTest::setSaleStatus(const QString& saleId, const QString& status)
{
    await(DatabaseService::instance().run([saleId, status](Connection& c) {
        c.update(u"sales"_s, {{u"status"_s, status}}, u"id = ?"_s, {saleId});
    }));
}

// The return has a shift of its own, which may differ from the sale's shift. Without one, an
// invalid QVariant is passed so that the column is stored as NULL and not as an empty string.
QString ShiftsTest::addReturn(const QString& saleId, const std::optional<QString>& shiftId,
    const QString& userId, const QString& refundMethod, qint64 total)
{
    const QString id = newId();
    insertRow(u"returns"_s,
        {
            {u"id"_s, id},
            {u"return_no"_s, u"RET-T-%1"_s.arg(++m_documents, 4, 10, QChar(u'0'))},
            {u"sale_id"_s, saleId},
            {u"user_id"_s, userId},
            {u"shift_id"_s, shiftId ? QVariant(*shiftId) : QVariant()},
            {u"refund_method"_s, refundMethod},
            {u"subtotal"_s, total},
            {u"total"_s, total},
            {u"created_at"_s, nowIso()},
        });
    return id;
}

QString ShiftsTest::addExpense(const std::optional<QString>& shiftId, const QString& userId,
    const QString& method, qint64 amount, bool active)
{
    const QString id = newId();
    const QString now = nowIso();
    insertRow(u"expenses"_s,
        {
            {u"id"_s, id},
            {u"expense_category_id"_s, expenseCategory()},
            {u"amount"_s, amount},
            {u"description"_s, u"Supplies"_s},
            {u"payment_method"_s, method},
            {u"user_id"_s, userId},
            {u"shift_id"_s, shiftId ? QVariant(*shiftId) : QVariant()},
            {u"expense_date"_s, now},
            {u"is_active"_s, active ? 1 : 0},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    return id;
}

void ShiftsTest::deactivateExpense(const QString& expenseId)
{
    await(DatabaseService::instance().run([expenseId](Connection& c) {
        c.update(u"expenses"_s, {{u"is_active"_s, 0}}, u"id = ?"_s, {expenseId});
    }));
}

ValueRows ShiftsTest::shiftRows()
{
    return await(DatabaseService::instance().run(
        [](Connection& c) { return c.rawQuery(u"SELECT * FROM shifts ORDER BY id"_s); }));
}

// An unknown id gives a default, empty row and not an out-of-range access, so a test should check
// a column it expects.
ValueRow ShiftsTest::shiftRow(const QString& id)
{
    const ValueRows rows = await(DatabaseService::instance().run(
        [id](Connection& c) { return c.rawQuery(u"SELECT * FROM shifts WHERE id = ?"_s, {id}); }));
    return rows.value(0);
}

// Creates the category on first use and reuses it for later expenses of the same test.
QString ShiftsTest::expenseCategory()
{
    if (m_categoryId.isEmpty()) {
        m_categoryId = newId();
        const QString now = nowIso();
        insertRow(u"expense_categories"_s,
            {{u"id"_s, m_categoryId}, {u"name"_s, u"Test supplies"_s}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }
    return m_categoryId;
}

} // namespace zavod::test
