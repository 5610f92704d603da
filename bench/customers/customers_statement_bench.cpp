// The customer statement and the purchase history on the generated database of 50,000 customers
// and 1,000,000 account entries: the statement's read of every entry of the busiest account and
// of a typical one (`CustomerRepository::allTransactions`), pages 1 and last of the history of the
// customer with 5,000 sales (`CustomerHistoryController::loadPage`), and the whole statement job
// (read, walk, settings, PDF) of both customers. The reads run against the very statements they
// ran, as SQLite traced them, replayed on a second connection straight on the C API. Prints one
// BENCH line per measure and the plans of the statements.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/formatting.h"
#include "customer_accounts/customer_repository.h"
#include "customers/customer_history_controller.h"
#include "customers/customer_statement_pdf.h"
#include "customers/statement_ledger.h"
#include "customers_dataset.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QGuiApplication>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .budgetMs = 2000, .minSamples = 7};
const MeasureOptions kJobTiming{.samples = 5, .budgetMs = 4000, .minSamples = 3};

// The customer in the middle of the customers ordered by their number of entries.
QString typicalCustomer(DatabaseService& db)
{
    return awaitBlocking(db.run([](Connection& c) {
        const ValueRows counts = c.rawQuery(u"SELECT customer_id, COUNT(*) AS n FROM customer_transactions "
                                            "GROUP BY customer_id ORDER BY n, customer_id"_s);
        return counts.value(counts.size() / 2).value(u"customer_id"_s).toString();
    }));
}

// The statement of `customer` from `from` to `to`, made as the job makes it; gives the size.
qsizetype statementJob(const Customer& customer, const QDateTime& from, const QDateTime& to)
{
    QList<CustomerTransaction> entries = awaitBlocking(CustomerRepository().allTransactions(customer.id));
    std::reverse(entries.begin(), entries.end());
    const StatementLedger ledger = walkStatementLedger(entries, startOfDay(from), endOfDay(to));
    const QHash<QString, QString> settings = awaitBlocking(SettingsRepository().getAll());
    CustomerStatementInput input;
    input.customer = customer;
    input.from = from;
    input.to = to;
    input.entries = ledger.entries;
    input.opening = ledger.opening;
    input.closing = ledger.closing;
    input.storeName = settings.value(u"store_name"_s, u"POS"_s);
    input.userName = u"bench"_s;
    input.madeAt = QDateTime::currentDateTimeUtc();
    return buildCustomerStatementPdf(input).size();
}

void printPlans(DatabaseService& db, const char* name, const QStringList& traced)
{
    awaitBlocking(db.run([&](Connection& c) {
        for (const QString& sql : traced) {
            if (sql.startsWith(u"SELECT"_s, Qt::CaseInsensitive)) {
                printPlan(c, name, sql);
            }
        }
    }));
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCustomers cached = cachedCustomersDataset();
    const CustomersDataset& data = cached.data;
    useAsServiceDatabase(cached.path);
    awaitBlocking(db.database());
    std::printf(
        "the customers: %d customers and %d sales\n", static_cast<int>(data.customerIds.size()), data.sales);

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        const CustomerRepository customers;
        struct Reader {
            const char* name;
            QString id;
        };
        const Reader readers[] = {
            {"customers_statement_read_heaviest", data.heaviestEntriesId},
            {"customers_statement_read_typical", typicalCustomer(db)},
        };
        for (const Reader& r : readers) {
            qsizetype count = 0;
            const auto ours = [&] { count = awaitBlocking(customers.allTransactions(r.id)).size(); };
            const QStringList traced = traceOf(db, ours);
            const int rows = replay(statements, traced);
            require(rows == count && count > 0, r.name);
            std::printf("%s: %d entries, %d statements\n", r.name, static_cast<int>(count),
                static_cast<int>(traced.size()));
            printPlans(db, r.name, traced);
            measure(
                r.name, ours, [&] { require(replay(statements, traced) == rows, r.name); }, kTiming);
        }

        const Customer buyer = *awaitBlocking(customers.getById(data.heaviestSalesId));
        CustomerHistoryController history(buyer);
        awaitBlocking(history.loadPage(1));
        const int lastPage = (history.total.value() + CustomerHistoryController::kPageSize - 1)
            / CustomerHistoryController::kPageSize;
        struct Page {
            const char* name;
            int page;
        };
        for (const Page& p :
            {Page{"customers_history_page_first", 1}, Page{"customers_history_page_last", lastPage}}) {
            const auto ours = [&] {
                awaitBlocking(history.loadPage(p.page));
                require(!history.sales.value().isEmpty(), p.name);
            };
            const QStringList traced = traceOf(db, ours);
            const int rows = replay(statements, traced);
            std::printf("%s: page %d of %d sales, %d statements\n", p.name, history.page.value(),
                history.total.value(), static_cast<int>(traced.size()));
            printPlans(db, p.name, traced);
            measure(
                p.name, ours, [&] { require(replay(statements, traced) == rows, p.name); }, kTiming);
        }
        const QString firstSale = history.sales.value().first().id;
        const QStringList itemReads = traceOf(db, [&] { awaitBlocking(history.loadItems(firstSale)); });
        printPlans(db, "customers_history_items", itemReads);

        // The busiest account over its last month of entries; a typical one over all of its days.
        const Customer heaviest = *awaitBlocking(customers.getById(data.heaviestEntriesId));
        const QList<CustomerTransaction> heavyEntries = awaitBlocking(customers.allTransactions(heaviest.id));
        const QDateTime heavyEnd = heavyEntries.first().createdAt;
        const Customer typical = *awaitBlocking(customers.getById(readers[1].id));
        const QList<CustomerTransaction> typicalEntries
            = awaitBlocking(customers.allTransactions(typical.id));
        struct Job {
            const char* name;
            Customer customer;
            QDateTime from;
            QDateTime to;
        };
        const Job jobs[] = {
            {"customers_statement_job_heaviest_month", heaviest, heavyEnd.addDays(-30), heavyEnd},
            {"customers_statement_job_typical_all", typical, typicalEntries.last().createdAt,
                typicalEntries.first().createdAt},
        };
        for (const Job& j : jobs) {
            qsizetype bytes = 0;
            const auto job = [&] { bytes = statementJob(j.customer, j.from, j.to); };
            job();
            std::printf("%s: %lld bytes of PDF\n", j.name, static_cast<long long>(bytes));
            std::vector<double> samples;
            for (int i = 0; i < kJobTiming.samples; ++i) {
                samples.push_back(elapsedMs(job));
            }
            std::printf("BENCH %s median_ms=%.3f\n", j.name, median(samples));
        }
        history.close();
    }
    sqlite3_close(handle);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    // Fonts and the PDF writer need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
