#pragma once

#include "data/row.h"

#include <QString>

#include <optional>

namespace zavod {

// What the active stock is worth. Every stock item's value is rounded to whole minor units before
// it is summed, so the figures are the sums of the rows' rounded values; negative stock lowers
// them.
struct StockValuation {
    // Products without variants, each once, and products with variants, each once however many
    // variant rows they have.
    qint64 productCount = 0;
    double totalUnits = 0;
    qint64 costValue = 0; // minor units
    qint64 retailValue = 0; // minor units

    bool operator==(const StockValuation&) const = default;

    qint64 potentialProfit() const { return retailValue - costValue; }

    // The indexes of the four figures; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int productCount, totalUnits, costValue, retailValue;
    };
    // The integers are the query's numbers truncated.
    static StockValuation fromRow(const Row& row, const Columns& columns);
};

// The valuation of one category's active stock items; items without a category form one group
// with neither id nor name.
struct CategoryStockValue {
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    StockValuation value;

    bool operator==(const CategoryStockValue&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int categoryId, categoryName;
        StockValuation::Columns value;
    };
    static CategoryStockValue fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
