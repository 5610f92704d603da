/*
 * Fills a database with a made-up café and keeps it for later runs. `cachedCafeDataset` names the
 * kept file after the generator's version and all the sizes, and has `generateCafeDataset` fill
 * it. The generator writes the cashier, products, tables and waiters first, because the orders
 * refer to them, then the past orders and last the open ones. What a benchmark must know of the
 * rows, such as ids, PINs and counts, is returned as JSON facts and read back from the kept file,
 * so a fresh café and a kept one are described in the same way.
 */
#include "cafe_dataset.h"

#include "cafe/waiter_permission.h"
#include "cafe/waiter_repository.h"
#include "core/clock.h"
#include "data/connection.h"
#include "dataset_cache.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Part of the cached file's name: bump it whenever the generated rows change, so that no run
// measures a café of the old rows.
constexpr int kGeneratorVersion = 1;

// Tables take their area from here by index, so `size.areas` must not exceed the length of this
// list.
const QStringList kAreas
    = {u"Hall"_s, u"Terrace"_s, u"Garden"_s, u"Roof"_s, u"Bar"_s, u"Family"_s, u"Lounge"_s, u"Patio"_s};
// Ten first names and the four last names below make 40 different pairs before one repeats.
const QStringList kFirst = {u"Sara"_s, u"Omar"_s, u"Nadia"_s, u"Karim"_s, u"Lina"_s, u"Yousef"_s, u"Huda"_s,
    u"Rami"_s, u"Maya"_s, u"Tariq"_s};
const QStringList kLast = {u"Ali"_s, u"Haddad"_s, u"Mansour"_s, u"Salem"_s};
// Shared by the cashier and all waiters. It has the form and length of a bcrypt hash, 7 + 53 = 60
// characters, and costs no hashing per row.
const QString kPasswordHash = u"$2a$10$"_s + QString(53, u'A');

// `product` is an index into the generator's lists of product ids and prices, not an id. `price`
// is for one unit.
struct Line {
    int product;
    double qty;
    qint64 price;
};

// Counts orders per local calendar day, starting at 1: the third order written for 15 June 2026
// becomes ORD-20260615-0003. The number follows the order of writing, not the opening time. Past
// 9999 it grows to five digits.
QString orderNumber(const QDateTime& opened, QHash<QString, int>& perDay)
{
    const QString day = opened.toLocalTime().toString(u"yyyyMMdd"_s);
    return u"ORD-"_s + day + u"-"_s + QString::number(++perDay[day]).rightJustified(4, u'0');
}

// The counterpart of `cafeFrom`: each field written here must be read there under the same key.
// JSON has no type for times or raw bytes, so the time goes in as text and the PIN key as base64.
QJsonObject factsOf(const CafeDataset& data)
{
    QJsonObject pins;
    for (auto it = data.pinOf.cbegin(); it != data.pinOf.cend(); ++it) {
        pins.insert(it.key(), it.value());
    }
    return {
        {u"now"_s, dateParam(data.now)},
        {u"dayStart"_s, data.dayStart},
        {u"tableIds"_s, QJsonArray::fromStringList(data.tableIds)},
        {u"busyTableId"_s, data.busyTableId},
        {u"freeTableId"_s, data.freeTableId},
        {u"waiterIds"_s, QJsonArray::fromStringList(data.waiterIds)},
        {u"pinOf"_s, pins},
        {u"pinKey"_s, QString::fromLatin1(data.pinKey.toBase64())},
        {u"userId"_s, data.userId},
        {u"pastOrders"_s, data.pastOrders},
        {u"pastLines"_s, data.pastLines},
        {u"sales"_s, data.sales},
    };
}

// Keeps the order of the array, which matters for the sorted id lists. A value that is not an
// array gives an empty list.
QStringList stringsOf(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        strings << item.toString();
    }
    return strings;
}

