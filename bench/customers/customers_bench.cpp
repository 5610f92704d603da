// The customers list, an account's entries and the booking of an entry, through the repository
// against the same SQL run straight on the SQLite C API, on one generated database of 50,000
// customers and 1,000,000 entries, generated once and kept (see dataset_cache.h). Prints the query
// plans, then one BENCH line per measure.
#include "bench_harness.h"
#include "core/clock.h"
#include "customer_accounts/customer_repository.h"
#include "customers_baseline.h"
#include "customers_dataset.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Both sides make this many bookings in each sample, and measure gets the same number as its
// divisor; change the loops and the divisor together.
constexpr int kBookingsPerSample = 40;

// The statements the repository builds; the baseline runs the very same text.
const QString kEntryPage = u"SELECT * FROM \"customer_transactions\" WHERE customer_id = ? "
                           "ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kEntryCount = u"SELECT COUNT(*) AS cnt FROM \"customer_transactions\" WHERE customer_id = ?"_s;
const QString kReadBalance = u"SELECT credit_balance FROM \"customers\" WHERE id = ? LIMIT ?"_s;
// The columns stand in alphabetical order, not in the table's order, and the baseline binds its
// ten values by position in this same order.
const QString kInsertEntry
    = u"INSERT INTO \"customer_transactions\" (\"amount\", \"balance_after\", "
      "\"created_at\", \"customer_id\", \"id\", \"notes\", \"reference_id\", "
      "\"reference_type\", \"type\", \"user_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
const QString kWriteBalance
    = u"UPDATE \"customers\" SET \"credit_balance\" = ?, \"updated_at\" = ? WHERE id = ?"_s;

// Reads by fixed position, so it depends on the column order that SELECT * gives for
// customer_transactions. A column added before created_at would shift the fields without any
// error; the indexes here have to move with it.
CustomerTransaction entryAt(sqlite3_stmt* s)
{
    CustomerTransaction entry;
    entry.id = textAt(s, 0);
    entry.customerId = textAt(s, 1);
    entry.type = textAt(s, 2);
    entry.amount = sqlite3_column_int64(s, 3);
    entry.balanceAfter = sqlite3_column_int64(s, 4);
    entry.referenceType = optionalAt(s, 5);
    entry.referenceId = optionalAt(s, 6);
    entry.notes = optionalAt(s, 7);
    entry.userId = optionalAt(s, 8);
    entry.createdAt = parseIso(textAt(s, 9)).toUTC();
    return entry;
}

