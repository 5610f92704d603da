/*
 * Fills a database with a shop's products and two years of sales, and keeps it under a name built
 * from the sizes, the seed and a variant. `cachedSalesDataset` hands `cachedDataset` a callback
 * that creates the schema, runs `generateSalesDataset` and then lets the caller's `finish` add its
 * own rows. The callback returns the product ids, user id and line count as JSON, and the result
 * is filled by reading those facts back from the stored dataset. Random values come from one
 * generator seeded by the size, so adding, removing or moving a draw changes the rows that follow.
 */
#include "sales_dataset.h"

#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"
#include "dataset_cache.h"

#include <QDateTime>
#include <QHash>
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
// measures sales of the old rows.
constexpr int kGeneratorVersion = 1;

// The number and order of the words decide which names the draws produce, so an edit here changes
// the generated rows and calls for a new `kGeneratorVersion`.
const QStringList kWords = {u"Cola"_s, u"Rice"_s, u"Soap"_s, u"Tea"_s, u"Milk"_s, u"Bread"_s, u"Chips"_s,
    u"Juice"_s, u"Sugar"_s, u"Salt"_s, u"Oil"_s, u"Coffee"_s, u"Water"_s, u"Beans"_s, u"Pasta"_s, u"Dates"_s};

} // namespace

// Writes everything in a transaction of its own, so the caller must not have one open. With sales
// to write, `products` must be above zero, and `maxLines` must not be below `minLines`, since both
// feed a modulo.
SalesDataset generateSalesDataset(Connection& c, const SalesDatasetSize& size)
{
    std::mt19937 random(size.seed);
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // 2LL keeps the product in 64 bits: 63,072,000,000 ms does not fit in 32. As 2024 has 366
    // days, the 730 days end on 31 December 2025 at 08:00 UTC.
    const qint64 spanMs = 2LL * 365 * 24 * 3600 * 1000;

    SalesDataset data;
    data.userId = u"bench-user"_s;
    c.execute(u"BEGIN"_s);
    c.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, "
              "updated_at) VALUES (?, 'bench', 'x', 'Bench User', 'cashier', 1, ?, ?)"_s,
        {data.userId, dateParam(start), dateParam(start)});

    const QString insertProduct
        = u"INSERT INTO products (id, name, barcode, sale_price, cost_price, stock_qty, "
          "is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"_s;
    std::vector<qint64> prices;
    prices.reserve(static_cast<size_t>(size.products));
    for (int i = 0; i < size.products; ++i) {
        // The random hex part keeps ids from sorting in creation order, and the index makes them
        // unique: a draw of 255 for product 7 gives `prod-00ff-000007`.
        const QString id
            = u"prod-%1-%2"_s.arg(random() % 65536, 4, 16, QChar(u'0')).arg(i, 6, 10, QChar(u'0'));
        // Prices run from 50 to 20,049, and the cost is half of that rounded down, so 20,049 costs
        // 10,024.
        const auto price = static_cast<qint64>(50 + random() % 20'000);
        prices.push_back(price);
        data.productIds << id;
        const QString name = kWords.at(static_cast<int>(random() % kWords.size())) + u' '
            + kWords.at(static_cast<int>(random() % kWords.size())) + u' ' + QString::number(i);
        const QString created = dateParam(start);
        // The barcode is 62 and eleven digits, so product 42 gets 6200000000042. The stock of
        // 1,000,000,000 is not lowered by the sales below, whose movements all record that same
        // level.
        c.execute(insertProduct,
            {id, name, u"62%1"_s.arg(i, 11, 10, QChar(u'0')), price, price / 2, 1'000'000'000.0, created,
                created});
    }

    // Sales in time order, numbered per day as the program numbers them.
    std::vector<qint64> times;
    times.reserve(static_cast<size_t>(size.sales));
    for (int i = 0; i < size.sales; ++i) {
        // Draws a whole second within the span and then returns to milliseconds.
        times.push_back(static_cast<qint64>(random() % static_cast<unsigned>(spanMs / 1000)) * 1000);
    }
    // Sorting comes before the inserts so that both row order and each day's invoice numbers
    // follow time.
    std::sort(times.begin(), times.end());

    const QString insertSale
        = u"INSERT INTO sales (id, invoice_no, user_id, status, subtotal, discount_amount, "
          "tax_amount, total, paid_amount, change_amount, created_at, updated_at) "
          "VALUES (?, ?, ?, 'completed', ?, 0, 0, ?, ?, ?, ?, ?)"_s;
    const QString insertItem
        = u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, "
          "cost_price, discount_amount, line_total, created_at) "
          "VALUES (?, ?, ?, 'Item', ?, ?, ?, 0, ?, ?)"_s;
    const QString insertMovement = u"INSERT INTO stock_movements (id, product_id, type, qty, stock_after, "
                                   "reference_type, reference_id, user_id, created_at) "
                                   "VALUES (?, ?, 'sale', ?, 1000000000, 'sale', ?, ?, ?)"_s;
    const QString insertPayment = u"INSERT INTO sale_payments (id, sale_id, method, amount, created_at) "
                                  "VALUES (?, ?, ?, ?, ?)"_s;
    QHash<QString, int> perDay;
    for (int i = 0; i < size.sales; ++i) {
        const QDateTime when = start.addMSecs(times[static_cast<size_t>(i)]);
        const QString at = dateParam(when);
        // The day is the local one: a sale at 22:30 UTC on 1 January counts for 2 January where
        // the clock is two hours ahead.
        const QString day = when.toLocalTime().date().toString(u"yyyyMMdd"_s);
        // A day not seen before starts at 0 in the hash, so its first sale is number 1.
        const int n = ++perDay[day];
        const QString saleId = u"sale-%1"_s.arg(i, 7, 10, QChar(u'0'));
        struct Line {
            int product;
            qint64 qty;
        };
        // With 3 to 7 lines the modulo is 5, giving 3 plus 0 to 4. Products are drawn
        // independently, so one sale can hold the same product twice.
        std::vector<Line> lines(static_cast<size_t>(size.minLines)
            + random() % static_cast<unsigned>(size.maxLines - size.minLines + 1));
        qint64 total = 0;
        for (Line& l : lines) {
            l.product = static_cast<int>(random() % static_cast<unsigned>(size.products));
            l.qty = static_cast<qint64>(1 + random() % 3);
            total += prices[static_cast<size_t>(l.product)] * l.qty;
        }
        // One sale in five on average is split between card and cash and paid exactly. The others
        // round up to a whole 1000 in cash: 12,345 is paid with 13,000 and 655 comes back.
        const bool split = random() % 5 == 0;
        const qint64 tendered = split ? total : (total + 999) / 1000 * 1000;
        c.execute(insertSale,
            {saleId, u"INV-"_s + day + u'-' + QString::number(n).rightJustified(4, u'0'), data.userId, total,
                total, tendered, tendered - total, at, at});
        for (const Line& l : lines) {
            const qint64 price = prices[static_cast<size_t>(l.product)];
            const QString& productId = data.productIds.at(l.product);
            // `saleItems` numbers the line and its movement alike, so it goes up only after both
            // are written.
            c.execute(insertItem,
                {u"item-%1"_s.arg(data.saleItems, 7, 10, QChar(u'0')), saleId, productId, double(l.qty),
                    price, price / 2, price * l.qty, at});
            c.execute(insertMovement,
                {u"move-%1"_s.arg(data.saleItems, 7, 10, QChar(u'0')), productId, -double(l.qty), saleId,
                    data.userId, at});
            ++data.saleItems;
        }
        if (split) {
            c.execute(insertPayment, {u"pay-%1-a"_s.arg(i), saleId, u"card"_s, total / 2, at});
            // Cash takes the remainder, so an odd total still adds up: 10,001 becomes 5000 by card
            // and 5001 in cash.
            c.execute(insertPayment, {u"pay-%1-b"_s.arg(i), saleId, u"cash"_s, total - total / 2, at});
        } else {
            c.execute(insertPayment, {u"pay-%1"_s.arg(i), saleId, u"cash"_s, tendered, at});
        }
    }
    c.execute(u"COMMIT"_s);
    return data;
}

