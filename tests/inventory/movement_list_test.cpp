/*
 * Checks the stock journal list in two ways: its pages against a plain reference query over the
 * same rows, and its SQL against the query plans of SQLite. One set of filters drives both, so a
 * statement shaped for speed must still answer like a single sort over the whole table. Cola has
 * no variants and Tea has two; their ids are set in SetUp and read by addJournal and filters,
 * which therefore work only after it.
 */
#include "inventory_fixture.h"
#include "products/product_repository.h"
#include "products/stock_movement_repository.h"

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// SQLite describes the statement here without running it, so the plan tests need no journal rows.
// Each line is the text of one plan step. It takes a Connection and so is called from inside a
// DatabaseService job.
QStringList planOf(Connection& c, const QString& sql, const SqlArgs& args)
{
    QStringList lines;
    Result result = c.select(u"EXPLAIN QUERY PLAN "_s + sql, args);
    const int detail = result.column(u"detail");
    while (result.next()) {
        lines << result.row().text(detail);
    }
    return lines;
}

class MovementListTest : public test::InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        cola = addProduct(u"Cola"_s).id;
        tea = addProduct(u"Tea"_s).id;
        green = addVariant(tea, u"Green"_s, 0);
        black = addVariant(tea, u"Black"_s, 0);
    }

    // 160 rows over three days, many sharing a millisecond, so that the rowid decides ties.
    void addJournal()
    {
        // The fixed seed gives the same journal on every run. The standard lays down the output of
        // mt19937 but not that of the distributions, hence the plain remainders below.
        std::mt19937 random(47);
        const QDateTime start(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < 160; ++i) {
            const QString type = movementTypes().at(static_cast<int>(random() % 8));
            // 160 rows fall into 72 whole hours, so shared timestamps are certain whatever the
            // seed. The last possible hour is 23:00 on 12 March.
            const QDateTime at = start.addSecs(static_cast<int>(random() % 72) * 3600);
            switch (random() % 3) {
            case 0:
                addMovement(cola, type, at);
                break;
            case 1:
                addMovement(tea, type, at, green);
                break;
            default:
                addMovement(tea, type, at, black);
                break;
            }
        }
    }

    // The journal as a plain query reads it: every condition, one sort over all matching rows.
    QStringList plainIds(const MovementFilter& f, int page, int* total)
    {
        // The placeholders are positional: each condition and its argument must be added together
        // and in the same order.
        QStringList conditions;
        SqlArgs args;
        if (f.productId) {
            conditions << u"product_id = ?"_s;
            args << *f.productId;
        }
        if (f.variantId) {
            conditions << u"variant_id = ?"_s;
            args << *f.variantId;
        }
        if (f.type) {
            conditions << u"type = ?"_s;
            args << *f.type;
        }
        BaseRepository::addDateRange(conditions, args, f.from, f.to);
        const QString where = conditions.isEmpty() ? QString() : u" WHERE "_s + conditions.join(u" AND "_s);
        *total = scalar(u"SELECT COUNT(*) FROM stock_movements"_s + where, args).toInt();
        QStringList ids;
        // The offset joins the arguments only now, after the count has run, because the count
        // statement has no placeholder for it. Page 3 gives (3 - 1) * 50 = 100.
        for (const ValueRow& row : rows(u"SELECT id FROM stock_movements"_s + where
                     + u" ORDER BY created_at DESC, rowid DESC LIMIT 50 OFFSET ?"_s,
                 args << (page - 1) * 50)) {
            ids << row.value(u"id"_s).toString();
        }
        return ids;
    }

    // The values stand in the order product, variant, type, from, to. The day filter ends at
    // 23:59:59.999 so that it takes in the whole of 11 March.
    QList<std::pair<const char*, MovementFilter>> filters() const
    {
        const QDateTime from(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2026, 3, 11), QTime(23, 59, 59, 999), Qt::UTC);
        return {
            {"none", {}},
            {"product", {cola, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
            {"product with variants", {tea, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
            {"variant", {tea, green, std::nullopt, std::nullopt, std::nullopt}},
            {"type", {std::nullopt, std::nullopt, u"sale"_s, std::nullopt, std::nullopt}},
            {"from", {std::nullopt, std::nullopt, std::nullopt, from, std::nullopt}},
            {"day", {std::nullopt, std::nullopt, std::nullopt, from, to}},
            {"product and type", {cola, std::nullopt, u"in"_s, std::nullopt, std::nullopt}},
            {"variant and day", {tea, black, std::nullopt, from, to}},
            {"type and day", {std::nullopt, std::nullopt, u"damage"_s, from, to}},
            {"everything", {tea, green, u"sale"_s, from, to}},
        };
    }

    QString cola;
    QString tea;
    QString green;
    QString black;
};

// Unfiltered, the four pages hold 50, 50, 50 and 10 rows. Narrow filters run past their end: Cola
// and Tea share 160 rows, so one of them has at most 80 and its page 3 is empty. The result then
// still carries the page asked for, with the full total.
TEST_F(MovementListTest, EveryFilterGivesThePagesOfOnePlainSortNewestFirstWithTheWritingOrderOnTies)
{
    addJournal();
    for (const auto& [name, filter] : filters()) {
        for (int page = 1; page <= 4; ++page) {
            SCOPED_TRACE(std::string(name) + " page " + std::to_string(page));
            int total = 0;
            const QStringList expected = plainIds(filter, page, &total);
            const PagedResult<StockMovement> got
                = test::await(StockMovementRepository().listMovements(page, filter));
            QStringList ids;
            for (const StockMovement& m : got.items) {
                ids << m.id;
            }
            EXPECT_EQ(ids, expected);
            EXPECT_EQ(got.total, total);
            EXPECT_EQ(got.page, page);
            EXPECT_EQ(got.pageSize, 50);
        }
    }
}

// Both rows have the same time, so the one written second comes first.
TEST_F(MovementListTest, VariantRowsCarryTheVariantNameAndNamesComeForTheGivenProductsOnly)
{
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    addMovement(cola, u"in"_s, at);
    addMovement(tea, u"in"_s, at, green);
    const PagedResult<StockMovement> page = test::await(StockMovementRepository().listMovements(1));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].variantName, u"Green"_s) << "the later row first";
    EXPECT_EQ(page.items[1].variantName, std::nullopt);

    // A repeated id gives one entry, and an unknown id is left out, not given an empty name.
    const QHash<QString, QString> names
        = test::await(ProductRepository().productNamesById({cola, cola, u"gone"_s}));
    EXPECT_EQ(names, (QHash<QString, QString>{{cola, u"Cola"_s}}));
    EXPECT_TRUE(test::await(ProductRepository().productNamesById({})).isEmpty());
}