// A missing fact raises no error; it becomes an empty string, an empty list or 0. After adding or
// renaming a fact, raise `kGeneratorVersion`, or files kept from before would be read with such
// gaps.
CafeDataset cafeFrom(const QJsonObject& facts)
{
    CafeDataset data;
    data.now = parseIso(facts.value(u"now"_s).toString());
    data.dayStart = facts.value(u"dayStart"_s).toString();
    data.tableIds = stringsOf(facts.value(u"tableIds"_s));
    data.busyTableId = facts.value(u"busyTableId"_s).toString();
    data.freeTableId = facts.value(u"freeTableId"_s).toString();
    data.waiterIds = stringsOf(facts.value(u"waiterIds"_s));
    const QJsonObject pins = facts.value(u"pinOf"_s).toObject();
    for (auto it = pins.constBegin(); it != pins.constEnd(); ++it) {
        data.pinOf.insert(it.key(), it.value().toString());
    }
    data.pinKey = QByteArray::fromBase64(facts.value(u"pinKey"_s).toString().toLatin1());
    data.userId = facts.value(u"userId"_s).toString();
    data.pastOrders = facts.value(u"pastOrders"_s).toInt();
    data.pastLines = facts.value(u"pastLines"_s).toInt();
    data.sales = facts.value(u"sales"_s).toInt();
    return data;
}

} // namespace

