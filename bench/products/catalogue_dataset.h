#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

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

// How a kept catalogue's file starts: with the schema alone, or as the program's first run leaves a
// database (the schema, the first-run rows and the schema version), which the database service
// opens as its own.
enum class CatalogueStart { schema, firstRun };

// The catalogue in a file generated once and kept for later programs and runs (see
// dataset_cache.h), after which `finish` (when given) adds what one program needs on the same
// connection. `variant` names those additions with their version ("trimmed-1") and changes
// whenever `finish` writes other rows, so that a file of the old rows is never taken for it.
struct CachedCatalogue {
    QString path; // copy it before use: see copyDataset and useAsServiceDatabase
    Catalogue catalogue;
};
CachedCatalogue cachedCatalogue(CatalogueStart start, const QString& variant,
    const std::function<void(Connection&, const Catalogue&)>& finish = {});

} // namespace zavod::bench
