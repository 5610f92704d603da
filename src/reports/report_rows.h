#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// The rows of the report lists that the sales figures do not cover. Money in minor units,
// quantities as stored. The ids a query selects for its joins and grouping are not kept.

// One supplier with what the shop owes it and what it delivered in a range.
struct SupplierReportRow {
    QString name;
    std::optional<QString> phone;
    qint64 balance = 0;
    qint64 purchaseTotal = 0; // received purchases in the range
    qint64 purchaseCount = 0;

    bool operator==(const SupplierReportRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int name, phone, balance, purchaseTotal, purchaseCount;
    };
    static SupplierReportRow fromRow(const Row& row, const Columns& c);
};

// One customer with the account's debt and what the customer bought in a range (sale totals
// before any return).
struct CustomerReportRow {
    QString name;
    std::optional<QString> phone;
    qint64 creditBalance = 0;
    qint64 creditLimit = 0;
    qint64 purchaseTotal = 0;
    qint64 purchaseCount = 0;

    bool operator==(const CustomerReportRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int name, phone, creditBalance, creditLimit, purchaseTotal, purchaseCount;
    };
    static CustomerReportRow fromRow(const Row& row, const Columns& c);
};

struct ExpenseTrendPoint {
    QString key; // a key of the sales series for the same range and bucket
    qint64 total = 0;

    bool operator==(const ExpenseTrendPoint&) const = default;
};

struct ExpenseByCategoryRow {
    std::optional<QString> categoryName; // nothing when the category row is missing
    qint64 total = 0;
    qint64 count = 0;

    bool operator==(const ExpenseByCategoryRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int categoryName, total, count;
    };
    static ExpenseByCategoryRow fromRow(const Row& row, const Columns& c);
};

// One active stock item: a product without variants, or one variant.
struct StockValuationRow {
    QString productName;
    std::optional<QString> categoryName;
    double stockQty = 0;
    QString unit;
    qint64 costPrice = 0;
    qint64 salePrice = 0;
    std::optional<QString> variantName;

    bool operator==(const StockValuationRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int productName, categoryName, stockQty, unit, costPrice, salePrice, variantName;
    };
    static StockValuationRow fromRow(const Row& row, const Columns& c);
};

// A stock item in stock that has not sold since a cut-off.
struct DeadStockRow {
    QString productName;
    double stockQty = 0;
    QString unit;
    qint64 costValue = 0; // the stock at cost, rounded to whole minor units
    std::optional<QDateTime> lastSold; // UTC; nothing when it never sold
    std::optional<QString> variantName;

    bool operator==(const DeadStockRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int productName, stockQty, unit, costValue, lastSold, variantName;
    };
    // std::invalid_argument when the last sale is not a stored time.
    static DeadStockRow fromRow(const Row& row, const Columns& c);
};

// The movements of one type in a range: "in", "out", "transfer", "adjustment", "damage", "sale",
// "purchase" or "return".
struct MovementTypeRow {
    QString type;
    qint64 count = 0;
    double qtyIn = 0; // the positive quantities
    double qtyOut = 0; // the negative ones, as a positive sum

    bool operator==(const MovementTypeRow&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int type, count, qtyIn, qtyOut;
    };
    static MovementTypeRow fromRow(const Row& row, const Columns& c);
};

// The active stock items as a whole; negative stock lowers every figure.
struct ReportStockSummary {
    qint64 productCount = 0; // plain products plus products with an active variant
    double units = 0;
    qint64 costValue = 0;
    qint64 retailValue = 0;

    bool operator==(const ReportStockSummary&) const = default;
};

// One period of the profit trend, after the returns made in it (which may make it negative).
struct ProfitTrendPoint {
    QString key;
    qint64 revenue = 0;
    qint64 costOfGoods = 0;
    qint64 expenses = 0;

    bool operator==(const ProfitTrendPoint&) const = default;
};

// One cashier's counted sales in a range. Count and revenue are the sales as made; the profit
// is lowered by the returns of those sales made in the range.
struct CashierSalesRow {
    std::optional<QString> name; // nothing when the user row is missing
    qint64 count = 0;
    qint64 revenue = 0;
    qint64 profit = 0;

    bool operator==(const CashierSalesRow&) const = default;
};

// The revenue of one product category (the products' present one) less its refunds.
struct CategorySalesRow {
    std::optional<QString> categoryName; // nothing for the uncategorised products
    qint64 revenue = 0;

    bool operator==(const CategorySalesRow&) const = default;
};

} // namespace zavod