// Expects the schema to be there and the café's tables to be empty. All draws come from one
// sequence, so adding, removing or moving a draw changes every later value; that too calls for a
// new `kGeneratorVersion`. The ids come from `newId`, not from the seed.
CafeDataset generateCafeDataset(Connection& c, const CafeDatasetSize& size)
{
    std::mt19937 random(size.seed);
    // Gives 0 to n - 1. n must be above zero, since it is the divisor.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    CafeDataset data;
    // A fixed moment in local time, so the café's today does not move with the day of the run.
    data.now = QDateTime(QDate(2026, 6, 15), QTime(20, 30)).toUTC();
    // Worked out by the repository's own function, so that the orders placed today fall on the day
    // its counts are asked for.
    data.dayStart = dateParam(WaiterRepository::localDayStart(data.now));
    const QDateTime dayStart = parseIso(data.dayStart);
    // Earlier than the oldest order, which opens 365 days before the day's start: users, products,
    // tables and waiters exist before anything refers to them.
    const QString stamp = dateParam(data.now.addDays(-400));

    // Random ids scatter the inserts over every index; a large cache keeps the generation short.
    // The program's own connection keeps SQLite's default, which is restored before returning.
    c.execute(u"PRAGMA cache_size = -262144"_s);
    // One transaction around all the inserts. Without it each insert would be committed, and
    // synced, on its own.
    c.execute(u"BEGIN"_s);
    data.userId = newId();
    c.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, "
              u"updated_at) VALUES (?, 'cashier', ?, 'Cashier', 'cashier', 1, ?, ?)"_s,
        {data.userId, kPasswordHash, stamp, stamp});

    // `productIds` and `prices` run in parallel: an order line keeps one index and uses it for
    // both.
    QStringList productIds;
    std::vector<qint64> prices;
    for (int i = 0; i < size.products; ++i) {
        productIds << newId();
        // Prices run from 500 to 500 + 50 * 59 = 3450 in steps of 50. The cost is a third, rounded
        // down: 166 for a price of 500.
        prices.push_back(500 + 50 * below(60));
        c.execute(u"INSERT INTO products (id, name, sale_price, cost_price, created_at, updated_at) VALUES "
                  u"(?, ?, ?, ?, ?, ?)"_s,
            {productIds.last(), u"Item "_s + QString::number(i + 1), prices.back(), prices.back() / 3, stamp,
                stamp});
    }

    // Tables: T1 … T500 over the areas, positions in order; a few deactivated.
    struct Table {
        QString id;
        QString name;
        int position;
        bool active;
    };
    std::vector<Table> tables;
    for (int i = 0; i < size.tables; ++i) {
        // Deactivates every 97th table: T97, T194, T291, T388 and T485 of 500.
        Table t{newId(), u"T"_s + QString::number(i + 1), i + 1, i % 97 != 96};
        tables.push_back(t);
        // The integer division cuts the tables into even runs, one per area. With 500 tables over
        // 8 areas, index 62 gives 496 / 500 = 0 and index 63 gives 504 / 500 = 1, so the first 63
        // tables share the first area.
        c.execute(
            u"INSERT INTO cafe_tables (id, name, area, seats, position, is_active, created_at, updated_at) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {t.id, t.name, kAreas.at(i * size.areas / size.tables), 2 + below(7), t.position,
                t.active ? 1 : 0, stamp, stamp});
    }
    std::vector<Table> floor;
    std::copy_if(
        tables.begin(), tables.end(), std::back_inserter(floor), [](const Table& t) { return t.active; });
    // The same sort as the floor query's, position and then name. The benchmark compares the two
    // lists element by element, so a change to one needs the other.
    std::sort(floor.begin(), floor.end(), [](const Table& a, const Table& b) {
        return a.position != b.position ? a.position < b.position : a.name < b.name;
    });
    for (const Table& t : floor) {
        data.tableIds << t.id;
    }

    // Waiters: every third without a PIN; the PIN key is stored as the program stores it.
    data.pinKey = QByteArray(32, Qt::Uninitialized);
    for (char& byte : data.pinKey) {
        byte = static_cast<char>(below(256));
    }
    // Must be the very key the PINs below are hashed with; with any other, a look-up by PIN would
    // find no one.
    c.execute(u"INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?)"_s,
        {QString(WaiterRepository::kPinKeySetting), QString::fromLatin1(data.pinKey.toBase64()), stamp});
    struct Staff {
        QString id;
        QString fullName;
    };
    std::vector<Staff> staff;
    const QString permissions = waiterPermissionsText(
        {WaiterPermission::openTable, WaiterPermission::addItems, WaiterPermission::requestBill});
    for (int i = 0; i < size.waiters; ++i) {
        // Index 13 becomes Karim Haddad 14. The running number makes each full name unique, so
        // sorting by name leaves no ties.
        Staff s{newId(),
            kFirst.at(i % kFirst.size()) + u' ' + kLast.at(i / kFirst.size() % kLast.size()) + u' '
                + QString::number(i + 1)};
        // Stays null for a waiter without a PIN, and is stored as NULL.
        QVariant pinHash;
        if (i % 3 != 2) {
            // The remainder is taken before the addition, so a PIN always has six digits: index 6
            // gives 100000 + 47514 = 147514. 7919 and 900000 share no factor, which keeps the PINs
            // of different waiters apart.
            const QString pin = QString::number(100000 + i * 7919 % 900000);
            data.pinOf.insert(s.id, pin);
            pinHash = WaiterRepository::hashPin(data.pinKey, pin);
        }
        c.execute(
            u"INSERT INTO waiters (id, username, full_name, phone, password_hash, permissions, is_active, "
            u"created_at, updated_at, pin_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {s.id, u"waiter"_s + QString::number(i + 1), s.fullName, u"0790"_s + QString::number(1000000 + i),
                kPasswordHash, permissions, i % 20 == 19 ? 0 : 1, stamp, stamp, pinHash});
        staff.push_back(s);
    }
    // A sorted copy, because orders pick their waiter by index in `staff`; sorting that list
    // itself would hand the orders to other waiters. Deactivated waiters are included.
    std::vector<Staff> byName = staff;
    std::sort(
        byName.begin(), byName.end(), [](const Staff& a, const Staff& b) { return a.fullName < b.fullName; });
    for (const Staff& s : byName) {
        data.waiterIds << s.id;
    }

    // 23 columns and 22 placeholders: the discount is a fixed 0, which is why the total is given
    // the same value as the subtotal.
    const QString insertOrder
        = u"INSERT INTO orders (id, order_no, order_type, status, table_id, waiter_id, "
          u"customer_phone, phone_key, guests, subtotal, discount_amount, total, sale_id, "
          u"source, created_by_type, created_by_id, created_by_name, revision, opened_at, "
          u"bill_requested_at, closed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
          u"?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const QString insertItem
        = u"INSERT INTO order_items (id, order_id, product_id, product_name, qty, unit_price, "
          u"cost_price, line_total, added_by_type, added_by_id, position, created_at, "
          u"updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const QString insertSale
        = u"INSERT INTO sales (id, invoice_no, user_id, status, subtotal, total, paid_amount, "
          u"created_at, updated_at, order_type) VALUES (?, ?, ?, 'completed', ?, ?, ?, ?, ?, ?)"_s;
    const QString insertSaleItem
        = u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, "
          u"unit_price, cost_price, line_total, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    // Shared by past and open orders. Some open orders date from the last three days, which also
    // have past orders, and one counter per day keeps their numbers apart.
    QHash<QString, int> perDay;
    int invoices = 0;

    // One order with its lines (and, when closed, its sale). `tableIndex` < 0: not dine-in.
    auto writeOrder = [&](const QString& status, int tableIndex, const QDateTime& opened, int lineCount) {
        const QString id = newId();
        const bool dineIn = tableIndex >= 0;
        // A quarter of the orders without a table are deliveries. The draw is made only for those
        // orders.
        const QString type = dineIn ? u"dine_in"_s : (below(4) == 0 ? u"delivery"_s : u"takeaway"_s);
        const Staff& waiter = staff[static_cast<size_t>(below(size.waiters))];
        // Half of the dine-in orders are entered by the waiter, the rest by the cashier. Orders
        // without a table are always the cashier's.
        const bool byWaiter = dineIn && below(2) == 0;
        // The lines are drawn before anything is written, because the sale and the order carry
        // their sum. The rows then go in with the one referred to first: sale, order, lines.
        std::vector<Line> lines;
        qint64 subtotal = 0;
        for (int k = 0; k < lineCount; ++k) {
            const int product = below(size.products);
            // A whole number from 1 to 3 held as a double, so the casts back to an integer lose
            // nothing.
            const double qty = 1 + below(3);
            lines.push_back({product, qty, prices[static_cast<size_t>(product)]});
            subtotal += static_cast<qint64>(qty) * prices[static_cast<size_t>(product)];
        }
        const QString openedText = dateParam(opened);
        // Half an hour to just under two hours after opening. It is drawn for open orders as well,
        // but stored only for finished ones.
        const QString closedText = dateParam(opened.addSecs(1800 + below(5400)));
        const bool closed = status == u"closed"_s;
        const bool final = closed || status == u"cancelled"_s;
        // Only a closed order gets a sale. For a cancelled or open one this stays null.
        QVariant saleId;
        if (closed) {
            saleId = newId();
            c.execute(insertSale,
                {saleId, u"INV-"_s + QString::number(++invoices).rightJustified(7, u'0'), data.userId,
                    subtotal, subtotal, subtotal, closedText, closedText, type});
        }
        // Eleven digits, of which the key keeps the last nine: 07901234567 gives 901234567. Only
        // deliveries store either.
        const QString phone = u"0790"_s + QString::number(1000000 + below(9000000));
        c.execute(insertOrder,
            {id, orderNumber(opened, perDay), type, status,
                dineIn ? QVariant(tables[size_t(tableIndex)].id) : QVariant(),
                dineIn ? QVariant(waiter.id) : QVariant(),
                type == u"delivery"_s ? QVariant(phone) : QVariant(),
                type == u"delivery"_s ? QVariant(phone.right(9)) : QVariant(), dineIn ? 1 + below(6) : 0,
                subtotal, subtotal, saleId, byWaiter ? u"waiter_app"_s : u"pos"_s,
                byWaiter ? u"waiter"_s : u"user"_s, byWaiter ? waiter.id : data.userId,
                byWaiter ? waiter.fullName : u"Cashier"_s, 1 + lineCount, openedText,
                status == u"bill_requested"_s ? QVariant(openedText) : QVariant(),
                final ? QVariant(closedText) : QVariant(), openedText, final ? closedText : openedText});
        for (size_t k = 0; k < lines.size(); ++k) {
            const Line& line = lines[k];
            // The same product of quantity and price as in the subtotal above, so the lines add up
            // to the order's total.
            const qint64 total = static_cast<qint64>(line.qty) * line.price;
            const QString& productId = productIds.at(line.product);
            const QString name = u"Item "_s + QString::number(line.product + 1);
            c.execute(insertItem,
                {newId(), id, productId, name, line.qty, line.price, line.price / 3, total,
                    byWaiter ? u"waiter"_s : u"user"_s, byWaiter ? waiter.id : data.userId, qint64(k + 1),
                    openedText, openedText});
            if (closed) {
                c.execute(insertSaleItem,
                    {newId(), saleId, productId, name, line.qty, line.price, line.price / 3, total,
                        closedText});
            }
        }
        // Closed and cancelled orders both count as past, but only the closed ones as sales.
        if (final) {
            ++data.pastOrders;
            data.pastLines += lineCount;
            data.sales += closed ? 1 : 0;
        }
    };

    // A year of past orders, oldest first.
    const QDateTime yearAgo = dayStart.addDays(-365);
    for (int i = 0; i < size.pastOrders; ++i) {
        // Spreads the orders evenly over the year: 100,000 of them are about 315 seconds apart.
        // The product reaches some 3.15 million million, far beyond an int, so it is computed in
        // 64 bits. The last order still opens before the day's start.
        const QDateTime opened = yearAgo.addSecs(qint64(i) * 365 * 86400 / size.pastOrders);
        // Between 1 and twice the wanted number less one, so the average is the wanted number: 3
        // gives 1 to 5 lines.
        const int lineCount = 1 + below(2 * size.linesPerPastOrder - 1);
        // A tenth are cancelled and a third have no table. The others may stand on any table,
        // deactivated ones included.
        writeOrder(below(10) == 0 ? u"cancelled"_s : u"closed"_s, below(3) == 0 ? -1 : below(size.tables),
            opened, lineCount);
    }
    // The open orders: the dine-in ones on distinct active tables, the rest without a table; half of
    // them opened today, the others left over from earlier days.
    std::vector<int> freeTables;
    for (int i = 0; i < size.tables; ++i) {
        if (tables[size_t(i)].active) {
            freeTables.push_back(i);
        }
    }
    // Taking tables from the front of the shuffled list gives distinct ones at random.
    // `size.openDineIn` must stay below the number of active tables: more would read past the end,
    // and an equal number would leave no table free.
    std::shuffle(freeTables.begin(), freeTables.end(), random);
    // `open` stands twice, so about half the orders are open and a quarter in each of the other
    // two states.
    const QStringList openStates = {u"open"_s, u"open"_s, u"bill_requested"_s, u"billed"_s};
    for (int i = 0; i < size.openOrders; ++i) {
        const bool dineIn = i < size.openDineIn;
        const QDateTime opened = below(2) == 0 ? dayStart.addSecs(below(int(dayStart.secsTo(data.now))))
                                               : dayStart.addSecs(-1 - below(3 * 86400));
        writeOrder(openStates.at(below(4)), dineIn ? freeTables[size_t(i)] : -1, opened, 1 + below(8));
    }
    // The first shuffled table takes the first open dine-in order, and the last one is not
    // reached.
    data.busyTableId = tables[size_t(freeTables[0])].id;
    data.freeTableId = tables[size_t(freeTables.back())].id;
    c.execute(u"COMMIT"_s);
    // Stores the planner's statistics in the file itself, so they are kept with the rows and each
    // run plans its queries from them.
    c.execute(u"ANALYZE"_s);
    // A negative size is in KiB: 2,000 here, against 262,144 (256 MiB) while generating.
    c.execute(u"PRAGMA cache_size = -2000"_s);
    return data;
}

