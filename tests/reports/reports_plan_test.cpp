#include "core/clock.h"
#include "data/database_service.h"
#include "reports/reports_repository.h"
#include "reports_fixture.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// How one statement must reach its rows: each entry of `through` names an index (or one of a
// few, split by "|") that some line of the plan uses; no line walks a journal table or uses an
// index named in `never`.
struct PlanCase {
    const char* name;
    QString sql;
    SqlArgs args;
    QStringList through;
    QStringList never = {};
};

// The tables that grow with every sale, return, purchase, expense and stock change, by name and
// alias ("s" is also the suppliers' and the stock items' alias: the sales must show a range).
const QStringList kJournals{u"sales"_s, u"sale_items"_s, u"si"_s, u"returns"_s, u"r"_s, u"return_items"_s,
    u"ri"_s, u"expenses"_s, u"e"_s, u"purchases"_s, u"stock_movements"_s, u"sm"_s};

const QString kSalesRange = u"idx_sales_status_created|idx_sales_created"_s;

class ReportsPlanTest : public test::ReportsTest {
protected:
    QStringList planOf(const QString& sql, const SqlArgs& args)
    {
        return test::await(DatabaseService::instance().run([sql, args](Connection& c) {
            QStringList lines;
            for (const ValueRow& row : c.rawQuery(u"EXPLAIN QUERY PLAN "_s + sql, args)) {
                lines << row.value(u"detail"_s).toString();
            }
            return lines;
        }));
    }

    QList<PlanCase> cases()
    {
        const ReportsRepository::Statements& sql = ReportsRepository::statements();
        const QDateTime day(QDate(2024, 4, 12), QTime(0, 0), Qt::UTC);
        const SqlArgs range{dateParam(day), dateParam(day.addDays(1))};
        const SqlArgs bucketed = SqlArgs{u"%Y-%m-%d"_s} + range;
        const SqlArgs page{50, 100};
        const SqlArgs users{u"u1"_s, u"u2"_s};
        const SqlArgs search{u"te%"_s, u"%te%"_s, u"te"_s};
        const SqlArgs cutoff{dateParam(day)};
        const QString lastSales = u"idx_stock_movements_product"_s;
        const QString lastVariantSales = u"idx_stock_movements_variant"_s;
        return {
            {"suppliers by balance", sql.suppliersByBalance, range + page, {u"idx_purchases_created"_s},
                {u"idx_purchases_supplier"_s}},
            {"suppliers by volume", sql.suppliersByVolume, range + page, {u"idx_purchases_created"_s},
                {u"idx_purchases_supplier"_s}},
            {"customers by debt", sql.customersByDebt, range + page, {kSalesRange},
                {u"idx_sales_customer"_s}},
            {"customers by purchases", sql.customersByPurchases, range + page, {kSalesRange},
                {u"idx_sales_customer"_s}},
            {"expense trend", sql.expenseTrend, bucketed, {u"idx_expenses_date"_s}},
            {"expenses by category", sql.expensesByCategory, range, {u"idx_expenses_date"_s},
                {u"idx_expenses_category"_s}},
            {"dead stock", sql.deadStock, cutoff + page, {lastSales, lastVariantSales},
                {u"idx_stock_movements_type"_s}},
            {"dead stock count", sql.deadStockCount, cutoff, {lastSales, lastVariantSales},
                {u"idx_stock_movements_type"_s}},
            {"movements by type", sql.movementsByType, range,
                {u"idx_stock_movements_type (type=? AND created_at>? AND created_at<?)"_s}},
            {"trend sales", sql.trendSales, bucketed, {kSalesRange}},
            {"trend returns", sql.trendReturns, bucketed, {u"idx_returns_created"_s}},
            {"cashier count", sql.cashierCount, range, {kSalesRange}, {u"idx_sales_user"_s}},
            {"cashier page", sql.cashierPage, range + page, {kSalesRange}, {u"idx_sales_user"_s}},
            // The page's users may lead instead: one range of the period each.
            {"cashier profit", sql.cashierProfitHead + u"?, ?"_s + sql.cashierTail, range + users,
                {kSalesRange + u"|idx_sales_user (user_id=? AND created_at>? AND created_at<?)"_s}},
            {"cashier reversal", sql.cashierReversalHead + u"?, ?"_s + sql.cashierTail, range + users,
                {u"idx_returns_created"_s}, {u"idx_sales_user"_s}},
            {"category sales", sql.categorySales, range, {kSalesRange}, {u"idx_products_category"_s}},
            {"category refunds", sql.categoryRefunds, range, {u"idx_returns_created"_s},
                {u"idx_products_category"_s}},
        };
    }

    void expectPlans()
    {
        for (const PlanCase& c : cases()) {
            const QStringList plan = planOf(c.sql, c.args);
            const std::string shown = std::string(c.name) + ":\n  " + plan.join(u"\n  "_s).toStdString();
            for (const QString& needed : c.through) {
                const QStringList options = needed.split(u'|');
                const bool found = std::any_of(plan.begin(), plan.end(), [&](const QString& line) {
                    return std::any_of(options.begin(), options.end(),
                        [&](const QString& index) { return line.contains(index); });
                });
                EXPECT_TRUE(found) << "not through " << needed.toStdString() << " in " << shown;
            }
            for (const QString& line : plan) {
                for (const QString& index : c.never) {
                    EXPECT_FALSE(line.contains(index)) << shown;
                }
                for (const QString& table : kJournals) {
                    EXPECT_FALSE(line == u"SCAN "_s + table || line.startsWith(u"SCAN "_s + table + u' '))
                        << shown;
                }
            }
        }
    }
};

// Every range reaches its journal through an index range, and the last sales through the
// item's own movements, with and without the planner's statistics.
TEST_F(ReportsPlanTest, RangesAndLastSalesReadThroughTheirIndexes)
{
    writeShop(generateShop(QDate(2024, 4, 12), 3));
    {
        SCOPED_TRACE("without statistics");
        expectPlans();
    }
    test::await(DatabaseService::instance().run([](Connection& c) { c.execute(u"ANALYZE"_s); }));
    {
        SCOPED_TRACE("with statistics");
        expectPlans();
    }
}

} // namespace
} // namespace zavod
