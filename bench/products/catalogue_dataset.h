#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QStringList>

namespace zavod::bench {

// The generated catalogue of the product benchmarks: 40 categories and 100,000 products, the same
// for every run (fixed seed).
inline constexpr int kCatalogueProducts = 100'000;
inline constexpr int kCatalogueCategories = 40;
// The moment the catalogue is generated for: expiry days and creation times lie around it.
const QDateTime& catalogueNow();

// What the benchmarks look up in the generated catalogue.
struct Catalogue {
    QStringList categoryIds;
    QStringList productBarcodes;
    QStringList variantBarcodes;
};

// Brand + goods + size names, EAN-13 barcodes on nine in ten, expiry dates on a third, every
// fifth product with two to four variants of their own barcodes. Writes into the open database
// `c` (its schema already made) in one transaction.
Catalogue generateCatalogue(Connection& c);

} // namespace zavod::bench
