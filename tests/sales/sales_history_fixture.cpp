/*
 * Fills the sales, returns and customers tables for the sales history tests and drives the
 * controller under test. Rows are inserted directly and awaited, and sales and customers are then
 * read back through their repositories, so a test holds what is stored. The controller reads
 * through a source that fetches first and then parks chosen answers at a gate, which lets a test
 * decide when an answer arrives. Set-up needs a signed-in owner before the first row, because rows
 * name that user; tear-down opens the gate before the source goes away.
 */
#include "sales_history_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Waits for the job, so the row is stored before the caller's next statement runs.
void insertRow(const QString& table, const QVariantMap& values)
{
    await(DatabaseService::instance().run([table, values](Connection& c) { c.insert(table, values); }));
}

// Only a missing value becomes the invalid QVariant that stands for NULL; an empty string stays an
// empty string.
QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

void Gate::open()
{
    // Set before anything is resumed: a coroutine that reaches the gate again during its resume
    // then passes straight through instead of joining the list. The gate does not close again
    // afterwards.
    m_open = true;
    // The list is emptied before the loop, so the loop walks a list nobody changes and a second
    // call to open() resumes no handle twice.
    const QList<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
    for (std::coroutine_handle<> handle : waiting) {
        handle.resume();
    }
}

QCoro::Task<PagedResult<Sale>> HeldSource::listSales(SaleQuery query, int pageSize, int page)
{
    // Decided when the call starts, so changing the predicate later does not affect a read already
    // under way. The first test is needed because calling an empty std::function throws.
    const bool held = holdSales && holdSales(query);
    // The read comes before the wait, so a held answer keeps the rows as they were at the time of
    // the call, whatever is written before the gate opens.
    PagedResult<Sale> result = co_await SalesHistorySource::listSales(query, pageSize, page);
    if (held) {
        co_await gate.wait();
    }
    co_return result;
}

QCoro::Task<PagedResult<Customer>> HeldSource::listCustomers(
    int pageSize, int page, std::optional<QString> search)
{
    const bool held = holdCustomers && holdCustomers(search);
    PagedResult<Customer> result = co_await SalesHistorySource::listCustomers(pageSize, page, search);
    if (held) {
        co_await gate.wait();
    }
    co_return result;
}

QCoro::Task<QList<SaleItem>> HeldSource::itemsOfSale(QString saleId)
{
    // Decided per sale id, so one sale's lines can wait while those of another go through.
    const bool held = holdItems && holdItems(saleId);
    QList<SaleItem> result = co_await SalesHistorySource::itemsOfSale(saleId);
    if (held) {
        co_await gate.wait();
    }
    co_return result;
}

void SalesHistoryTest::SetUp()
{
    ScreensTest::SetUp();
    admin = signInAsOwner();
    // Notifications shown up to here are dropped, so a test can count its own from zero.
    clearNotifications();
    m_source = std::make_shared<HeldSource>();
    m_controller = std::make_unique<SalesHistoryController>(m_source);
}

void SalesHistoryTest::TearDown()
{
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    // Coroutines still held would otherwise never end.
    m_source->gate.open();
    // The gate is a member of the source, so this reference may be given up only after open() has
    // returned.
    m_source.reset();
    ScreensTest::TearDown();
}

Sale SalesHistoryTest::addSale(const SaleRow& row)
{
    const QString id = newId();
    // An invalid time means that none was given. The same text goes into both time columns, so a
    // new sale looks untouched since its creation.
    const QString time = dateParam(row.createdAt.isValid() ? row.createdAt : now());
    insertRow(u"sales"_s,
        {
            {u"id"_s, id},
            {u"invoice_no"_s, row.invoiceNo},
            {u"customer_id"_s, orNull(row.customerId)},
            {u"user_id"_s, row.userId.value_or(admin.id)},
            {u"status"_s, row.status},
            {u"subtotal"_s, row.total},
            {u"total"_s, row.total},
            {u"paid_amount"_s, row.total + row.change},
            {u"change_amount"_s, row.change},
            {u"created_at"_s, time},
            {u"updated_at"_s, time},
            {u"order_type"_s, orNull(row.orderType)},
        });
    // Read back rather than built from `row`, so the sale also carries what the database filled in
    // for the columns left out above.
    return await(SaleRepository().getById(id)).value();
}

// Times start one day back and rise by a minute: sale 1 is INV-0001 at start + 60 s, sale 12 is
// INV-0012 at start + 720 s. Up to 1440 sales stay within that day; more would be dated after the
// clock's time. A count of 0 gives an empty list.
QList<Sale> SalesHistoryTest::addSales(int count, const QString& status)
{
    const QDateTime start = now().addDays(-1);
    QList<Sale> added;
    for (int i = 1; i <= count; ++i) {
        added.append(addSale({.invoiceNo = u"INV-%1"_s.arg(i, 4, 10, QChar(u'0')),
            .createdAt = start.addSecs(qint64{60} * i),
            .status = status}));
    }
    return added;
}

