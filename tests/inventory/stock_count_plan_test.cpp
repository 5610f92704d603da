/*
 * Asks SQLite how it would run the stock count's statements and fails when one would read more
 * than it needs. The statements come from the repository where it exposes them and are otherwise
 * spelled out here. Each is put through EXPLAIN QUERY PLAN, and the text of the plan is matched
 * for scans, searches and index names. The checks therefore rest on the schema's index names, on
 * the table aliases in the SQL and on SQLite's wording of its plans.
 */
#include "stock_count_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The stock count's statements read through their keys and indexes: a page of lines touches only
// its count's lines, an entry and a completion go by key, and the snapshot reads each item once.
class StockCountPlanTest : public test::StockCountTest {
protected:
    // Twenty products lie in the category, while Tea with its variant lies outside it. The count
    // is started without a category, so it has lines of both kinds.
    void SetUp() override
    {
        StockCountTest::SetUp();
        const QString drinks = addCategory(u"Drinks"_s);
        addProducts(20, u"Item"_s, drinks);
        const QString tea = addProduct(u"Tea"_s).id;
        addVariant(tea, u"Green"_s, 3);
        category = drinks;
        auditId = start().id;
    }

    // SQLite only describes the statement here and does not run it, so even the updates below
    // change no rows and their arguments can be placeholders.
    QStringList plan(const QString& sql, const SqlArgs& args)
    {
        QStringList lines;
        for (const ValueRow& row : rows(u"EXPLAIN QUERY PLAN "_s + sql, args)) {
            lines << row.value(u"detail"_s).toString();
        }
        return lines;
    }

    static QString joined(const QStringList& lines) { return lines.join(u" | "_s); }

    // SQLite writes SCAN for reading a whole table or index and SEARCH for finding rows by key.
    // The anchor and the word boundary keep a longer table name from matching. The table name goes
    // into the pattern as it is, so it has to be a plain identifier.
    static bool scans(const QStringList& lines, const QString& table)
    {
        const QRegularExpression scan(u"^SCAN "_s + table + u"\\b"_s);
        for (const QString& line : lines) {
            if (scan.match(line).hasMatch()) {
                return true;
            }
        }
        return false;
    }

    QString category;
    QString auditId;
};

TEST_F(StockCountPlanTest, APageOfLinesAndItsTotalReadOnlyThatCountsLines)
{
    // All four pairings of search and uncounted-only, since each builds a different condition and
    // any of them could lose the index.
    const std::pair<std::optional<QString>, bool> filters[]
        = {{std::nullopt, false}, {std::nullopt, true}, {u"ab"_s, false}, {u"ab"_s, true}};
    for (const auto& [search, uncounted] : filters) {
        // The page and its total share one condition and its arguments, as the controller's tests
        // expect the total to belong to the lines shown.
        const auto [where, args] = InventoryAuditRepository::linesFilter(auditId, search, uncounted);
        const QStringList page = plan(u"SELECT * FROM inventory_audit_items WHERE "_s + where
                + u" ORDER BY product_name ASC, variant_name ASC LIMIT 50 OFFSET 100"_s,
            args);
        const QStringList total = plan(u"SELECT COUNT(*) FROM inventory_audit_items WHERE "_s + where, args);
        for (const QStringList& lines : {page, total}) {
            SCOPED_TRACE(joined(lines).toStdString());
            EXPECT_FALSE(scans(lines, u"inventory_audit_items"_s));
            // Either index will do as long as the count's id is the key searched by. COVERING
            // appears when the index alone answers the query.
            EXPECT_TRUE(joined(lines).contains(QRegularExpression(
                u"SEARCH inventory_audit_items USING (COVERING )?INDEX idx_audit_items_(audit|sku) \\(audit_id=\\?\\)"_s)));
            for (const QString& line : lines) {
                // The only extra work allowed is sorting this count's matching lines.
                EXPECT_TRUE(line.startsWith(u"SEARCH inventory_audit_items"_s)
                    || line == u"USE TEMP B-TREE FOR ORDER BY"_s)
                    << line.toStdString();
            }
        }
    }
}

