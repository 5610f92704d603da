/*
 * Cuts a generated catalogue down to a set number of active stock items, so that benchmarks run on
 * a known size. A first pass reads how many items a product holds, a running sum then finds the
 * last product to keep, and what follows it is deleted by rowid. One transaction covers the reads,
 * the deletions and the new user row.
 */
#include "stock_items_dataset.h"

#include "core/clock.h"

#include <QList>

#include <utility>

namespace zavod::bench {

using namespace Qt::StringLiterals;

void trimCatalogue(Connection& c, int itemCount)
{
    c.execute(u"BEGIN"_s);
    QList<std::pair<qint64, int>> owned;
    {
        Result products
            = c.select(u"SELECT p.rowid AS seq, p.id AS id, p.is_active AS active, p.has_variants AS varied, "
                       "(SELECT COUNT(*) FROM product_variants v WHERE v.product_id = p.id AND "
                       "v.is_active = 1) AS variants FROM products p ORDER BY p.rowid"_s);
        const int seq = products.column(u"seq");
        const int active = products.column(u"active");
        const int varied = products.column(u"varied");
        const int variants = products.column(u"variants");
        while (products.next()) {
            const Row& row = products.row();
            // An inactive product counts 0, one with variants counts its active variants, and a
            // plain one counts 1.
            const int items
                = row.int64(active) == 0 ? 0 : (row.int64(varied) != 0 ? int(row.int64(variants)) : 1);
            owned.append({row.int64(seq), items});
        }
    }
    int kept = 0;
    qint64 last = 0;
    for (const auto& [seq, items] : owned) {
        if (kept >= itemCount) {
            break;
        }
        kept += items;
        last = seq;
    }
    const QString lastId
        = c.rawQuery(u"SELECT id FROM products WHERE rowid = ?"_s, {last}).first().value(u"id"_s).toString();
    // A product with variants at the boundary gives up the variants past the mark.
    for (int surplus = kept - itemCount; surplus > 0; --surplus) {
        // With a target of 10, 9 items kept so far and a last product of 3 variants, kept is 12
        // and two passes switch off the two highest positions.
        c.execute(u"UPDATE product_variants SET is_active = 0 WHERE id = (SELECT id FROM product_variants "
                  "WHERE product_id = ? AND is_active = 1 ORDER BY position DESC LIMIT 1)"_s,
            {lastId});
    }
    // Variants go first, while the subquery can still find their products.
    c.execute(u"DELETE FROM product_variants WHERE product_id IN (SELECT id FROM products WHERE rowid > ?)"_s,
        {last});
    c.execute(u"DELETE FROM products WHERE rowid > ?"_s, {last});
    const QString now = nowIso();
    c.execute(u"INSERT INTO users (id, username, password_hash, full_name, role, created_at, updated_at) "
              "VALUES (?, 'bench', 'x', 'Bench', 'owner', ?, ?)"_s,
        {kUserId, now, now});
    c.execute(u"COMMIT"_s);
}

} // namespace zavod::bench
