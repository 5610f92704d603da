#pragma once

#include <QString>
#include <QStringList>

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

} // namespace bench
} // namespace zavod
