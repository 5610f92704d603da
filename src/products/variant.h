#pragma once

#include "data/row.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// One variant of a product: its own values (one per option, in option order), price, cost,
// barcode and stock. A variant dropped from its product stays as an inactive row, keeping its
// stock and barcode. The order of a list is the order of its query (position, then name).
struct ProductVariant {
    QString id;
    QString productId;
    QString name; // `joinOptionValues` of the values: "Large / Vanilla"
    QStringList optionValues;
    std::optional<QString> barcode; // never empty
    qint64 salePrice = 0;
    qint64 costPrice = 0;
    double stockQty = 0;
    bool isActive = true;

    bool operator==(const ProductVariant&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, productId, name, optionValuesJson, barcode, salePrice, costPrice, stockQty, isActive;
    };
    // A NULL cost or stock reads 0, a NULL active flag reads active; an empty barcode reads none.
    static ProductVariant fromRow(const Row& row, const Columns& columns);
};

// The display name of a combination: each value trimmed, joined by " / ". Empty values stay, so
// two empty values give " / ".
QString joinOptionValues(const QStringList& values);

} // namespace zavod