TEST_F(StockCountPlanTest, EntriesAndCompletionGoByKey)
{
    // The plan names tables by their aliases in the SQL, here i for the line and a for its count.
    // Both must be found by id, so an entry costs the same however many lines the count has.
    const QString entry = joined(plan(InventoryAuditRepository::countedLineSql(), {u"x"_s}));
    EXPECT_TRUE(entry.contains(u"SEARCH i USING INDEX sqlite_autoindex_inventory_audit_items_1 (id=?)"_s))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(u"SEARCH a USING INDEX sqlite_autoindex_inventory_audits_1 (id=?)"_s))
        << entry.toStdString();
    // The sqlite_autoindex names are those SQLite gives to the indexes it makes itself for primary
    // key and unique constraints.
    const QString byId[][2] = {
        {u"UPDATE inventory_audit_items SET counted_qty = ?, difference = ?, updated_at = ? WHERE id = ?"_s,
            u"SEARCH inventory_audit_items USING INDEX sqlite_autoindex_inventory_audit_items_1 (id=?)"_s},
        {u"UPDATE inventory_audits SET status = ?, applied = ?, completed_at = ?, updated_at = ? WHERE id = ?"_s,
            u"SEARCH inventory_audits USING INDEX sqlite_autoindex_inventory_audits_1 (id=?)"_s},
        {u"SELECT * FROM inventory_audits WHERE id = ? LIMIT 1"_s,
            u"SEARCH inventory_audits USING INDEX sqlite_autoindex_inventory_audits_1 (id=?)"_s},
    };
    for (const auto& [sql, expected] : byId) {
        SqlArgs args;
        // One placeholder for each question mark, so that the number of arguments fits the
        // statement.
        for (qsizetype i = 0; i < sql.count(u'?'); ++i) {
            args << u"x"_s;
        }
        // The whole plan is compared, so any further step, such as a sort or a second table, fails
        // as well.
        EXPECT_EQ(plan(sql, args), QStringList{expected}) << sql.toStdString();
    }
    // The adjustments of a completion must come from this count's lines alone, found through the
    // index on the count's id.
    const QStringList adjustments = plan(InventoryAuditRepository::adjustmentsSql(), {auditId});
    SCOPED_TRACE(joined(adjustments).toStdString());
    EXPECT_FALSE(scans(adjustments, u"inventory_audit_items"_s));
    EXPECT_TRUE(joined(adjustments).contains(u"USING INDEX idx_audit_items_audit (audit_id=?)"_s));
}

// Explains the snapshot both for all products and for a single category. The category's id is an
// argument only in the second form, so each flag is paired with its own argument list.
TEST_F(StockCountPlanTest, TheSnapshotReadsEachItemOnce)
{
    const std::pair<bool, SqlArgs> scopes[] = {{false, {}}, {true, {category}}};
    for (const auto& [oneCategory, args] : scopes) {
        const QStringList lines = plan(InventoryAuditRepository::snapshotSql(oneCategory), args);
        SCOPED_TRACE(joined(lines).toStdString());
        int productScans = 0;
        int variantScans = 0;
        for (const QString& line : lines) {
            // The aliases p and v stand for the products and the variants in the snapshot's SQL.
            productScans += line.startsWith(u"SCAN p"_s) ? 1 : 0;
            variantScans += line.startsWith(u"SCAN v"_s) ? 1 : 0;
            // SQLite marks a subquery that is run again for each outer row as CORRELATED, which
            // would read the same items many times over.
            EXPECT_FALSE(line.contains(u"CORRELATED"_s)) << line.toStdString();
        }
        // One pass over the products for the plain items and one over the variants, each joined
        // to its product by key; with a category the products are found through its index.
        EXPECT_LE(productScans, 1);
        EXPECT_LE(variantScans, 1);
        if (oneCategory) {
            // Only the category's products are read, through its index or by key.
            EXPECT_EQ(productScans, 0);
            for (const QString& line : lines) {
                // The space after the alias limits the check to p itself. Lines about other tables
                // and steps are passed over.
                if (line.startsWith(u"SEARCH p "_s)) {
                    EXPECT_TRUE(line.contains(u"idx_products_category"_s)
                        || line.contains(u"sqlite_autoindex_products_1"_s))
                        << line.toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace zavod
