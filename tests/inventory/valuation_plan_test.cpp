/*
 * Checks how SQLite would run the inventory queries, not what they return. The fixture seeds a
 * small database, asks EXPLAIN QUERY PLAN for the steps of a statement and counts steps by their
 * prefix. Two tests take their SQL straight from the valuation repository; the third traces the
 * connection to catch the statement that the stock list really runs, then explains that one. The
 * expectations compare the plan's exact text, so a renamed index or table alias breaks them as
 * surely as a slower query does.
 */
#include "core/clock.h"
#include "inventory/stock_item_repository.h"
#include "inventory/stock_valuation_repository.h"
#include "inventory_fixture.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The valuation reads each stock item once; a supplier hint goes through the product's purchase
// lines and the purchases' key; the low-stock page sorts only the rows that are low.
class ValuationPlanTest : public test::InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        const QString drinks = addCategory(u"Drinks"_s);
        const QString supplier = addSupplier(u"Alpha"_s);
        // Each item gets one purchase on a day of its own, counting back from now: item 0 today,
        // item 19 nineteen days ago.
        for (int i = 0; i < 20; ++i) {
            const QString id = addPriced(u"Item "_s + QString::number(i), 10, 20, i, 5);
            setCategory(id, drinks);
            addPurchase(supplier, Clock::current().now().addDays(-i), {{id, std::nullopt}});
        }
        const QString tea = addProduct(u"Tea"_s).id;
        addVariant(tea, u"Green"_s, 3);
    }

    QStringList plan(const QString& sql, const SqlArgs& args = {})
    {
        QStringList lines;
        // SQLite describes the statement instead of running it, one row for each step. Only the
        // `detail` text is kept, so how the steps nest is lost.
        for (const ValueRow& row : rows(u"EXPLAIN QUERY PLAN "_s + sql, args)) {
            lines << row.value(u"detail"_s).toString();
        }
        return lines;
    }

    static int starting(const QStringList& lines, const QString& prefix)
    {
        int n = 0;
        for (const QString& line : lines) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ValuationPlanTest, TheTwoAggregatesReadEachItemOnceAndSortOnlyTheCategoryGroups)
{
    const QStringList totals = plan(StockValuationRepository::totalsSql());
    const QStringList categories = plan(StockValuationRepository::byCategorySql());
    for (const QStringList& lines : {totals, categories}) {
        SCOPED_TRACE(lines.join(u" | "_s).toStdString());
        // One pass over the products for the plain items and one over the variants, each variant
        // joined to its product by key.
        EXPECT_EQ(starting(lines, u"SCAN p"_s) + starting(lines, u"SEARCH p USING INDEX idx_products"_s), 1);
        EXPECT_EQ(starting(lines, u"SCAN v"_s), 1);
        EXPECT_TRUE(lines.contains(u"SEARCH p USING INDEX sqlite_autoindex_products_1 (id=?)"_s));
        // A correlated subquery would run again for each outer row, which a count of the scans
        // alone would not show.
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(u"CORRELATED"_s)) << line.toStdString();
        }
    }
    EXPECT_FALSE(totals.contains(u"USE TEMP B-TREE FOR ORDER BY"_s));
    EXPECT_FALSE(totals.contains(u"USE TEMP B-TREE FOR GROUP BY"_s));
    EXPECT_TRUE(categories.contains(u"SEARCH c USING INDEX sqlite_autoindex_categories_1 (id=?) LEFT-JOIN"_s))
        << categories.join(u" | "_s).toStdString();
}

TEST_F(ValuationPlanTest, ALastSupplierGoesThroughTheProductsLinesAndThePurchasesKey)
{
    for (const bool variant : {false, true}) {
        SqlArgs args{u"p"_s};
        if (variant) {
            args << u"v"_s;
        }
        // The ids need not exist, because the statement is only explained. The variant form takes
        // a second argument: {"p"} becomes {"p", "v"}.
        const QStringList lines = plan(StockValuationRepository::lastSupplierSql(variant), args);
        SCOPED_TRACE(lines.join(u" | "_s).toStdString());
        EXPECT_TRUE(lines.contains(u"SEARCH pi USING INDEX idx_purchase_items_product (product_id=?)"_s));
        EXPECT_TRUE(lines.contains(u"SEARCH pu USING INDEX sqlite_autoindex_purchases_1 (id=?)"_s));
        EXPECT_TRUE(lines.contains(u"SEARCH s USING INDEX sqlite_autoindex_suppliers_1 (id=?)"_s));
        // With no scan at all, the cost follows the product's own purchase lines and not the size
        // of a table.
        EXPECT_EQ(starting(lines, u"SCAN"_s), 0);
    }
}

TEST_F(ValuationPlanTest, TheLowStockPageSortsOnlyTheLowRows)
{
    // The page's statement as the list runs it: its condition goes into both halves of the view,
    // the products' through the index that holds stock and level, before the rows reach the sort.
    const QString page = test::await(DatabaseService::instance().run([](Connection& c) {
        QStringList seen;
        sqlite3* handle = c.raw().getHandle();
        // The callback is a plain C function pointer and can capture nothing, so the list travels
        // as the context pointer. `sqlite3_sql` gives the text with its placeholders still in it,
        // which is why arguments are needed again below.
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                static_cast<QStringList*>(context)->append(
                    QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
                return 0;
            },
            &seen);
        StockItemRepository::listStockItems(c, 50, 1, u"stock_qty"_s, true);
        // Tracing ends before `seen` goes out of scope; otherwise the connection would keep a
        // pointer to a dead list.
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        for (const QString& sql : std::as_const(seen)) {
            if (sql.contains(u"ORDER BY"_s)) {
                return sql;
            }
        }
        return QString();
    }));
    ASSERT_FALSE(page.isEmpty());
    SqlArgs args;
    // One dummy value for each placeholder: a page with three question marks gets three ones.
    for (qsizetype i = 0; i < page.count(u'?'); ++i) {
        args << 1;
    }
    const QStringList lines = plan(page, args);
    SCOPED_TRACE(lines.join(u" | "_s).toStdString());
    EXPECT_TRUE(lines.contains(u"SEARCH p USING INDEX idx_products_low_stock (is_active=?)"_s));
    EXPECT_EQ(starting(lines, u"SCAN v"_s), 1);
    EXPECT_EQ(starting(lines, u"USE TEMP B-TREE FOR ORDER BY"_s), 1);
}

} // namespace
} // namespace zavod
