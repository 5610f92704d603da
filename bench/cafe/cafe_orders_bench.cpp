// The order store's hot paths: creating a dine-in order of three lines, adding two lines to an
// order of fifty, changing one line, requesting the bill, reading one order with its lines and
// listing every open order, through the repository's cores against the same statements run
// straight on the SQLite C API, on the generated café (500 tables, 40 waiters, 2,000 open orders,
// 100,000 past orders). Each write runs in a transaction that is rolled back, so every sample
// starts from the same rows. The baseline reads what the repository hands back the same way, as
// records with their times parsed, so that both sides do the same work. Prints the query plans,
// then one BENCH line per measure.
//
// The café takes minutes to generate: it is generated once and kept (see dataset_cache.h), and
// each run works on a copy of its own.
#include "bench_harness.h"
#include "cafe/order_repository.h"
#include "cafe_dataset.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "printing/line_addon.h"
#include "sqlite_baseline.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// The left joins keep orders without a table or a waiter, whose two names then read as NULL. Both
// subqueries are correlated, so they run for each order returned, and COALESCE turns the NULL sum
// of an order without lines into 0.
const QString kOrderSelect
    = u"SELECT o.*, t.name AS table_name, w.full_name AS waiter_name, "
      u"(SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) AS item_count, "
      u"(SELECT COALESCE(SUM(i.qty), 0) FROM order_items i WHERE i.order_id = o.id) AS unit_count "
      u"FROM orders o LEFT JOIN cafe_tables t ON t.id = o.table_id LEFT JOIN waiters w ON w.id = o.waiter_id"_s;
const QString kOrderById = kOrderSelect + u" WHERE o.id = ? LIMIT 1"_s;
// The unary plus on opened_at keeps SQLite from using an index on that column for the ordering,
// which leaves the status condition to decide the access path and the rows to be sorted
// afterwards. Equal times fall back to rowid, newest first.
const QString kOpenOrders = kOrderSelect
    + u" WHERE o.status IN ('open','bill_requested','billed') ORDER BY +o.opened_at DESC, o.rowid DESC"_s;
// The last two sort keys only matter when positions are equal. The callers take the first row as
// the order's first line, so the order of the keys is part of the result.
const QString kItems
    = u"SELECT * FROM \"order_items\" WHERE order_id = ? ORDER BY position ASC, created_at ASC, rowid ASC LIMIT ?"_s;
// Matching on the order as well as the line means that a line id belonging to another order gives
// no row.
const QString kItemById = u"SELECT * FROM \"order_items\" WHERE id = ? AND order_id = ? LIMIT ?"_s;
// A half-open text range over order_no, so the bounds decide which day is counted; see dayFrom and
// dayTo in runBench.
const QString kDayCount = u"SELECT COUNT(*) AS n FROM orders WHERE order_no >= ? AND order_no < ?"_s;
const QString kTableActive = u"SELECT 1 FROM cafe_tables WHERE id = ? AND is_active = 1 LIMIT 1"_s;
// An equals sign never matches NULL, so the IS NOT NULL term changes nothing in the result. The
// three statuses are the same ones that kOpenOrders counts as open.
const QString kTableBusy = u"SELECT 1 FROM orders WHERE table_id = ? AND table_id IS NOT NULL "
                           u"AND status IN ('open','bill_requested','billed') LIMIT 1"_s;
// SUM over no rows is NULL; COALESCE makes an order without lines add up to 0.
const QString kLineSum
    = u"SELECT COALESCE(SUM(line_total), 0) AS subtotal FROM order_items WHERE order_id = ?"_s;
const QString kLineCount = u"SELECT COUNT(*) AS n FROM order_items WHERE order_id = ?"_s;
// Seven values are bound: id, number, table, user, then the same time three times. The revision
// starts at 0 because the totals update that follows in the same transaction raises it to 1.
const QString kInsertOrder
    = u"INSERT INTO orders (id, order_no, order_type, status, table_id, waiter_id, customer_id, "
      u"customer_name, "
      u"customer_phone, phone_key, delivery_address, notes, guests, source, created_by_type, created_by_id, "
      u"created_by_name, revision, opened_at, created_at, updated_at) VALUES (?, ?, 'dine_in', 'open', ?, "
      u"NULL, "
      u"NULL, NULL, NULL, NULL, NULL, NULL, 0, 'pos', 'user', ?, 'Cashier', 0, ?, ?, ?)"_s;
