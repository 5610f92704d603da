#pragma once

#include <QString>

namespace zavod {

// The sort keys the products screen offers.
enum class ProductSort { name, salePrice, stockQty, expiryDate };

// The column a key sorts by: "name", "sale_price", "stock_qty", "expiry_date".
QString productSortColumn(ProductSort sort);

// The sort column of the product list for a requested key: kept when it is one of "name",
// "sale_price", "stock_qty", "created_at" and "expiry_date", otherwise "name". Only these texts
// ever reach the ORDER BY clause.
QString productSortKey(const QString& requested);

// The ORDER BY text of the product list. By expiry date, products without one come last in both
// directions and equal dates follow by name ascending; other keys have no tie-break.
QString productOrderBy(const QString& requestedKey, bool ascending);

} // namespace zavod
