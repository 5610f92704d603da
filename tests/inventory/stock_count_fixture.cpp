/*
 * Supplies the stock count tests with data and with direct looks at the tables. Products are
 * inserted in bulk and counts are started through the repository, both bypassing the controller,
 * so a controller under test learns of them only by loading. The reading helpers run their own
 * SQL, which lets a test compare what is stored with what is shown. Setup must have signed the
 * owner in before a count is started, as the owner's id goes with it.
 */
#include "stock_count_fixture.h"

#include "core/clock.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void StockCountTest::SetUp()
{
    InventoryTest::SetUp();
    ownerUser = signInAsOwner();
}

// The ids are made outside the transaction so that they can be returned, and copied into it.
// Numbers are padded to four digits so that names sort as text in the order of the ids: index 0
// becomes "0001" and index 59 "0060". Past 9999 that order would break.
QStringList StockCountTest::addProducts(int count, const QString& prefix, std::optional<QString> categoryId)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << newId();
    }
    await(DatabaseService::instance().transaction([ids, prefix, categoryId](Connection& tx) {
        const QString now = nowIso();
        for (int i = 0; i < ids.size(); ++i) {
            tx.insert(u"products"_s,
                {{u"id"_s, ids[i]},
                    {u"name"_s, prefix + u' ' + QString::number(i + 1).rightJustified(4, u'0')},
                    {u"sale_price"_s, 100}, {u"stock_qty"_s, 1.0},
                    {u"category_id"_s, categoryId ? QVariant(*categoryId) : QVariant()},
                    {u"created_at"_s, now}, {u"updated_at"_s, now}});
        }
    }));
    return ids;
}

InventoryAudit StockCountTest::start(std::optional<QString> categoryId, std::optional<QString> notes)
{
    return await(m_audits.startAudit(std::move(categoryId), std::move(notes), ownerUser.id));
}

QList<InventoryAuditItem> StockCountTest::linesOf(const QString& auditId)
{
    return await(DatabaseService::instance().run([auditId](Connection& c) {
        return c
            .select(
                u"SELECT * FROM inventory_audit_items WHERE audit_id = ? ORDER BY product_name, variant_name"_s,
                {auditId})
            .all<InventoryAuditItem, RecordReader<InventoryAuditItem>>();
    }));
}

// Leaving the variant out matches only a line that has none, not any line of the product. The
// failure does not stop the test: an empty line is returned and the caller goes on with it.
InventoryAuditItem StockCountTest::lineOf(
    const QString& auditId, const QString& productId, std::optional<QString> variantId)
{
    for (const InventoryAuditItem& line : linesOf(auditId)) {
        if (line.productId == productId && line.variantId == variantId) {
            return line;
        }
    }
    ADD_FAILURE() << "no line for " << productId.toStdString();
    return {};
}

// An unknown id gives an empty row, so a value read from it is null.
ValueRow StockCountTest::auditRow(const QString& auditId)
{
    const ValueRows found = rows(u"SELECT * FROM inventory_audits WHERE id = ?"_s, {auditId});
    return found.isEmpty() ? ValueRow{} : found.first();
}

// Entries written at the same recorded time are told apart by rowid, the later insert winning.
QString StockCountTest::lastDetails(const QString& action)
{
    return scalar(
        u"SELECT details FROM audit_logs WHERE action = ? ORDER BY created_at DESC, rowid DESC LIMIT 1"_s,
        {action})
        .toString();
}

// Each query is ordered by id, so two snapshots of unchanged tables compare equal row by row. Of
// products and variants only the stock is taken, so other edits to them do not count as a change.
ValueRows StockCountTest::countState()
{
    ValueRows all = rows(u"SELECT * FROM inventory_audits ORDER BY id"_s);
    all << rows(u"SELECT * FROM inventory_audit_items ORDER BY id"_s);
    all << rows(u"SELECT id, stock_qty FROM products ORDER BY id"_s);
    all << rows(u"SELECT id, stock_qty FROM product_variants ORDER BY id"_s);
    all << rows(u"SELECT * FROM stock_movements ORDER BY id"_s);
    return all;
}

} // namespace zavod::test