// Twelve values are bound. The fixed NULLs and zeros fit only lines without variant, barcode,
// add-ons, discount or notes, which is what cartLine builds; a richer line would need more
// placeholders.
const QString kInsertItem
    = u"INSERT INTO order_items (id, order_id, product_id, variant_id, product_name, variant_name, barcode, "
      u"unit, qty, unit_price, cost_price, addons_json, addons_amount, discount_amount, line_total, notes, "
      u"added_by_type, added_by_id, added_by_name, position, created_at, updated_at) VALUES (?, ?, ?, NULL, "
      u"?, "
      u"NULL, NULL, 'pcs', ?, ?, ?, NULL, 0, 0, ?, NULL, 'user', ?, 'Cashier', ?, ?, ?)"_s;
// The whole row is written even when only the quantity changes, so the caller has to bind the
// unchanged values again, created_at and position among them. The line id comes last, for the
// WHERE clause.
const QString kWriteItem
    = u"UPDATE order_items SET order_id = ?, product_id = ?, variant_id = NULL, product_name = ?, "
      u"variant_name = NULL, barcode = NULL, unit = 'pcs', qty = ?, unit_price = ?, cost_price = ?, "
      u"addons_json = NULL, addons_amount = 0, discount_amount = 0, line_total = ?, notes = NULL, "
      u"added_by_type = 'user', added_by_id = ?, added_by_name = 'Cashier', position = ?, created_at = ?, "
      u"updated_at = ? WHERE id = ?"_s;
// The revision is raised inside the statement, so no earlier read of it is needed. This form
// leaves the status alone and serves a newly created order.
const QString kTotals
    = u"UPDATE orders SET subtotal = ?, total = ?, discount_amount = ?, revision = revision + 1, "
      u"updated_at = ? WHERE id = ?"_s;
// The form used when lines of an existing order change: it writes the status too, so its
// placeholders are shifted by one from kTotals after the discount.
const QString kTotalsReopen = u"UPDATE orders SET subtotal = ?, total = ?, discount_amount = ?, status = ?, "
                              u"revision = revision + 1, updated_at = ? WHERE id = ?"_s;
const QString kBill = u"UPDATE orders SET status = ?, bill_requested_at = ?, revision = revision + 1, "
                      u"updated_at = ? WHERE id = ?"_s;

// The columns cartLine needs, loaded once before anything is timed so that building cart lines
// costs no query.
struct Product {
    QString id;
    QString name;
    qint64 price = 0;
    qint64 cost = 0;
};

// Every column of every row read as its stored type; gives the number of rows.
int stepAll(Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bindAll(s, args);
    const int columns = sqlite3_column_count(s);
    int rows = 0;
    // Everything read is added up here so that the column reads have a use and cannot be optimised
    // away.
    qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            // The type is asked for before the value is read, because reading a column as another
            // type may convert it. NULLs and blobs fall to the default branch and add nothing.
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(s, i);
                break;
            case SQLITE_FLOAT:
                sink += static_cast<qint64>(sqlite3_column_double(s, i));
                break;
            case SQLITE_TEXT:
                sink += textAt(s, i).size();
                break;
            default:
                break;
            }
        }
    }
    sqlite3_reset(s);
    // Makes the sum observable to the compiler. The branch prints an empty line at most and has no
    // bearing on the returned row count.
    if (sink < 0) {
        std::puts("");
    }
    return rows;
}

// Gives 0 when there is no row, and also when the first column is NULL. That lets the SELECT 1
// queries serve as existence tests: 1 for a match, 0 for none.
qint64 firstInt(Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bindAll(s, args);
    qint64 n = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
        n = sqlite3_column_int64(s, 0);
    }
    // Only one step was taken, so the statement may still stand on its row. Without the reset its
    // read would stay open past this call, into the end of the surrounding transaction.
    sqlite3_reset(s);
    return n;
}

// For statements that return no rows: the inserts and updates of the baseline.
void run(Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bindAll(s, args);
    stepDone(statements.db(), s);
}