SaleReturn SalesHistoryTest::addReturn(const Sale& sale, const QString& returnNo, const QDateTime& createdAt,
    qint64 total, const std::optional<QString>& reason)
{
    const QString id = newId();
    insertRow(u"returns"_s,
        {
            {u"id"_s, id},
            {u"return_no"_s, returnNo},
            {u"sale_id"_s, sale.id},
            {u"customer_id"_s, orNull(sale.customerId)},
            {u"user_id"_s, admin.id},
            {u"refund_method"_s, u"cash"_s},
            {u"subtotal"_s, total},
            {u"total"_s, total},
            {u"reason"_s, orNull(reason)},
            {u"created_at"_s, dateParam(createdAt)},
        });
    // Filled by hand and not read back: only these four fields are set, and the rest, the creation
    // time included, keep their defaults. The status of the sale is left as it was.
    SaleReturn stored;
    stored.id = id;
    stored.returnNo = returnNo;
    stored.saleId = sale.id;
    stored.total = total;
    return stored;
}

// Adds the line without touching the totals of the sale, so the caller keeps the two in step.
// `qty` must not be 0, as the unit price is total / qty rounded: 1000 for 3 units gives 333, while
// the line total stays 1000.
QString SalesHistoryTest::addSaleLine(const Sale& sale, qint64 total, double qty)
{
    const QString productId = newId();
    const QString now = nowIso();
    insertRow(u"products"_s,
        {{u"id"_s, productId}, {u"name"_s, u"Item %1"_s.arg(++m_lines)}, {u"sale_price"_s, total},
            {u"created_at"_s, now}, {u"updated_at"_s, now}});
    QString id = newId();
    insertRow(u"sale_items"_s,
        {{u"id"_s, id}, {u"sale_id"_s, sale.id}, {u"product_id"_s, productId},
            {u"product_name"_s, u"Item %1"_s.arg(m_lines)}, {u"qty"_s, qty},
            {u"unit_price"_s, qRound64(double(total) / qty)}, {u"cost_price"_s, 0}, {u"line_total"_s, total},
            {u"created_at"_s, now}});
    return id;
}

// The product is looked up from the sale line, which must exist, since first() needs a row. The
// quantity is fixed at 1, so the unit price equals the line total.
void SalesHistoryTest::addReturnLine(const SaleReturn& saleReturn, const QString& saleItemId, qint64 total)
{
    const QVariant productId = await(DatabaseService::instance().run([saleItemId](Connection& c) {
        return c.rawQuery(u"SELECT product_id FROM sale_items WHERE id = ?"_s, {saleItemId})
            .first()
            .value(u"product_id"_s);
    }));
    insertRow(u"return_items"_s,
        {{u"id"_s, newId()}, {u"return_id"_s, saleReturn.id}, {u"sale_item_id"_s, saleItemId},
            {u"product_id"_s, productId}, {u"qty"_s, 1}, {u"unit_price"_s, total}, {u"line_total"_s, total},
            {u"restock"_s, 1}, {u"created_at"_s, nowIso()}});
}

Customer SalesHistoryTest::addCustomer(const QString& name, const std::optional<QString>& phone)
{
    const QString id = newId();
    const QString now = nowIso();
    insertRow(u"customers"_s,
        {{u"id"_s, id}, {u"name"_s, name}, {u"phone"_s, orNull(phone)}, {u"created_at"_s, now},
            {u"updated_at"_s, now}});
    return await(CustomerRepository().getById(id)).value();
}

Sale SalesHistoryTest::addSaleOfMissingCustomer(const QString& invoiceNo)
{
    const QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, invoiceNo, now, userId = admin.id](Connection& c) {
        // Only a file written without the foreign key checks holds such a row.
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.insert(u"sales"_s,
            {{u"id"_s, id}, {u"invoice_no"_s, invoiceNo}, {u"customer_id"_s, u"gone-customer"_s},
                {u"user_id"_s, userId}, {u"status"_s, u"completed"_s}, {u"subtotal"_s, 100},
                {u"total"_s, 100}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));
    return await(SaleRepository().getById(id)).value();
}

QDateTime SalesHistoryTest::now()
{
    return Clock::current().now().toUTC();
}

void SalesHistoryTest::openAndLoad()
{
    controller().open();
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(waitFor([this] {
        return !controller().invoiceTab.loadingSales.value()
            && !controller().invoiceTab.cashierOptions.value().isEmpty();
    }));
    // The names of the page come after its rows.
    deliverEvents();
}

void SalesHistoryTest::settle()
{
    deliverEvents();
    // A reload reads one job after the other: each round lets the next one finish.
    for (int round = 0; round < 20; ++round) {
        // An empty job finishes behind the reads queued before it; draining the events then lets
        // the coroutine that awaited them queue its next read. Twenty rounds therefore cover a
        // chain of about twenty reads. Answers held at the gate stay there.
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
}

void SalesHistoryTest::run(QCoro::Task<> task)
{
    await(std::move(task));
}

QStringList SalesHistoryTest::invoiceNumbers() const
{
    QStringList numbers;
    for (const Sale& sale : m_controller->invoiceTab.sales.value()) {
        numbers << sale.invoiceNo;
    }
    return numbers;
}

QStringList SalesHistoryTest::returnNumbers() const
{
    QStringList numbers;
    for (const SaleReturn& saleReturn : m_controller->returnTab.returns.value()) {
        numbers << saleReturn.returnNo;
    }
    return numbers;
}

} // namespace zavod::test
