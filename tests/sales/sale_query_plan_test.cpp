/*
 * Builds the SQL of the sales history and of related returns work, asks SQLite how it would run
 * each statement, and fails when a plan reads a whole table. The filters come from
 * SaleRepository::listSalesSql, so a change to its WHERE or ORDER BY is tested here at once, while
 * the other statements are written out by hand. All of them are gathered with their arguments into
 * one list, and a single loop at the end judges every plan.
 */
#include "core/clock.h"
#include "returns_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The placeholders of the filter come first, so its arguments are bound before the limit and the
// offset. An empty filter leaves WHERE out altogether.
QString pageSql(const QString& table, const QString& where, const QString& order)
{
    return u"SELECT * FROM \""_s + table + u'"' + (where.isEmpty() ? QString() : u" WHERE "_s + where)
        + u" ORDER BY "_s + order + u" LIMIT ? OFFSET ?"_s;
}

// Takes the same filter as pageSql but has no LIMIT or OFFSET, so it is bound with the filter's
// arguments alone.
QString countSql(const QString& table, const QString& where)
{
    return u"SELECT COUNT(*) AS cnt FROM \""_s + table + u'"'
        + (where.isEmpty() ? QString() : u" WHERE "_s + where);
}

class SaleQueryPlanTest : public test::ReturnsTest {
protected:
    // EXPLAIN QUERY PLAN describes the steps without running the statement, so empty tables do no
    // harm here. Each returned row is one step, told as text in its detail column.
    QStringList planOf(const QString& sql, const SqlArgs& args)
    {
        QStringList lines;
        for (const ValueRow& row : rows(u"EXPLAIN QUERY PLAN "_s + sql, args)) {
            lines << row.value(u"detail"_s).toString();
        }
        return lines;
    }
};

// Every statement of the sales history reads sales, sale_items, sale_payments and returns through
// an index, and a sort only ever orders the rows an index search gave it.
TEST_F(SaleQueryPlanTest, HistoryStatementsReadThroughIndexes)
{
    const QDateTime day(QDate(2026, 3, 14), QTime(0, 0), Qt::UTC);
    // The last millisecond of the day, 23:59:59.999, because the upper bound of the range is
    // inclusive.
    const QDateTime end = day.addDays(1).addMSecs(-1);
    const QString id = newId();
    // The empty query matters as well: with nothing to search by, the rows must come out of an
    // index already in the wanted order.
    const QList<SaleQuery> queries{
        {},
        {.status = u"cancelled"_s},
        {.customerId = id},
        {.userId = id},
        {.from = day, .to = end},
        {.from = day, .to = end, .status = u"completed"_s},
        {.customerId = id, .status = u"completed"_s},
        {.customerId = id, .from = day, .to = end},
        {.from = day, .to = end, .userId = id},
        {.invoiceSearch = u"INV-20260314-00"_s},
        {.invoiceSearch = u"inv-2026"_s},
        {.invoiceSearch = u"inv-2026"_s, .status = u"returned"_s},
    };
    QList<std::pair<QString, SqlArgs>> statements;
    for (const SaleQuery& query : queries) {
        const SaleQuerySql sql = SaleRepository::listSalesSql(query);
        const QString page = pageSql(u"sales"_s, sql.where, sql.orderBy);
        const QString count = countSql(u"sales"_s, sql.where);
        // The search's case forms lead into the invoice index; a customer leads into its own.
        const QString leading = query.invoiceSearch ? u"idx_sales_invoice"_s
            : query.customerId                      ? u"idx_sales_customer"_s
                                                    : QString();
        // Queries with neither a search nor a customer may use whichever index the planner picks;
        // the loop at the end still checks them for scans and sorts.
        if (!leading.isEmpty()) {
            for (const QString& statement : {page, count}) {
                // The two extra values fill LIMIT and OFFSET, which the count lacks.
                const QStringList plan
                    = planOf(statement, statement == page ? sql.args + SqlArgs{50, 0} : sql.args);
                EXPECT_TRUE(plan.join(u'\n').contains(leading))
                    << statement.toStdString() << "\n  " << plan.join(u"\n  "_s).toStdString();
            }
        }
        statements.append({pageSql(u"sales"_s, sql.where, sql.orderBy), sql.args + SqlArgs{50, 0}});
        statements.append({countSql(u"sales"_s, sql.where), sql.args});
    }
    statements.append(
        {u"SELECT * FROM \"sale_items\" WHERE sale_id = ? ORDER BY created_at ASC, rowid ASC"_s, {id}});
    statements.append(
        {u"SELECT * FROM \"sale_payments\" WHERE sale_id = ? ORDER BY created_at ASC, rowid ASC"_s, {id}});
    statements.append({pageSql(u"returns"_s, u"sale_id = ?"_s, u"created_at DESC"_s), {id, 50, 0}});
    statements.append({countSql(u"returns"_s, u"sale_id = ?"_s), {id}});
    statements.append({pageSql(u"returns"_s, u"created_at >= ? AND created_at <= ?"_s, u"created_at DESC"_s),
        {dateParam(day), dateParam(end), 50, 0}});
    statements.append(
        {u"SELECT * FROM \"return_items\" WHERE return_id = ? ORDER BY created_at ASC, rowid ASC"_s, {id}});
    // Inside returns and voids.
    statements.append(
        {u"SELECT COALESCE(SUM(ri.line_total), 0) AS refunded FROM returns r JOIN return_items ri"
         " ON ri.return_id = r.id WHERE r.sale_id = ? AND ri.sale_item_id = ?"_s,
            {id, id}});
    // The full stop follows the hyphen in ASCII, so this half-open range holds exactly the numbers
    // that begin with RET-20260314- and can be searched in an index.
    statements.append({countSql(u"returns"_s, u"return_no >= ? AND return_no < ?"_s),
        {u"RET-20260314-"_s, u"RET-20260314."_s}});
    statements.append(
        {u"SELECT COALESCE(SUM(amount), 0) AS credit FROM sale_payments WHERE sale_id = ? AND method = ?"_s,
            {id, u"credit"_s}});

    const QStringList tables{u"sales"_s, u"sale_items"_s, u"sale_payments"_s, u"returns"_s};
    for (const auto& [sql, args] : statements) {
        const QStringList plan = planOf(sql, args);
        bool scans = false;
        for (const QString& line : plan) {
            for (const QString& table : tables) {
                // A scan shows up in three shapes: the table name with more text after it, the
                // bare name, or a one-letter alias such as r for returns. The space after the name
                // keeps the match to whole words, so "SCAN ri" is not taken for r.
                const bool scan = line.startsWith(u"SCAN "_s + table + u' ') || line == u"SCAN "_s + table
                    || line.startsWith(u"SCAN "_s + table.left(1) + u' ');
                if (!scan) {
                    continue;
                }
                scans = true;
                // Walking through an index, covering or not, is accepted; a scan of the bare table
                // is not.
                EXPECT_TRUE(line.contains(u" INDEX "_s)) << sql.toStdString() << "\n  " << line.toStdString();
            }
        }
        // After a scan, a temporary B-tree would mean sorting the whole table to show one page.
        // Plans made only of searches may sort, since the search has already narrowed the rows.
        if (scans) {
            EXPECT_FALSE(plan.join(u'\n').contains(u"TEMP B-TREE"_s))
                << sql.toStdString() << "\n  " << plan.join(u"\n  "_s).toStdString();
        }
    }
}

} // namespace
} // namespace zavod