// The lines of an order as records, with the indexes of the statement's columns found once.
QList<OrderItem> readItems(Statements& st, const QString& id)
{
    sqlite3_stmt* s = st.get(kItems);
    // Built on the first call only. Column names are known as soon as the statement is prepared,
    // before any step, and the positions hold for later calls because the SQL text is a constant
    // and the schema does not change during the run. Looking them up by name is needed since
    // SELECT * follows the order of the table's columns.
    static const ColumnIndex column(s);
    static const int cId = column("id"), cOrder = column("order_id"), cProduct = column("product_id"),
                     cVariant = column("variant_id"), cName = column("product_name"),
                     cVariantName = column("variant_name"), cBarcode = column("barcode"),
                     cUnit = column("unit"), cQty = column("qty"), cPrice = column("unit_price"),
                     cCost = column("cost_price"), cAddons = column("addons_json"),
                     cDiscount = column("discount_amount"), cNotes = column("notes"),
                     cByType = column("added_by_type"), cById = column("added_by_id"),
                     cByName = column("added_by_name"), cPosition = column("position"),
                     cCreated = column("created_at"), cUpdated = column("updated_at");
    // Binds the repository's own limit on lines, the same value whose plan runBench checks.
    bindAll(s, {id, OrderRepository::kMaxItems});
    QList<OrderItem> items;
    while (sqlite3_step(s) == SQLITE_ROW) {
        OrderItem item;
        item.id = textAt(s, cId);
        item.orderId = textAt(s, cOrder);
        item.productId = textAt(s, cProduct);
        item.variantId = optionalAt(s, cVariant);
        item.productName = textAt(s, cName);
        item.variantName = optionalAt(s, cVariantName);
        item.barcode = optionalAt(s, cBarcode);
        item.unit = textAt(s, cUnit);
        // Quantities are doubles while prices are whole minor units, so a line total has to be
        // rounded after multiplying.
        item.qty = sqlite3_column_double(s, cQty);
        item.unitPrice = sqlite3_column_int64(s, cPrice);
        item.costPrice = sqlite3_column_int64(s, cCost);
        // The add-ons are parsed even though the lines of this benchmark have none, so the
        // baseline goes through the same conversion for each row.
        item.addons = parseLineAddons(optionalAt(s, cAddons));
        item.discountAmount = sqlite3_column_int64(s, cDiscount);
        item.notes = optionalAt(s, cNotes);
        item.addedByType = textAt(s, cByType);
        item.addedById = optionalAt(s, cById);
        item.addedByName = optionalAt(s, cByName);
        item.position = static_cast<int>(sqlite3_column_int64(s, cPosition));
        item.createdAt = timeAt(s, cCreated);
        item.updatedAt = timeAt(s, cUpdated);
        items.append(std::move(item));
    }
    sqlite3_reset(s);
    return items;
}

