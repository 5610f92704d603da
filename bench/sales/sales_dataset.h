#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zavod {

class Connection;

namespace bench {

struct SalesDatasetSize {
    int products = 100'000;
    int sales = 200'000;
    // Lines per sale, drawn evenly from this range.
    int minLines = 1;
    int maxLines = 4;
    unsigned seed = 20261216;
};

struct SalesDataset {
    QStringList productIds; // in the order they were created
    QString userId; // the till user every sale is made by
    int saleItems = 0;
};

// Fills a database that has the schema and no products with products of ample stock and earlier
// sales of two years, each with one to four lines (or the range given) (with their "sale" stock movements)
// and one or two payments, invoice numbers counted per day as the program gives them. The same seed gives the
// same database.
SalesDataset generateSalesDataset(Connection& c, const SalesDatasetSize& size = {});

// The sales of `size` in a file generated once and kept for later programs and runs (see
// dataset_cache.h): the schema, the generated sales, then what `finish` adds for one program.
// `variant` names that program's additions with their version ("history-1"), and changes
// whenever `finish` writes other rows, so that a file of the old rows is never taken for it.
struct CachedSales {
    QString path; // copy it before use: see copyDataset
    SalesDataset data;
};
CachedSales cachedSalesDataset(const QString& variant, const SalesDatasetSize& size,
    const std::function<void(Connection&, const SalesDataset&)>& finish);

} // namespace bench
} // namespace zavod
