#pragma once

#include "data/row.h"

#include <QString>
#include <QStringList>

namespace zavod {

// One option of a product (Size, Flavour) with its values in display order. Read from
// product_options; handed to the variant repository as part of a save, where a new option has
// an empty id and productId and position are set by the save.
struct ProductOption {
    QString id;
    QString productId;
    QString name;
    QStringList values;
    int position = 0;

    bool operator==(const ProductOption&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, productId, name, valuesJson, position;
    };
    // values_json through `decodeStringList`; a NULL position reads 0.
    static ProductOption fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