// The order as a record with its times parsed, as the repository reads it before and after a
// write.
Order readOrderRecord(Statements& st, const QString& id)
{
    sqlite3_stmt* s = st.get(kOrderById);
    // As in readItems, the positions are looked up once. The names cover both the columns of the
    // orders table and the four that kOrderSelect adds: table_name, waiter_name, item_count and
    // unit_count.
    static const ColumnIndex column(s);
    static const int cId
        = column("id"),
        cNo = column("order_no"), cType = column("order_type"), cStatus = column("status"),
        cTable = column("table_id"), cWaiter = column("waiter_id"), cCustomer = column("customer_id"),
        cCustomerName = column("customer_name"), cPhone = column("customer_phone"),
        cAddress = column("delivery_address"), cNotes = column("notes"), cGuests = column("guests"),
        cSubtotal = column("subtotal"), cDiscount = column("discount_amount"), cTotal = column("total"),
        cSale = column("sale_id"), cSource = column("source"), cByType = column("created_by_type"),
        cById = column("created_by_id"), cByName = column("created_by_name"), cRevision = column("revision"),
        cOpened = column("opened_at"), cBillRequested = column("bill_requested_at"),
        cBilled = column("billed_at"), cClosed = column("closed_at"), cReason = column("cancel_reason"),
        cCreated = column("created_at"), cUpdated = column("updated_at"), cTableName = column("table_name"),
        cWaiterName = column("waiter_name"), cItemCount = column("item_count"),
        cUnitCount = column("unit_count");
    bindAll(s, {id});
    // Stays a default Order when the id matches nothing; the caller gets no other sign of a
    // missing row.
    Order order;
    if (sqlite3_step(s) == SQLITE_ROW) {
        order.id = textAt(s, cId);
        order.orderNo = textAt(s, cNo);
        order.orderType = textAt(s, cType);
        order.status = textAt(s, cStatus);
        order.tableId = optionalAt(s, cTable);
        order.waiterId = optionalAt(s, cWaiter);
        order.customerId = optionalAt(s, cCustomer);
        order.customerName = optionalAt(s, cCustomerName);
        order.customerPhone = optionalAt(s, cPhone);
        order.deliveryAddress = optionalAt(s, cAddress);
        order.notes = optionalAt(s, cNotes);
        order.guests = static_cast<int>(sqlite3_column_int64(s, cGuests));
        order.subtotal = sqlite3_column_int64(s, cSubtotal);
        order.discountAmount = sqlite3_column_int64(s, cDiscount);
        order.total = sqlite3_column_int64(s, cTotal);
        order.saleId = optionalAt(s, cSale);
        order.source = optionalAt(s, cSource);
        order.createdByType = optionalAt(s, cByType);
        order.createdById = optionalAt(s, cById);
        order.createdByName = optionalAt(s, cByName);
        order.revision = sqlite3_column_int64(s, cRevision);
        order.openedAt = timeAt(s, cOpened);
        // These three stamps are NULL until the order reaches that stage, so they are read as
        // optional, unlike the opened, created and updated times.
        order.billRequestedAt = optionalTimeAt(s, cBillRequested);
        order.billedAt = optionalTimeAt(s, cBilled);
        order.closedAt = optionalTimeAt(s, cClosed);
        order.cancelReason = optionalAt(s, cReason);
        order.createdAt = timeAt(s, cCreated);
        order.updatedAt = timeAt(s, cUpdated);
        order.tableName = optionalAt(s, cTableName);
        order.waiterName = optionalAt(s, cWaiterName);
        order.itemCount = static_cast<int>(sqlite3_column_int64(s, cItemCount));
        order.unitCount = sqlite3_column_double(s, cUnitCount);
    }
    sqlite3_reset(s);
    return order;
}

// The order with its lines, as the re-read after every write hands it to its caller.
int readOrder(Statements& st, const QString& id)
{
    // Two statements, header first and then lines. The count returned lets the checks in runBench
    // compare it with the expected 3, 50 or 51.
    Order order = readOrderRecord(st, id);
    order.items = readItems(st, id);
    return static_cast<int>(order.items.size());
}

// Taking the write lock at the start keeps the lock's cost out of the first write inside the work.
// The baseline runs on the same SQLite handle, so its writes belong to this transaction and are
// undone as well. Without the rollback a second create would find its table busy and a second add
// would merge into a larger quantity.
void inRolledBack(Connection& c, const std::function<void()>& work)
{
    c.execute(u"BEGIN IMMEDIATE"_s);
    work();
    c.execute(u"ROLLBACK"_s);
}

// Sets no variant, add-ons, discount or notes, which the constants in kInsertItem and kWriteItem
// depend on.
CartLine cartLine(const Product& p, double qty)
{
    CartLine line;
    line.productId = p.id;
    line.name = p.name;
    line.unitPrice = p.price;
    line.costPrice = p.cost;
    line.qty = qty;
    return line;
}

// Prints the plan, then fails the run if a step scans orders or order_items, by name or by the
// aliases o and i. A step such as "SEARCH o USING INDEX" passes, while "SCAN o" fails even when it
// goes through an index. The word boundaries keep other names starting with o or i from matching.
void requireIndexedPlan(Connection& c, const std::string& name, const QString& sql, const SqlArgs& args)
{
    printPlan(c, name, sql, args);
    static const QRegularExpression scan(u"\\bSCAN (o|i|orders|order_items)\\b"_s);
    for (const QString& line : planOf(c, sql, args)) {
        require(!scan.match(line).hasMatch(), name + " scans a table: " + line.toStdString());
    }
}

