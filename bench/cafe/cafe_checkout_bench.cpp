// The café checkout and the till's café reload on the generated café (500 tables, 40 waiters,
// 2,000 open orders, 100,000 past orders): paying a saved order of five lines, paying a takeaway
// cart of five lines never saved (each the sale with its stock, payments and order in one
// transaction, then the order re-read with its lines, as the checkout does; rolled back, so every
// sample starts from the same rows), and the reads of the till's café reload (the active
// waiters, the open orders, the current order with its lines). The baseline runs the very
// statements ours ran, as SQLite traced them, on a second connection straight on the C API.
// Prints one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/order_repository.h"
#include "cafe/waiter_repository.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "pos/cart_totals.h"
#include "pos/checkout_sale.h"
#include "sales/sale_repository.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 21, .budgetMs = 2000, .minSamples = 9};

struct Fixture {
    Actor actor;
    QString now;
    QList<CartLine> lines;
    Order saved;
};

CheckoutSale saleOf(const Fixture& f)
{
    const qint64 due = cart::totals(f.lines, 0).amountDue;
    CheckoutSale built = buildCheckoutSale(f.lines, 0, {PaymentDraft{u"cash"_s, due, std::nullopt}},
        {std::nullopt, *f.actor.id, QString()}, parseIso(f.now), [] { return newId(); });
    built.sale.shiftId.reset();
    return built;
}

// The checkout's transaction and its re-read of the order, rolled back.
int checkoutRolledBack(Connection& c, const CheckoutTarget& target, const QString& orderId,
    const CheckoutSale& sale, const Fixture& f)
{
    c.execute(u"BEGIN IMMEDIATE"_s);
    Sale forOrder = sale.sale;
    forOrder.orderType = target.draft ? target.draft->orderType : f.saved.orderType;
    SaleRepository::createSale(
        c, sale.items, sale.payments, forOrder, f.actor, f.now, [&](Connection& tx, const Sale& stored) {
            OrderRepository::closeForSale(tx, orderId, target, stored, f.actor);
        });
    const std::optional<Order> closed = OrderRepository::getOrder(c, orderId, true);
    c.execute(u"ROLLBACK"_s);
    require(
        closed && closed->status == u"closed"_s && closed->items.size() == 5, "a closed order of five lines");
    return static_cast<int>(closed->items.size());
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCafe cafe = cachedCafeDataset();
    useAsServiceDatabase(cafe.path);
    awaitBlocking(db.database());
    Fixture f;
    awaitBlocking(db.run([&f, &data = cafe.data](Connection& c) {
        refreshPlannerStatistics(c);
        std::printf("the café: %d tables, %d waiters, %d past orders with %d lines\n",
            static_cast<int>(data.tableIds.size()), static_cast<int>(data.waiterIds.size()), data.pastOrders,
            data.pastLines);
        f.now = dateParam(data.now);
        f.actor = Actor{u"user"_s, data.userId, u"Cashier"_s, std::nullopt};
        for (const ValueRow& row :
            c.rawQuery(u"SELECT id, name, sale_price, cost_price FROM products ORDER BY rowid LIMIT 5"_s)) {
            CartLine line;
            line.productId = row.value(u"id"_s).toString();
            line.name = row.value(u"name"_s).toString();
            line.unitPrice = row.value(u"sale_price"_s).toLongLong();
            line.costPrice = row.value(u"cost_price"_s).toLongLong();
            line.qty = 1;
            f.lines << line;
            // The generated products hold no stock; a sale takes from it.
            c.execute(u"UPDATE products SET stock_qty = 1000 WHERE id = ?"_s, {line.productId});
        }
        c.execute(u"BEGIN IMMEDIATE"_s);
        f.saved
            = OrderRepository::createOrder(c, {.orderType = u"takeaway"_s}, f.lines, f.actor, f.now).order;
        c.execute(u"COMMIT"_s);
    }));
    require(f.lines.size() == 5 && f.saved.items.size() == 5, "five lines");

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    // The service's connection checks every foreign key of the rows it writes; the baseline's
    // statements make the same checks.
    exec(handle, "PRAGMA foreign_keys = ON");
    {
        Statements statements(handle);
        const CheckoutSale savedSale = saleOf(f);
        const CheckoutSale cartSale = saleOf(f);
        const CheckoutTarget ofOrder{.orderId = f.saved.id, .expectedRevision = f.saved.revision};
        const CheckoutTarget ofCart{.draft = OrderDraft{.orderType = u"takeaway"_s}, .lines = f.lines};
        const QString cartOrderId = newId();
        struct Checkout {
            const char* name;
            const CheckoutTarget& target;
            QString orderId;
            const CheckoutSale& sale;
        };
        const Checkout checkouts[] = {
            {"cafe_checkout_saved_order_5_lines", ofOrder, f.saved.id, savedSale},
            {"cafe_checkout_takeaway_cart_5_lines", ofCart, cartOrderId, cartSale},
        };
        for (const Checkout& k : checkouts) {
            const auto ours = [&] {
                awaitBlocking(
                    db.run([&](Connection& c) { checkoutRolledBack(c, k.target, k.orderId, k.sale, f); }));
            };
            const QStringList traced = traceOf(db, ours);
            const int rows = replay(statements, traced);
            std::printf("%s: %d statements\n", k.name, static_cast<int>(traced.size()));
            printSlowest(statements, traced, k.name);
            measure(
                k.name, ours, [&] { require(replay(statements, traced) == rows, k.name); }, kTiming);
        }

        // The till's café reload with the saved order in the cart.
        const auto reload = [&] {
            const QList<Waiter> waiters = awaitBlocking(WaiterRepository().listActive());
            QList<Order> open = awaitBlocking(OrderRepository().listOpenOrders());
            open.removeIf([](const Order& order) { return order.isDineIn(); });
            const std::optional<Order> current = awaitBlocking(OrderRepository().getOrder(f.saved.id));
            require(!waiters.isEmpty() && !open.isEmpty() && current && current->items.size() == 5, "reload");
        };
        const QStringList traced = traceOf(db, reload);
        const int rows = replay(statements, traced);
        std::printf("cafe_till_reload: %d statements, %d rows\n", static_cast<int>(traced.size()), rows);
        printSlowest(statements, traced, "cafe_till_reload");
        measure(
            "cafe_till_reload", reload,
            [&] { require(replay(statements, traced) == rows, "cafe_till_reload"); }, kTiming);
    }
    sqlite3_close(handle);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, [] { return zavod::run(); });
}
