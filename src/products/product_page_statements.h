#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QString>

namespace zavod {

struct ProductQuery;

// The statements one product list page runs: its rows (the page size and the offset are bound
// after `args`) and their count, both with `args`.
struct ProductPageStatements {
    QString pageSql;
    QString countSql;
    SqlArgs args;
};

// The rows `ProductRepository::findPageSql` describes, as `ProductRepository::findPage` reads
// them. Without a search: that WHERE and ORDER BY on the products table. With one: the union of
// three disjoint arms under the same order, each answered from an index (the name prefix, the
// product barcode, the barcode of an active variant), so that no keystroke walks the catalogue.
ProductPageStatements productPageStatements(const ProductQuery& query, const QDateTime& now);

} // namespace zavod