int run()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    // The cached file is shared with later runs, and the bookings below write to the database.
    // Everything after this works on a copy in the temporary folder, which goes away with `dir`.
    const CachedCustomers customers = cachedCustomersDataset();
    const CustomersDataset& data = customers.data;
    const QString path = dir.filePath(u"bench.db"_s);
    copyDataset(customers.path, path);
    {
        // This program measures the file as generated, before the planner has any statistics.
        Connection fresh(path);
        // The backslash makes the underscore literal, since LIKE would otherwise take it for any
        // character. SQLite loads these statistics with the schema, so the rows are deleted on a
        // connection of their own, closed at the end of the block, and the one measured below
        // opens without them.
        for (const ValueRow& row : fresh.rawQuery(
                 u"SELECT name FROM sqlite_schema WHERE name LIKE 'sqlite\\_stat%' ESCAPE '\\'"_s)) {
            fresh.execute(u"DELETE FROM "_s + row.value(u"name"_s).toString());
        }
    }
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("the customers: %d customers, 1000000 entries and %d sales\n",
        static_cast<int>(data.customerIds.size()), data.sales);
    // The baseline shares the repository's connection, so both sides have the same page cache and
    // settings. `statements` is declared after `c` and is therefore destroyed before the
    // connection it belongs to.
    sqlite3* db = c.raw().getHandle();
    Statements statements(db);

    // The conditions the repository writes for each listing (see CustomerRepository::listCustomers).
    const QString nameSearch = u"Sam"_s;
    // The pattern is matched against the phone as it was typed, so the space counts: this finds
    // numbers in the generator's commonest form, such as "0790 123 456", and not "0790-123-456".
    const QString phoneSearch = u"0790 1"_s;
    const ListQuery plain = customerListQuery(std::nullopt, false);
    const ListQuery owing = customerListQuery(std::nullopt, true);
    const ListQuery byName = customerListQuery(nameSearch, false);
    const ListQuery byPhone = customerListQuery(phoneSearch, false);

    const int activeCount = CustomerRepository::listCustomers(c, 50, 1, std::nullopt, false).total;
    // Rounds up to the last page that has rows: 101 customers give page 3, and 100 give page 2.
    const int deepPage = (activeCount + 49) / 50;
    const int heavyTotal = CustomerRepository::listTransactions(c, data.heaviestEntriesId, 20, 1).total;
    // The same rounding for pages of 20: the busiest account's 20,000 entries end on page 1000.
    const int lastEntryPage = (heavyTotal + 19) / 20;

    struct Listing {
        const char* name;
        ListQuery query;
        std::optional<QString> search;
        bool owingOnly;
        int page;
    };
    // `query` drives the baseline while `search` and `owingOnly` drive the repository, so the
    // three have to describe the same listing or the comparison before the timing fails.
    const Listing listings[] = {
        {"customers_list_page1", plain, std::nullopt, false, 1},
        {"customers_list_deep_page", plain, std::nullopt, false, deepPage},
        {"customers_list_name_prefix", byName, nameSearch, false, 1},
        {"customers_list_phone_prefix", byPhone, phoneSearch, false, 1},
        {"customers_list_owing", owing, std::nullopt, true, 1},
    };
    for (const Listing& l : listings) {
        // The limit and offset follow the condition's own values, as in basePage; page 3 gives
        // offset 100.
        const SqlArgs pageArgs = SqlArgs(l.query.args) << 50 << (l.page - 1) * 50;
        printPlan(c, l.name, kCustomerPage.arg(l.query.where), pageArgs);
        printPlan(
            c, (std::string(l.name) + "_count").c_str(), kCustomerCount.arg(l.query.where), l.query.args);
    }
    printPlan(c, "customers_tx_page", kEntryPage, {data.heaviestEntriesId, 20, 0});
    printPlan(c, "customers_tx_count", kEntryCount, {data.heaviestEntriesId});
    printPlan(c, "customers_add_transaction_read", kReadBalance, {data.heaviestEntriesId, 1});

    for (const Listing& l : listings) {
        const auto ours
            = [&] { return CustomerRepository::listCustomers(c, 50, l.page, l.search, l.owingOnly); };
        const auto base = [&] { return customerPage(statements, l.query, l.page, 50); };
        const PagedResult<Customer> a = ours();
        const PagedResult<Customer> b = base();
        // Both sides have to return the same rows and total before anything is timed. An empty
        // page fails as well, since it would compare no row reading at all.
        require(a.items == b.items && a.total == b.total && !a.items.isEmpty(), l.name);
        std::printf(
            "%s: %d of %d customers on page %d\n", l.name, static_cast<int>(a.items.size()), a.total, l.page);
        measure(
            l.name, [&] { ours(); }, [&] { base(); });
    }

    for (const auto& entryPage :
        {std::pair{"customers_tx_page1", 1}, std::pair{"customers_tx_last_page", lastEntryPage}}) {
        const char* name = entryPage.first;
        const int page = entryPage.second;
        const auto ours
            = [&] { return CustomerRepository::listTransactions(c, data.heaviestEntriesId, 20, page); };
        const auto base = [&] {
            // The reader ignores the statement and hands back entryAt itself, because entries are
            // read by position and have no columns to look up for each page.
            return basePage<CustomerTransaction>(statements, kEntryPage, kEntryCount,
                {data.heaviestEntriesId}, page, 20, [](sqlite3_stmt*) { return entryAt; });
        };
        require(ours().items == base().items && ours().total == heavyTotal, name);
        measure(
            name, [&] { ours(); }, [&] { base(); });
    }

    // Booking on the full ledger: read, insert, update in one transaction each, as the program does.
    const Actor actor{u"user"_s, data.userId, u"Bench User"_s, std::nullopt};
    // Prepared once, outside the timed code, so the baseline's samples hold only binding and
    // stepping.
    Prepared begin(db, u"BEGIN IMMEDIATE"_s);
    Prepared commit(db, u"COMMIT"_s);
    Prepared read(db, kReadBalance);
    Prepared insert(db, kInsertEntry);
    Prepared update(db, kWriteBalance);
    const QString heavy = data.heaviestEntriesId;
    measure(
        "customers_add_transaction",
        [&] {
            // Both sides book on the same account, so the ledger grows by 40 entries with each
            // sample of either one, and the balance rises by 100 with each booking.
            for (int i = 0; i < kBookingsPerSample; ++i) {
                c.execute(u"BEGIN IMMEDIATE"_s);
                CustomerRepository::addTransaction(c,
                    {.customerId = heavy, .amount = 100, .type = u"credit_sale"_s, .notes = u"Credit sale"_s},
                    actor, nowIso());
                c.execute(u"COMMIT"_s);
            }
        },
        [&] {
            for (int i = 0; i < kBookingsPerSample; ++i) {
                stepDone(db, begin.get());
                bindAll(read.get(), {heavy, 1});
                require(sqlite3_step(read.get()) == SQLITE_ROW, "the balance");
                const qint64 balance = sqlite3_column_int64(read.get(), 0) + 100;
                // The balance is copied out first, as the row is gone after a reset. Without the
                // reset SQLite would refuse the next round's binding on a statement still in the
                // middle of its rows.
                sqlite3_reset(read.get());
                const QString now = nowIso();
                // Follows the column order of kInsertEntry: amount, balance after, time, customer,
                // id, notes, two null reference fields, type and user.
                bindAll(insert.get(),
                    {qint64(100), balance, now, heavy, newId(), u"Credit sale"_s, QVariant(), QVariant(),
                        u"credit_sale"_s, data.userId});
                stepDone(db, insert.get());
                bindAll(update.get(), {balance, now, heavy});
                stepDone(db, update.get());
                stepDone(db, commit.get());
            }
        },
        {.divisor = kBookingsPerSample});
    const PagedResult<CustomerTransaction> newest = CustomerRepository::listTransactions(c, heavy, 1, 1);
    // The newest entry's running balance has to equal the balance stored on the customer. This
    // holds only if both sides' bookings read, inserted and updated consistently, each starting
    // from what the previous one left.
    require(newest.items.first().balanceAfter == CustomerRepository::getById(c, heavy)->creditBalance,
        "the balance after the bookings");
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
