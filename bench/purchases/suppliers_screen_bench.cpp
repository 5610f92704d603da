// The loads of the suppliers screen through the repositories against the same SQL run straight on
// the SQLite C API, on the generated purchases (2,000 suppliers, 100,000 purchases; see
// purchases_dataset.h): the list's first page as it opens, a name search, a phone search and the
// owed-only filter, and the detail panel of the largest supplier: its fresh record, the first and a
// deep page of its account entries and the first page of its purchases. Prints the query plans,
// then one BENCH line per measure. "--small" runs on a tenth of the purchases, to check the program
// quickly.
#include "bench_harness.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "purchases/purchase_repository.h"
#include "purchases/supplier_repository.h"
#include "purchases/suppliers_controller.h"
#include "purchases_dataset.h"
#include "sqlite_baseline.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Set by main before run starts and read once there, to pick the dataset size.
bool g_small = false;

constexpr int kListSize = SuppliersController::kPageSize;
constexpr int kDetailSize = SuppliersController::kDetailPageSize;

// The rowid after the name gives suppliers with equal names a fixed order, so a page boundary
// between them neither repeats nor drops a row. %1 takes the WHERE text; the values stay bound
// parameters.
const QString kSupplierPage
    = u"SELECT * FROM \"suppliers\" WHERE %1 ORDER BY name ASC, rowid ASC LIMIT ? OFFSET ?"_s;
const QString kSupplierCount = u"SELECT COUNT(*) AS cnt FROM \"suppliers\" WHERE %1"_s;
// Adds two placeholders, name first and phone second, which come before LIMIT and OFFSET in the
// page SQL. Whoever binds must keep that order.
const QString kSearch = u" AND (name LIKE (? || '') ESCAPE '\\' OR phone LIKE (? || '') ESCAPE '\\')"_s;
const QString kSupplierById = u"SELECT * FROM \"suppliers\" WHERE id = ? LIMIT ?"_s;
const QString kEntryPage = u"SELECT * FROM \"supplier_transactions\" WHERE supplier_id = ? "
                           "ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kEntryCount = u"SELECT COUNT(*) AS cnt FROM \"supplier_transactions\" WHERE supplier_id = ?"_s;
const QString kPurchasePage = u"SELECT * FROM \"purchases\" WHERE supplier_id = ? "
                              "ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kPurchaseCount = u"SELECT COUNT(*) AS cnt FROM \"purchases\" WHERE supplier_id = ?"_s;

// The baseline side: a page read column by column as a record reads it, then its count.
class Baseline {
public:
    explicit Baseline(sqlite3* db)
        : m_statements(db)
    {
    }

    // Pages count from 1. Returns the rows on this page, not the total: the count query's value
    // only goes into m_sink, because the repository call on the other side also yields a total and
    // both sides should do that work.
    int page(const QString& pageSql, const QString& countSql, const SqlArgs& args, int page, int pageSize)
    {
        sqlite3_stmt* rows = m_statements.get(pageSql);
        // LIMIT and OFFSET are the last placeholders, so they are appended to a copy, and the
        // count below binds the untouched args. The offset is widened before it is multiplied:
        // page 3 of 50 rows skips 100.
        bindAll(rows, SqlArgs(args) << pageSize << qint64(page - 1) * pageSize);
        const int n = readAll(rows);
        sqlite3_stmt* count = m_statements.get(countSql);
        bindAll(count, args);
        sqlite3_step(count);
        m_sink += sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        return n;
    }

    int one(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* rows = m_statements.get(sql);
        bindAll(rows, args);
        return readAll(rows);
    }

private:
    // Steps to the end and fetches each column, text as a string and everything else through the
    // integer read, where NULL gives 0. Returns the number of rows.
    int readAll(sqlite3_stmt* rows)
    {
        int n = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(rows);
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(rows, i) == SQLITE_TEXT) {
                    m_sink += textAt(rows, i).size();
                } else {
                    m_sink += sqlite3_column_int64(rows, i);
                }
            }
            ++n;
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, and an
        // unreset read can keep its snapshot open. The next call with the same SQL relies on this.
        sqlite3_reset(rows);
        return n;
    }

    Statements m_statements;
    qint64 m_sink = 0;
};