// What `finish` writes is not part of the key. `variant` has to name it and change with it, or a
// file with the earlier rows would be used again.
CachedSales cachedSalesDataset(const QString& variant, const SalesDatasetSize& size,
    const std::function<void(Connection&, const SalesDataset&)>& finish)
{
    const QString key = u"sales-g%1-p%2-s%3-l%4-%5-seed%6-"_s.arg(kGeneratorVersion)
                            .arg(size.products)
                            .arg(size.sales)
                            .arg(size.minLines)
                            .arg(size.maxLines)
                            .arg(size.seed)
        + variant;
    CachedSales sales;
    sales.path = cachedDataset(key, [&size, &finish](Connection& c) {
        createSchema(c);
        const auto started = std::chrono::steady_clock::now();
        const SalesDataset data = generateSalesDataset(c, size);
        finish(c, data);
        std::printf("generated the sales in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // These facts describe the generated rows: a `finish` that renames the user or adds rows
        // does not alter them.
        return QJsonObject{
            {u"productIds"_s, QJsonArray::fromStringList(data.productIds)},
            {u"userId"_s, data.userId},
            {u"saleItems"_s, data.saleItems},
        };
    });
    const QJsonObject facts = datasetFacts(sales.path);
    for (const QJsonValue& id : facts.value(u"productIds"_s).toArray()) {
        sales.data.productIds << id.toString();
    }
    sales.data.userId = facts.value(u"userId"_s).toString();
    sales.data.saleItems = facts.value(u"saleItems"_s).toInt();
    return sales;
}

} // namespace zavod::bench