CachedCafe cachedCafeDataset(const CafeDatasetSize& size)
{
    // Each size must appear in the key, or two different cafés would share one file. Each `arg`
    // fills the lowest marker left, so the calls must follow the order of the markers.
    const QString key = u"cafe-g%1-t%2-a%3-w%4-o%5-d%6-p%7-l%8-i%9"_s.arg(kGeneratorVersion)
                            .arg(size.tables)
                            .arg(size.areas)
                            .arg(size.waiters)
                            .arg(size.openOrders)
                            .arg(size.openDineIn)
                            .arg(size.pastOrders)
                            .arg(size.linesPerPastOrder)
                            .arg(size.products)
        + u"-seed"_s + QString::number(size.seed);
    CachedCafe cafe;
    cafe.path = cachedDataset(key, [&size](Connection& c) {
        // Comes first, because the generator only inserts rows and creates no table.
        startAsFirstRun(c);
        const auto started = std::chrono::steady_clock::now();
        const CafeDataset data = generateCafeDataset(c, size);
        std::printf("generated the café in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return factsOf(data);
    });
    // Read from the file even when it was generated just now, so a fact lost on the way to JSON
    // and back shows in the first run already.
    cafe.data = cafeFrom(datasetFacts(cafe.path));
    return cafe;
}

} // namespace zavod::bench
