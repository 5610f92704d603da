// The writing of one sale of five lines and one payment through the repository, against the same
// rows written by plain SQL on the SQLite C API in one transaction, on a generated database of
// 100,000 products and 200,000 earlier sales. Prints the plan of the invoice count, then the
// BENCH line.
#include "bench_harness.h"
#include "core/clock.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "sales/sale_repository.h"
#include "sales_dataset.h"
#include "sqlite_baseline.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The row check in `run` expects 1 + 2 * 5 + 1 = 12 rows for a sale, and the final movement count
// expects five movements for each added sale. Both are computed from this constant.
constexpr int kLines = 5;
constexpr int kSalesPerSample = 20;
constexpr qint64 kQty = 2;

// The bounds passed in are `INV-<day>-` and `INV-<day>.`. In ASCII `.` comes directly after `-`,
// so the half-open range holds exactly the numbers that start with that day's prefix, however many
// digits follow.
const QString kInvoiceCount
    = u"SELECT COUNT(*) AS cnt FROM \"sales\" WHERE invoice_no >= ? AND invoice_no < ?"_s;
// Nine values are bound by position: id, invoice number, user, subtotal, total, paid, change and
// the time twice. Adding or moving a column means changing the list in `baseline` in step.
const QString kInsertSale
    = u"INSERT INTO sales (id, invoice_no, customer_id, user_id, shift_id, status, subtotal, "
      "discount_amount, tax_amount, total, paid_amount, change_amount, notes, created_at, "
      "updated_at, order_type) VALUES (?, ?, NULL, ?, NULL, 'completed', ?, 0, 0, ?, ?, ?, "
      "NULL, ?, ?, NULL)"_s;
const QString kInsertItem
    = u"INSERT INTO sale_items (id, sale_id, product_id, product_name, barcode, qty, "
      "unit_price, cost_price, discount_amount, tax_rate, tax_amount, line_total, returned_qty, "
      "created_at, variant_id, variant_name, addons_json, addons_amount) VALUES (?, ?, ?, ?, ?, "
      "?, ?, ?, 0, 0, 0, ?, 0, ?, NULL, NULL, NULL, 0)"_s;
const QString kReadStock = u"SELECT stock_qty FROM products WHERE id = ?"_s;
const QString kWriteStock = u"UPDATE products SET stock_qty = ?, updated_at = ? WHERE id = ?"_s;
const QString kInsertMovement
    = u"INSERT INTO stock_movements (id, product_id, type, qty, stock_after, reason, "
      "reference_type, reference_id, user_id, created_at, variant_id) VALUES (?, ?, 'sale', "
      "?, ?, NULL, 'sale', ?, ?, ?, NULL)"_s;
const QString kInsertPayment
    = u"INSERT INTO sale_payments (id, sale_id, method, amount, reference, created_at) "
      "VALUES (?, ?, 'cash', ?, NULL, ?)"_s;

// The lines of the n-th sale: five products spread over the catalogue, two units each.
struct SaleLines {
    QList<SaleItem> items;
    qint64 total = 0;
};

SaleLines linesOf(Connection& c, const bench::SalesDataset& data, int n)
{
    SaleLines out;
    for (int j = 0; j < kLines; ++j) {
        // The product is formed in 64 bits: in a 32-bit int it would overflow after about 54,000
        // sales.
        const int index = static_cast<int>((qint64{n} * kLines + j) * 7919 % data.productIds.size());
        Result product
            = c.select(u"SELECT id, name, barcode, sale_price, cost_price FROM products WHERE id = ?"_s,
                {data.productIds.at(index)});
        if (!product.next()) {
            throw std::runtime_error("a generated product is missing");
        }
        const Row& row = product.row();
        SaleItem item;
        item.productId = row.text(0);
        item.productName = row.text(1);
        item.barcode = row.optionalText(2);
        item.qty = kQty;
        item.unitPrice = row.int64(3);
        item.costPrice = row.int64(4);
        // No discount or tax enters the line, which matches the zeros written out in `kInsertItem`
        // and `kInsertSale`.
        item.lineTotal = item.unitPrice * kQty;
        out.total += item.lineTotal;
        out.items.append(item);
    }
    return out;
}

