#pragma once

#include "products/product.h"
#include "products/variant.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace zavod {

class Connection;

// What the catalogue export writes: the active products in name order and the active variants
// of those with variants.
struct ExportCatalogue {
    QList<Product> products;
    QHash<QString, QList<ProductVariant>> variants;
};

inline constexpr int kExportPageSize = 200;

// Reads the catalogue page by page (pages of `kExportPageSize`, at most 100000 of them) until a
// page is empty or short, or every product has been read. Database thread.
ExportCatalogue readExportCatalogue(Connection& c, const QDateTime& now);

// "products_20240307.xlsx" for that local day.
QString productExportFileName(const QDate& day);

} // namespace zavod