int run()
{
    const PurchasesDatasetSize size = PurchasesDatasetSize::forRun(g_small);
    // Declared before the connection, so it is destroyed after it and the folder is removed once
    // the database has been closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const PurchasesDataset data = cachedPurchasesDataset(size);
    const QString path = dir.filePath(u"bench.db"_s);
    // The run works on a copy, so the journal mode set below does not alter the cached dataset.
    copyDataset(data.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    // Both sides use one connection and so share its page cache. The baseline borrows the handle
    // and is declared after the connection, so it goes first.
    Baseline base(c.raw().getHandle());
    const QString heavy = data.heaviestSupplierId;

    // A name search by the first word of a supplier's name, a phone search by a prefix of a phone.
    const ValueRows sample = c.rawQuery(
        u"SELECT name, phone FROM suppliers WHERE is_active = 1 AND phone IS NOT NULL ORDER BY rowid LIMIT 1"_s);
    require(!sample.isEmpty(), "a supplier with a phone");
    // "Fresh Farms" would give "Fresh"; a name of one word is searched whole.
    const QString nameWord = sample.first().value(u"name"_s).toString().section(u' ', 0, 0);
    // Five characters, spaces included: "0790 123 4567" would give "0790 " with the space. A
    // shorter phone is used whole.
    const QString phonePrefix = sample.first().value(u"phone"_s).toString().left(5);
    std::printf("suppliers: %d purchases; name search \"%s\", phone search \"%s\"\n", data.purchases,
        qPrintable(nameWord), qPrintable(phonePrefix));

    // One way of opening the list. The name labels the query plan, the row check and the BENCH
    // line alike; an absent search leaves out the search clause.
    struct Listing {
        const char* name;
        bool owedOnly;
        std::optional<QString> search;
    };
    const Listing listings[] = {
        {"suppliers_list_page1", false, std::nullopt},
        {"suppliers_search_name", false, nameWord},
        {"suppliers_search_phone", false, phonePrefix},
        {"suppliers_owed_only", true, std::nullopt},
    };
    // Must stay in step with argsOf: the clause with two placeholders is added exactly when argsOf
    // supplies two patterns.
    const auto whereOf = [](const Listing& l) {
        return u"is_active = 1"_s + (l.owedOnly ? u" AND balance > 0"_s : QString())
            + (l.search ? kSearch : QString());
    };
    const auto argsOf = [](const Listing& l) {
        SqlArgs args;
        if (l.search) {
            // "Fresh" becomes "Fresh%", which matches at the start of the name or the phone. It is
            // bound twice, once for each LIKE.
            const QString pattern = *l.search + u'%';
            args << pattern << pattern;
        }
        return args;
    };
    for (const Listing& l : listings) {
        printPlan(c, l.name, kSupplierPage.arg(whereOf(l)), SqlArgs(argsOf(l)) << kListSize << 0);
        printPlan(c, std::string(l.name) + "_count", kSupplierCount.arg(whereOf(l)), argsOf(l));
    }
    const int entries = SupplierRepository::listTransactions(c, heavy, 1, kDetailSize).total;
    // The last page, rounded up: 101 entries at 20 a page give (101 + 19) / 20 = 6, and page 6
    // holds one row. It has the largest offset to skip, though it may return few rows.
    const int deepPage = (entries + kDetailSize - 1) / kDetailSize;
    printPlan(c, "suppliers_record", kSupplierById, {heavy, 1});
    printPlan(c, "suppliers_entries_page", kEntryPage, {heavy, kDetailSize, 0});
    printPlan(c, "suppliers_entries_count", kEntryCount, {heavy});
    printPlan(c, "suppliers_purchases_page", kPurchasePage, {heavy, kDetailSize, 0});
    printPlan(c, "suppliers_purchases_count", kPurchaseCount, {heavy});

    for (const Listing& l : listings) {
        const auto ours
            = [&] { return SupplierRepository::listSuppliers(c, 1, kListSize, l.owedOnly, l.search); };
        // The SQL text and the arguments are put together inside the timed call, so the baseline's
        // time includes that work.
        const auto baseline = [&] {
            return base.page(
                kSupplierPage.arg(whereOf(l)), kSupplierCount.arg(whereOf(l)), argsOf(l), 1, kListSize);
        };
        const PagedResult<Supplier> a = ours();
        // Checked before timing: an empty page or a differing row count stops the run, since the
        // two times would not compare the same work. Only the counts are compared, not the
        // contents.
        require(!a.items.isEmpty() && int(a.items.size()) == baseline(), l.name);
        std::printf("%s: %d of %d suppliers\n", l.name, int(a.items.size()), a.total);
        measure(
            l.name, [&] { ours(); }, [&] { baseline(); });
    }

    std::printf("suppliers panel of %s: %d entries, deep page %d\n", qPrintable(heavy), entries, deepPage);
    // The second argument fills the LIMIT placeholder, so the baseline must read exactly one row.
    require(SupplierRepository::getById(c, heavy).has_value() && base.one(kSupplierById, {heavy, 1}) == 1,
        "suppliers_record");
    measure(
        "suppliers_record", [&] { SupplierRepository::getById(c, heavy); },
        [&] {
            base.one(kSupplierById, {heavy, 1});
        });
    // std::pair turns both names into const char*, so the two elements share one type although the
    // literals differ in length; the braced list needs that.
    for (const auto& [name, page] :
        {std::pair("suppliers_entries_page1", 1), std::pair("suppliers_entries_deep_page", deepPage)}) {
        // The page is copied by an explicit capture, since a structured binding could not be
        // captured by plain name before C++20.
        const auto ours
            = [&, page = page] { return SupplierRepository::listTransactions(c, heavy, page, kDetailSize); };
        const auto baseline
            = [&, page = page] { return base.page(kEntryPage, kEntryCount, {heavy}, page, kDetailSize); };
        require(!ours().items.isEmpty() && int(ours().items.size()) == baseline(), name);
        measure(
            name, [&] { ours(); }, [&] { baseline(); });
    }
    {
        // The same supplier filter on both sides; the baseline's order, newest first with rowid
        // for ties, is in kPurchasePage.
        const auto ours = [&] { return PurchaseRepository::listPurchases(c, 1, kDetailSize, heavy); };
        const auto baseline
            = [&] { return base.page(kPurchasePage, kPurchaseCount, {heavy}, 1, kDetailSize); };
        require(
            !ours().items.isEmpty() && int(ours().items.size()) == baseline(), "suppliers_purchases_page1");
        measure(
            "suppliers_purchases_page1", [&] { ours(); }, [&] { baseline(); });
    }
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    // The flag must be set before runMain calls run. Other arguments are passed over here.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            zavod::g_small = true;
        }
    }
    return zavod::bench::runMain(argc, argv, zavod::run);
}