int run()
{
    // Declared before the connection and therefore destroyed after it: the database is closed by
    // the time its folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    // The variant name is part of the cached file's key, while the settings written here are not,
    // so changing them calls for a new name. `invoice_prefix` has to stay `INV`, because the
    // baseline and the row comparison use that prefix literally.
    const bench::CachedSales cached
        = bench::cachedSalesDataset(u"settings-1"_s, {}, [](Connection& c, const bench::SalesDataset&) {
              const QString settingsTime = nowIso();
              for (const auto& [key, value] : {std::pair{u"invoice_prefix"_s, u"INV"_s},
                       std::pair{u"loyalty_points_per_currency"_s, u"0"_s},
                       std::pair{u"currency_decimal_places"_s, u"2"_s}}) {
                  c.insert(u"app_settings"_s,
                      {{u"key"_s, key}, {u"value"_s, value}, {u"updated_at"_s, settingsTime}});
              }
          });
    const bench::SalesDataset& data = cached.data;
    const QString path = dir.filePath(u"bench.db"_s);
    // The measured sales go into a copy, so the cached file keeps only its generated rows for the
    // next run.
    bench::copyDataset(cached.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("the sales: %d products, 200000 sales with %d lines\n",
        static_cast<int>(data.productIds.size()), data.saleItems);
    // As the program's own connection runs.
    c.execute(u"PRAGMA foreign_keys = ON"_s);
    // The baseline works on the same handle as the repository, so both sides share one database
    // file, journal mode and foreign key setting.
    sqlite3* db = c.raw().getHandle();
    bench::Statements statements(db);

    const Actor actor{u"user"_s, data.userId, u"Bench User"_s, std::nullopt};
    const QString today = QDateTime::currentDateTime().date().toString(u"yyyyMMdd"_s);
    bench::printPlan(c, "sales_create_sale_invoice_count", kInvoiceCount,
        {u"INV-"_s + today + u'-', u"INV-"_s + today + u'.'});

    // Shared by both sides: whichever runs takes the next set of lines, so the two move through
    // the catalogue together.
    int next = 0;
    const auto ours = [&]() -> QString {
        const SaleLines lines = linesOf(c, data, next++);
        Sale sale;
        sale.id = newId();
        sale.userId = data.userId;
        sale.subtotal = lines.total;
        sale.total = lines.total;
        // Rounds the total up to a whole 1000: 40,098 gives 41,000 and 902 in change, while 41,000
        // stays as it is with no change.
        const qint64 tendered = (lines.total + 999) / 1000 * 1000;
        sale.changeAmount = tendered - lines.total;
        SalePayment cash;
        cash.method = u"cash"_s;
        cash.amount = tendered;
        // IMMEDIATE takes the write lock at once, so no other connection can write between the
        // start of the sale and its commit. The baseline opens its transaction the same way.
        c.execute(u"BEGIN IMMEDIATE"_s);
        SaleRepository::createSale(c, lines.items, {cash}, sale, actor, nowIso());
        c.execute(u"COMMIT"_s);
        return sale.id;
    };
    const auto baseline = [&]() -> QString {
        const SaleLines lines = linesOf(c, data, next++);
        const QString now = nowIso();
        QString saleId = newId();
        // The invoice day is the local date of the same instant that goes into `created_at`, as in
        // the generated sales.
        const QString day = parseIso(now).toLocalTime().date().toString(u"yyyyMMdd"_s);
        const qint64 tendered = (lines.total + 999) / 1000 * 1000;
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* count = statements.get(kInvoiceCount);
        bench::bindAll(count, {u"INV-"_s + day + u'-', u"INV-"_s + day + u'.'});
        // COUNT(*) gives a row even when nothing matches, so a day without sales yields 0 and not
        // an empty result.
        bench::require(sqlite3_step(count) == SQLITE_ROW, "the invoice count");
        const qint64 n = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        sqlite3_stmt* insertSale = statements.get(kInsertSale);
        // The count plus one becomes the number, padded to four digits: 0 earlier sales give 0001,
        // and 9999 give 10000, since padding does not cut longer numbers.
        bench::bindAll(insertSale,
            {saleId, u"INV-"_s + day + u'-' + QString::number(n + 1).rightJustified(4, u'0'), data.userId,
                lines.total, lines.total, tendered, tendered - lines.total, now, now});
        bench::stepDone(db, insertSale);
        for (const SaleItem& item : lines.items) {
            sqlite3_stmt* insertItem = statements.get(kInsertItem);
            // `*item.barcode` needs a barcode to be present; the generator writes one for each
            // product.
            bench::bindAll(insertItem,
                {newId(), saleId, item.productId, item.productName, *item.barcode, item.qty, item.unitPrice,
                    item.costPrice, item.lineTotal, now});
            bench::stepDone(db, insertItem);
            sqlite3_stmt* read = statements.get(kReadStock);
            bench::bindAll(read, {item.productId});
            bench::require(sqlite3_step(read) == SQLITE_ROW, "the stock");
            // Stock is read again for each line, after the previous line's update. The first sale
            // of a product takes it from 1,000,000,000 to 999,999,998, and the movement below
            // records -2 with that new level.
            const double after = sqlite3_column_double(read, 0) - item.qty;
            sqlite3_reset(read);
            sqlite3_stmt* write = statements.get(kWriteStock);
            bench::bindAll(write, {after, now, item.productId});
            bench::stepDone(db, write);
            sqlite3_stmt* move = statements.get(kInsertMovement);
            bench::bindAll(move, {newId(), item.productId, -item.qty, after, saleId, data.userId, now});
            bench::stepDone(db, move);
        }
        sqlite3_stmt* pay = statements.get(kInsertPayment);
        // The payment row holds the money handed over, change included, so it equals the sale's
        // `paid_amount` and not its total.
        bench::bindAll(pay, {newId(), saleId, tendered, now});
        bench::stepDone(db, pay);
        bench::exec(db, "COMMIT");
        return saleId;
    };

    // Both sides write the same rows: compare one sale of each, the same lines for both.
    const int first = next;
    const QString oursId = ours();
    // Rewinds the counter so that the baseline sells the same five products; with other lines the
    // comparison below would fail.
    next = first;
    const QString baseId = baseline();
    // Collects only the columns that must agree. Ids and times differ between the two sales, and
    // so does `stock_after`, because the second sale takes two more units of the same products. Of
    // the invoice number the first 13 characters are kept, as in `INV-20250101-`, which leaves out
    // the running number. Ordering by rowid compares lines in the order they were written.
    const auto shape = [&c](const QString& saleId) {
        ValueRows rows
            = c.rawQuery(u"SELECT status, subtotal, discount_amount, tax_amount, total, paid_amount, "
                         "change_amount, substr(invoice_no, 1, 13) AS day FROM sales WHERE id = ?"_s,
                {saleId});
        rows += c.rawQuery(
            u"SELECT product_id, product_name, barcode, qty, unit_price, cost_price, line_total, "
            "addons_json, addons_amount FROM sale_items WHERE sale_id = ? ORDER BY rowid"_s,
            {saleId});
        rows += c.rawQuery(u"SELECT product_id, type, qty, reference_type FROM stock_movements "
                           "WHERE reference_id = ? ORDER BY rowid"_s,
            {saleId});
        rows += c.rawQuery(u"SELECT method, amount FROM sale_payments WHERE sale_id = ?"_s, {saleId});
        return rows;
    };
    // The size is checked too, since two equally incomplete sales would also compare equal.
    bench::require(
        shape(oursId) == shape(baseId) && shape(oursId).size() == 1 + 2 * kLines + 1, "the rows of a sale");

    bench::MeasureOptions options;
    // The divisor and both loops below use the same constant, so the number of sales in a sample
    // and the divisor change together.
    options.divisor = kSalesPerSample;
    bench::measure(
        "sales_create_sale",
        [&] {
            for (int i = 0; i < kSalesPerSample; ++i) {
                ours();
            }
        },
        [&] {
            for (int i = 0; i < kSalesPerSample; ++i) {
                baseline();
            }
        },
        options);

    const qint64 sales = c.rawQuery(u"SELECT COUNT(*) AS n FROM sales"_s).first().value(u"n"_s).toLongLong();
    const qint64 movements
        = c.rawQuery(u"SELECT COUNT(*) AS n FROM stock_movements"_s).first().value(u"n"_s).toLongLong();
    // The generator writes one movement per line, and each later sale adds five: 42 new sales must
    // add 210. The 200,000 has to match the number of sales in the default dataset size.
    bench::require(movements == data.saleItems + (sales - 200'000) * kLines, "the stock movements written");
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