// Each statement of the journal list reaches stock_movements through an index and sorts nothing:
// the journal grows without bound, and the v7 file has no index on created_at alone.
TEST_F(MovementListTest, EveryJournalStatementIsServedByAnIndexWithoutASort)
{
    for (const auto& [name, filter] : filters()) {
        // Page 100 starts 4950 rows in, so the plan is checked deep in the journal as well as at
        // its start.
        for (int page : {1, 100}) {
            const MovementListSql sql = StockMovementRepository::listMovementsSql(page, filter);
            const auto plans = test::await(DatabaseService::instance().run([sql](Connection& c) {
                return std::pair{planOf(c, sql.select, sql.selectArgs), planOf(c, sql.count, sql.countArgs)};
            }));
            for (const QStringList& plan : {plans.first, plans.second}) {
                SCOPED_TRACE(std::string(name) + ": " + plan.join(u" | "_s).toStdString());
                int reads = 0;
                for (const QString& line : plan) {
                    // SQLite names a temporary B-tree in the plan when it has to sort rows itself.
                    EXPECT_FALSE(line.contains(u"TEMP B-TREE"_s));
                    if (line.contains(u"stock_movements"_s)) {
                        ++reads;
                        // SEARCH jumps to the matching entries, while SCAN would walk the whole
                        // table or index. The text is matched in two parts so that "USING COVERING
                        // INDEX" passes as well.
                        EXPECT_TRUE(line.startsWith(u"SEARCH stock_movements USING "_s)
                            && line.contains(u"INDEX idx_stock_movements_"_s));
                    }
                }
                // Without this a plan that never names stock_movements would pass, as no line
                // would have been checked.
                EXPECT_GE(reads, 1);
            }
        }
    }
    const QStringList names = test::await(DatabaseService::instance().run([](Connection& c) {
        return planOf(c, u"SELECT id, name FROM products WHERE id IN (?, ?)"_s, {u"a"_s, u"b"_s});
    }));
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].startsWith(u"SEARCH products USING INDEX"_s)) << names[0].toStdString();
}

// Each arm fixes one type, so its rows leave the type index already in order and SQLite can merge
// the arms instead of sorting. Eight types make eight arms and seven UNION ALL; a new movement
// type changes both numbers, and the remainder by 8 in addJournal with them.
TEST_F(MovementListTest, TheUnfilteredListMergesOneArmPerMovementType)
{
    const MovementListSql sql = StockMovementRepository::listMovementsSql(1, {});
    EXPECT_EQ(sql.select.count(u"UNION ALL"_s), 7);
    const QStringList plan = test::await(DatabaseService::instance().run(
        [sql](Connection& c) { return planOf(c, sql.select, sql.selectArgs); }));
    EXPECT_EQ(plan.filter(u"USING INDEX idx_stock_movements_type (type=?)"_s).size(), 8);
    EXPECT_TRUE(plan.first().startsWith(u"MERGE (UNION ALL)"_s)) << plan.join(u" | "_s).toStdString();
}

} // namespace
} // namespace zavod