// Each write measure follows one pattern: our path runs once in a rolled-back transaction and its
// result is checked, the baseline does the same, and only then are both timed. The committed order
// of fifty lines has to exist first, since the plans, the line measures and the final count of
// open orders all use it.
int runBench()
{
    const CachedCafe cafe = cachedCafeDataset();
    // Declared before the connection so that it is destroyed after it: the folder is removed once
    // the database in it is closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const QString path = dir.filePath(u"bench.db"_s);
    copyDataset(cafe.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // set here, before the first BEGIN. Both sides share the connection and so pay for the same
    // checks.
    c.execute(u"PRAGMA foreign_keys = ON"_s);
    // The baseline borrows the repository's own handle instead of opening another. It therefore
    // sees the uncommitted rows of the current transaction and works with the same page cache and
    // settings.
    sqlite3* db = c.raw().getHandle();
    Statements st(db);

    // The generated day, so that the day's count walks that day's thousand numbers.
    const QString now = dateParam(cafe.data.now);
    // Order numbers carry the local day while the stored time is UTC. In a zone three hours ahead,
    // 22:30 UTC already belongs to the next day's numbers.
    const QString day = parseIso(now).toLocalTime().toString(u"yyyyMMdd"_s);
    const QString& userId = cafe.data.userId;
    const Actor actor{u"user"_s, userId, u"Cashier"_s, std::nullopt};
    QList<Product> products;
    for (const ValueRow& row :
        c.rawQuery(u"SELECT id, name, sale_price, cost_price FROM products ORDER BY rowid LIMIT 60"_s)) {
        products.append({row.value(u"id"_s).toString(), row.value(u"name"_s).toString(),
            row.value(u"sale_price"_s).toLongLong(), row.value(u"cost_price"_s).toLongLong()});
    }
    // Two tables are needed: the first has to stay free for the create measure, whose baseline
    // insists on it, and the second is taken for good by the order of fifty lines.
    const ValueRows free = c.rawQuery(
        u"SELECT t.id FROM cafe_tables t WHERE t.is_active = 1 AND NOT EXISTS (SELECT 1 FROM orders o WHERE "
        u"o.table_id = t.id AND o.status IN ('open','bill_requested','billed')) ORDER BY t.position LIMIT 2"_s);
    // Stops here on a short dataset, before the fixed indexes below, up to product 55, are used.
    require(free.size() == 2 && products.size() == 60, "dataset");
    const QString freeTable = free.at(0).value(u"id"_s).toString();
    const QString bigTable = free.at(1).value(u"id"_s).toString();

    // The order of fifty lines that the line measures work on, kept.
    QList<CartLine> fifty;
    // Line i holds product i with quantity 1. The add measure relies on this: product 0 is already
    // on the first line and product 55 is on none.
    for (int i = 0; i < 50; ++i) {
        fifty << cartLine(products.at(i), 1);
    }
    // Committed, unlike every later write, so that it outlasts the rollbacks. It also adds one to
    // the number of open orders and to the day's count.
    c.execute(u"BEGIN IMMEDIATE"_s);
    const Order big
        = OrderRepository::createOrder(c, {.orderType = u"dine_in"_s, .tableId = bigTable}, fifty, actor, now)
              .order;
    c.execute(u"COMMIT"_s);
    require(big.items.size() == 50, "fifty lines");
    // Refers into big, which is const and lives to the end of the function. The values stay true
    // to the database because each later change to this line is rolled back.
    const OrderItem& firstLine = big.items.first();

    // The full stop is the character right after the hyphen in ASCII, so the range from "ORD-day-"
    // up to "ORD-day." holds exactly the numbers that start with "ORD-day-", whatever digits
    // follow.
    const QString dayFrom = u"ORD-"_s + day + u'-';
    const QString dayTo = u"ORD-"_s + day + u'.';
    std::printf(
        "orders of the day: %lld\n", static_cast<long long>(firstInt(st, kDayCount, {dayFrom, dayTo})));
    requireIndexedPlan(c, "cafe_orders_day_count", kDayCount, {dayFrom, dayTo});
    requireIndexedPlan(c, "cafe_orders_table_active", kTableActive, {freeTable});
    requireIndexedPlan(c, "cafe_orders_table_busy", kTableBusy, {freeTable});
    requireIndexedPlan(c, "cafe_orders_get_order", kOrderById, {big.id});
    requireIndexedPlan(c, "cafe_orders_list_items", kItems, {big.id, OrderRepository::kMaxItems});
    requireIndexedPlan(c, "cafe_orders_find_item", kItemById, {firstLine.id, big.id, 1});
    requireIndexedPlan(c, "cafe_orders_line_sum", kLineSum, {big.id});
    requireIndexedPlan(c, "cafe_orders_line_count", kLineCount, {big.id});
    requireIndexedPlan(c, "cafe_orders_list_open", kOpenOrders, {});

    // Creating a dine-in order of three lines on a free table.
    const QList<CartLine> three
        = {cartLine(products.at(0), 2), cartLine(products.at(1), 1), cartLine(products.at(2), 1)};
    // Worked out from the products alone, independently of either side. With prices of 500, 300
    // and 200 it is 2 × 500 + 300 + 200 = 1500.
    const qint64 threeTotal = 2 * products.at(0).price + products.at(1).price + products.at(2).price;
    const OrderDraft draft{.orderType = u"dine_in"_s, .tableId = freeTable};
    const auto createOurs = [&] { return OrderRepository::createOrder(c, draft, three, actor, now).order; };
    const auto createBaseline = [&] {
        // The same two questions as the create path asks of a table: it exists and is active, and
        // no open order holds it. The second holds on every sample only because the previous one
        // was rolled back.
        require(firstInt(st, kTableActive, {freeTable}) == 1 && firstInt(st, kTableBusy, {freeTable}) == 0,
            "free table");
        const qint64 count = firstInt(st, kDayCount, {dayFrom, dayTo});
        const QString id = newId();
        // The next number is the day's count plus one, padded to four digits: after 41 orders it
        // ends in 0042, and a count beyond 9999 simply grows longer. The write lock is already
        // held, so no other connection can add an order between the count and this insert.
        run(st, kInsertOrder,
            {id, dayFrom + QString::number(count + 1).rightJustified(4, u'0'), freeTable, userId, now, now,
                now});
        // The order was inserted a moment ago and has no lines, so this returns nothing; it is
        // there for the cost of the statement.
        readItems(st, id);
        int position = 0;
        for (const CartLine& line : three) {
            const qint64 total = line.grossAmount();
            // The position is raised before it is bound, so the lines are numbered from 1.
            run(st, kInsertItem,
                {newId(), id, line.productId, line.name, line.qty, line.unitPrice, line.costPrice, total,
                    userId, ++position, now, now});
        }
        // The sum is taken from the stored lines rather than added up in the loop. With no
        // discount it is bound as both subtotal and total.
        const qint64 sum = firstInt(st, kLineSum, {id});
        run(st, kTotals, {sum, sum, 0, now, id});
        return readOrder(st, id);
    };
    // A revision of 1 shows that the insert and the totals update together count as a single
    // change.
    inRolledBack(c, [&] {
        const Order ours = createOurs();
        require(ours.total == threeTotal && ours.revision == 1 && ours.items.size() == 3,
            "cafe_orders_create_dine_in");
    });
    inRolledBack(c, [&] { require(createBaseline() == 3, "cafe_orders_create_dine_in baseline"); });
    measure(
        "cafe_orders_create_dine_in", [&] { inRolledBack(c, [&] { createOurs(); }); },
        [&] { inRolledBack(c, [&] { createBaseline(); }); });

    // Adding two lines to the order of fifty: one merges into its first line, one is new.
    const QList<CartLine> two = {cartLine(products.at(0), 1), cartLine(products.at(55), 1)};
    const auto addOurs = [&] { return OrderRepository::addItems(c, big.id, two, actor, now).order; };
    const auto addBaseline = [&] {
        readOrderRecord(st, big.id);
        readItems(st, big.id);
        const CartLine& merging = two.first();
        // The first line holds 1 and the merging line brings 1, giving 2, the quantity checked
        // below for our side.
        const double qty = firstLine.qty + merging.qty;
        run(st, kWriteItem,
            {big.id, firstLine.productId, firstLine.productName, qty, firstLine.unitPrice,
                firstLine.costPrice, roundMinorUnits(static_cast<double>(firstLine.unitPrice) * qty), userId,
                firstLine.position, dateParam(firstLine.createdAt), now, firstLine.id});
        const CartLine& added = two.last();
        // Position 51 puts the new line after the fifty existing ones, so the first line stays
        // first.
        run(st, kInsertItem,
            {newId(), big.id, added.productId, added.name, added.qty, added.unitPrice, added.costPrice,
                added.grossAmount(), userId, 51, now, now});
        const qint64 sum = firstInt(st, kLineSum, {big.id});
        // The order is already open, so the status keeps its value; it is bound because the
        // statement writes it on every change of lines.
        run(st, kTotalsReopen, {sum, sum, 0, u"open"_s, now, big.id});
        return readOrder(st, big.id);
    };
    inRolledBack(c, [&] {
        const Order ours = addOurs();
        require(ours.items.size() == 51 && ours.items.first().qty == 2.0, "cafe_orders_add_items");
    });
    inRolledBack(c, [&] { require(addBaseline() == 51, "cafe_orders_add_items baseline"); });
    measure(
        "cafe_orders_add_items", [&] { inRolledBack(c, [&] { addOurs(); }); },
        [&] { inRolledBack(c, [&] { addBaseline(); }); });

    // Changing the quantity of one line of the fifty.
    const auto updateOurs = [&] {
        // The quantity given replaces the old one and is not added to it: the line goes from 1 to
        // 3, and the check expects exactly 3.
        return OrderRepository::updateItem(c, big.id, firstLine.id, {.qty = 3.0}, actor, now).order;
    };
    const auto updateBaseline = [&] {
        readOrderRecord(st, big.id);
        require(stepAll(st, kItemById, {firstLine.id, big.id, 1}) == 1, "line");
        // Repeats the stored line with a new quantity, total and update time. At a unit price of
        // 250 the total becomes 750. The creation time is turned back into stored text, since the
        // statement overwrites that column too.
        run(st, kWriteItem,
            {big.id, firstLine.productId, firstLine.productName, 3.0, firstLine.unitPrice,
                firstLine.costPrice, roundMinorUnits(static_cast<double>(firstLine.unitPrice) * 3.0), userId,
                firstLine.position, dateParam(firstLine.createdAt), now, firstLine.id});
        const qint64 sum = firstInt(st, kLineSum, {big.id});
        run(st, kTotalsReopen, {sum, sum, 0, u"open"_s, now, big.id});
        return readOrder(st, big.id);
    };
    inRolledBack(c, [&] { require(updateOurs().items.first().qty == 3.0, "cafe_orders_update_item"); });
    inRolledBack(c, [&] { require(updateBaseline() == 50, "cafe_orders_update_item baseline"); });
    measure(
        "cafe_orders_update_item", [&] { inRolledBack(c, [&] { updateOurs(); }); },
        [&] { inRolledBack(c, [&] { updateBaseline(); }); });

    // Requesting the bill of the order of fifty.
    const auto billOurs = [&] {
        // Takes both the new status and the name of the column to stamp with the time, which have
        // to belong together.
        return OrderRepository::setBillStatus(
            c, big.id, u"bill_requested"_s, u"bill_requested_at"_s, actor, now)
            .order;
    };
    // No line changes here, so the lines are only counted and the totals are left alone. The time
    // is bound twice, for bill_requested_at and updated_at.
    const auto billBaseline = [&] {
        readOrderRecord(st, big.id);
        require(firstInt(st, kLineCount, {big.id}) == 50, "lines");
        run(st, kBill, {u"bill_requested"_s, now, now, big.id});
        return readOrder(st, big.id);
    };
    inRolledBack(c, [&] { require(billOurs().status == u"bill_requested"_s, "cafe_orders_request_bill"); });
    inRolledBack(c, [&] { require(billBaseline() == 50, "cafe_orders_request_bill baseline"); });
    measure(
        "cafe_orders_request_bill", [&] { inRolledBack(c, [&] { billOurs(); }); },
        [&] { inRolledBack(c, [&] { billBaseline(); }); });

    // Reading one order with its fifty lines.
    {
        // The length of the line list and the item count from the subquery come from separate
        // statements, so checking both ties them together. Reads change nothing, so this measure
        // needs no transaction around it.
        const std::optional<Order> ours = OrderRepository::getOrder(c, big.id, true);
        require(ours && ours->items.size() == 50 && ours->itemCount == 50 && readOrder(st, big.id) == 50,
            "cafe_orders_get_order");
        measure(
            "cafe_orders_get_order", [&] { OrderRepository::getOrder(c, big.id, true); },
            [&] { readOrder(st, big.id); });
    }

    // Every open order.
    {
        const QList<Order> ours = OrderRepository::listOpenOrders(c);
        const int rows = stepAll(st, kOpenOrders, {});
        // The 2,000 generated open orders plus the committed one of fifty lines. A write measure
        // that had left its order behind would show up here as a higher count.
        require(ours.size() == rows && rows == 2'001, "cafe_orders_list_open");
        std::printf("open orders: %d\n", rows);
        measure(
            "cafe_orders_list_open", [&] { OrderRepository::listOpenOrders(c); },
            [&] { stepAll(st, kOpenOrders, {}); });
    }
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::runBench);
}
