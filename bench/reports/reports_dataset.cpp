#include "reports_dataset.h"

#include "core/formatting.h"
#include "customers_dataset.h"
#include "data/connection.h"
#include "expense_generator.h"
#include "stock_journal_dataset.h"

#include <SQLiteCpp/Database.h>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Part of the kept database's name: bump it whenever `finish` writes other rows.
constexpr int kGeneratorVersion = 1;
constexpr int kCashiers = 8;

// The generators each write their own till user under the same id: each is renamed before the
// next one runs, and the sales move to the cashiers.
void renameUser(Connection& c, const QString& id, const QString& username)
{
    c.execute(u"UPDATE users SET id = ?, username = ? WHERE id = 'bench-user'"_s, {id, username});
}

void spreadOverCashiers(Connection& c)
{
    c.execute(u"UPDATE sales SET user_id = 'cashier-' || (rowid % ?)"_s, {kCashiers});
}

void finish(Connection& c, int divisor)
{
    // Rows that name a user no longer there are what the report must show too.
    c.execute(u"PRAGMA foreign_keys = OFF"_s);
    renameUser(c, u"sales-user"_s, u"sales-bench"_s);
    const QString now = nowIso();
    c.execute(u"BEGIN"_s);
    for (int i = 0; i < kCashiers - 1; ++i) {
        c.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, "
                  "updated_at) VALUES (?, ?, 'x', COALESCE(?, ''), 'cashier', 1, ?, ?)"_s,
            {u"cashier-%1"_s.arg(i), u"cashier%1"_s.arg(i),
                i == 3 ? QVariant() : QVariant(u"Cashier %1"_s.arg(i)), now, now});
    }
    spreadOverCashiers(c);
    c.execute(u"UPDATE sales SET status = 'cancelled' WHERE rowid % 200 = 7"_s);
    // Full returns an hour after one sale in a hundred, half of the first line three days after
    // one in 150.
    c.execute(
        u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, subtotal, tax_amount, total, "
        "created_at) SELECT 'ret-' || s.id, 'RET-' || s.id, s.id, s.user_id, 'cash', s.total, 0, s.total, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', s.created_at, '+1 hour') FROM sales s WHERE s.rowid % 100 = 3"_s);
    c.execute(
        u"INSERT INTO return_items (id, return_id, sale_item_id, product_id, qty, unit_price, line_total, "
        "restock, created_at) SELECT 'ri-' || si.id, 'ret-' || si.sale_id, si.id, si.product_id, si.qty, "
        "si.unit_price, si.line_total, 1, r.created_at FROM sale_items si JOIN returns r "
        "ON r.id = 'ret-' || si.sale_id"_s);
    c.execute(u"UPDATE sales SET status = 'returned' WHERE id IN (SELECT sale_id FROM returns)"_s);
    c.execute(
        u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, subtotal, tax_amount, total, "
        "created_at) SELECT 'part-' || s.id, 'RTP-' || s.id, s.id, s.user_id, 'card', 0, 0, 0, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', s.created_at, '+3 days') FROM sales s "
        "WHERE s.rowid % 150 = 11 AND s.status = 'completed'"_s);
    c.execute(
        u"INSERT INTO return_items (id, return_id, sale_item_id, product_id, qty, unit_price, line_total, "
        "restock, created_at) SELECT 'rip-' || si.id, 'part-' || si.sale_id, si.id, si.product_id, si.qty / "
        "2, "
        "si.unit_price, si.line_total / 2, 1, r.created_at FROM returns r JOIN sale_items si "
        "ON si.id = (SELECT MIN(id) FROM sale_items WHERE sale_id = r.sale_id) WHERE r.id LIKE 'part-%'"_s);
    c.execute(u"UPDATE returns SET subtotal = (SELECT SUM(line_total) FROM return_items WHERE return_id = "
              "returns.id), total = (SELECT SUM(line_total) FROM return_items WHERE return_id = returns.id) "
              "WHERE id LIKE 'part-%'"_s);
    c.execute(u"UPDATE sales SET status = 'partially_returned' WHERE id IN "
              "(SELECT sale_id FROM returns WHERE id LIKE 'part-%')"_s);
    for (int i = 0; i < 30; ++i) {
        c.execute(u"INSERT INTO categories (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"_s,
            {u"cat-%1"_s.arg(i), u"Category %1"_s.arg(i), now, now});
    }
    // Five products in 36 have no category.
    c.execute(u"UPDATE products SET category_id = 'cat-' || (rowid % 36) WHERE rowid % 36 < 30"_s);
    c.execute(u"COMMIT"_s);
    // The missing cashier's row.
    c.execute(u"DELETE FROM users WHERE id = 'cashier-7'"_s);

    const int customers = 50'000 / divisor;
    bench::generateCustomersDataset(c,
        {.customers = customers,
            .entries = 2 * customers,
            .heaviestEntries = 2000 / divisor,
            .heaviestSales = 2000 / divisor});
    renameUser(c, u"customers-user"_s, u"customers-bench"_s);
    spreadOverCashiers(c);

    bench::generateStockJournal(
        c.raw().getHandle(), {.products = 20'000 / divisor, .movements = 1'000'000 / divisor});
    generateExpenses(c, 100'000 / divisor, 40);
    c.execute(u"PRAGMA foreign_keys = ON"_s);
    // As the database service leaves the file when it closes it.
    c.execute(u"ANALYZE"_s);
}

} // namespace

int reportsBenchScale()
{
    return std::max(1, qEnvironmentVariableIntValue("ZAVOD_BENCH_SCALE"));
}

bench::CachedSales cachedReportsDataset(int divisor)
{
    return bench::cachedSalesDataset(u"reports-g%1-scale%2"_s.arg(kGeneratorVersion).arg(divisor),
        {.products = 20'000 / divisor, .sales = 200'000 / divisor, .minLines = 3, .maxLines = 7},
        [divisor](Connection& c, const bench::SalesDataset&) { finish(c, divisor); });
}

} // namespace zavod
