// The customers screen's loads through its controller: `CustomersController::loadPage` (no search,
// a name prefix, a phone prefix, owing only, a deep page) and `selectCustomer` of the customer with
// the most account entries (its first page of entries, its first page of sales and its record),
// each awaited the way the screen awaits it, on the generated database of 50,000 customers and
// 1,000,000 entries. The baseline runs the very statements the controller ran, as SQLite traced
// them, on a second connection straight on the C API: for a listing, the repository's statements
// with the same values bound, read into the same records; for the selection, the traced statements
// replayed. Prints one BENCH line per measure.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "customers/customers_controller.h"
#include "customers_baseline.h"
#include "customers_dataset.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .budgetMs = 1500, .minSamples = 7};

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCustomers cached = cachedCustomersDataset();
    const CustomersDataset& data = cached.data;
    useAsServiceDatabase(cached.path);
    awaitBlocking(db.database());
    std::printf("the customers: %d customers and %d sales in %s\n", static_cast<int>(data.customerIds.size()),
        data.sales, qPrintable(db.databasePath()));

    CustomersController controller;
    const auto loadAt = [&controller](QString search, bool owing, int page) {
        controller.searchText = search;
        controller.owingOnly = owing;
        awaitBlocking(controller.loadPage(page));
    };
    loadAt(QString(), false, 1);
    const int deepPage
        = (controller.total.value() + CustomersController::kPageSize - 1) / CustomersController::kPageSize;

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        struct Listing {
            const char* name;
            QString search;
            bool owing;
            int page;
        };
        const Listing listings[] = {
            {"customers_screen_load_page", QString(), false, 1},
            {"customers_screen_load_page_name_prefix", u"Sam"_s, false, 1},
            {"customers_screen_load_page_phone_prefix", u"0790 1"_s, false, 1},
            {"customers_screen_load_page_owing", QString(), true, 1},
            {"customers_screen_load_page_deep", QString(), false, deepPage},
        };
        for (const Listing& l : listings) {
            const auto ours = [&] { loadAt(l.search, l.owing, l.page); };
            const QStringList traced = traceOf(db, ours);
            // The baseline prepares the repository's statements and binds the same values.
            const ListQuery query = customerListQuery(l.search, l.owing);
            const auto baseline
                = [&] { return customerPage(statements, query, l.page, CustomersController::kPageSize); };
            const PagedResult<Customer> read = baseline();
            require(!read.items.isEmpty() && read.items == controller.customers.value()
                    && read.total == controller.total.value(),
                l.name);
            std::printf("%s: %d of %d customers on page %d, %d statements\n", l.name,
                static_cast<int>(controller.customers.value().size()), controller.total.value(),
                controller.page.value(), static_cast<int>(traced.size()));
            printSlowest(statements, traced, l.name);
            requireSamePrepared(db, statements, ours, baseline, l.name);
            measure(l.name, ours, baseline, kTiming);
        }

        const Customer heaviest = *awaitBlocking(CustomerRepository().getById(data.heaviestEntriesId));
        const auto select = [&] {
            awaitBlocking(controller.selectCustomer(heaviest));
            require(controller.transactions.value().size() == CustomersController::kDetailPageSize,
                "a full page of entries");
        };
        const QStringList traced = traceOf(db, select);
        const int rows = replay(statements, traced);
        std::printf("selectCustomer: %d entries in all, %d sales, %d statements\n",
            controller.transactionsTotal.value(), controller.salesTotal.value(),
            static_cast<int>(traced.size()));
        printSlowest(statements, traced, "selectCustomer");
        measure(
            "customers_screen_select_customer", select,
            [&] { require(replay(statements, traced) == rows, "baseline selectCustomer"); }, kTiming);
    }
    sqlite3_close(handle);
    controller.close();
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
