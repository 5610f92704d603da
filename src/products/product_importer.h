#pragma once

#include "products/product_import.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

class CategoryRepository;
class Connection;
struct Actor;

// The steps of a spreadsheet import: the categories a sheet names are made first, each by
// itself; then every valid row is applied inside one transaction. A sheet updates the products
// and variants its barcodes match and creates products for the other rows, but never creates,
// renames or removes variants, deactivates anything or deletes a row.
class ProductImporter {
public:
    // Active category ids by trimmed, lower-cased name, after creating those the rows name and no
    // active category holds (spelled as first seen). A name an inactive category holds is left
    // out. Any other failure of a creation reaches the caller; those made before it stay.
    static QCoro::Task<QHash<QString, QString>> prepareCategories(
        CategoryRepository categories, QList<ProductImportRow> rows);

    // Database thread, inside the caller's transaction. Each row runs in a savepoint of its own:
    // a row that fails leaves nothing of itself and counts as skipped. Stock differences go
    // through the stock change with reference type "import".
    static ProductImportResult applyRows(Connection& tx, const QList<ProductImportRow>& rows,
        const QHash<QString, QString>& categoryIds, int currencyDecimals, const Actor& actor, QString now);

    // Currency units as minor units: nudged away from zero past binary noise, then rounded half
    // away from zero. Throws std::range_error for a value that does not fit.
    static qint64 minorUnits(double value, int currencyDecimals);
};

} // namespace zavod
