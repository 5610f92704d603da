#include "products/product_page_statements.h"

#include "data/base_repository.h"
#include "products/product_repository.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The search's OR keeps SQLite from using more than one index for it, and without planner
// statistics it walks every product in name order. So it is split into disjoint arms: the name
// prefix (LIKE on the NOCASE name column, which SQLite turns into a range of the name indexes),
// then the product barcode and the variant barcode of products whose name does not match, the
// last only when the product barcode is another. LIKE and the NOCASE collation both fold ASCII
// letters alone, so names equal under the order always fall in the same arm, and ties keep the
// order of the name index. A barcode belongs to at most one active variant (unique index), so the
// variant arm names at most one product; written as an equality it is looked up by id, where an
// IN would let the planner walk the active products instead.
const QString kNameMatch = u"(name LIKE ? ESCAPE '\\')"_s;
const QString kBarcodeArm = u"barcode = ? AND NOT "_s + kNameMatch;
const QString kVariantArm
    = u"id = (SELECT product_id FROM product_variants WHERE barcode = ? AND is_active = 1)"
      " AND NOT "_s
    + kNameMatch + u" AND barcode IS NOT ?"_s;

QString whereText(const QString& where)
{
    return where.isEmpty() ? QString() : u" WHERE "_s + where;
}

} // namespace

ProductPageStatements productPageStatements(const ProductQuery& query, const QDateTime& now)
{
    const QString search = query.search.value_or(QString()).trimmed();
    if (search.isEmpty()) {
        const ProductQuerySql sql = ProductRepository::findPageSql(query, now);
        return {u"SELECT * FROM \"products\""_s + whereText(sql.where) + u" ORDER BY "_s + sql.orderBy
                + u" LIMIT ? OFFSET ?"_s,
            u"SELECT COUNT(*) AS cnt FROM \"products\""_s + whereText(sql.where), sql.args};
    }
    ProductQuery filters = query;
    filters.search.reset();
    const ProductQuerySql rest = ProductRepository::findPageSql(filters, now);
    const QString filter = rest.where.isEmpty() ? QString() : rest.where + u" AND "_s;
    const QString pattern = BaseRepository::escapeLike(search) + u'%';
    QStringList rows;
    QStringList ones;
    for (const QString& arm : {kNameMatch, kBarcodeArm, kVariantArm}) {
        rows << u"SELECT * FROM \"products\" WHERE "_s + filter + arm;
        ones << u"SELECT 1 FROM \"products\" WHERE "_s + filter + arm;
    }
    ProductPageStatements out;
    out.pageSql = u"SELECT * FROM ("_s + rows.join(u" UNION ALL "_s) + u") ORDER BY "_s + rest.orderBy
        + u" LIMIT ? OFFSET ?"_s;
    out.countSql = u"SELECT COUNT(*) AS cnt FROM ("_s + ones.join(u" UNION ALL "_s) + u')';
    out.args << rest.args << pattern << rest.args << search << pattern << rest.args << search << pattern
             << search;
    return out;
}

} // namespace zavod
