#pragma once

#include "products/product_option.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// One variant as an editor hands it to `VariantRepository::saveVariations`. Without an id, or with
// an id that is not one of the product's variants, the save makes a new variant.
struct VariantDraft {
    std::optional<QString> id;
    QStringList optionValues; // one per option, in option order
    std::optional<QString> barcode;
    qint64 salePrice = 0;
    qint64 costPrice = 0;
    bool isActive = true;
    double initialStock = 0; // booked only when the draft makes a new variant

    bool operator==(const VariantDraft&) const = default;

    // `joinOptionValues` of the values.
    QString name() const;
};

// What the variations editor gives back: the options and the variants of one product.
struct VariationsDraft {
    QList<ProductOption> options; // a new option has an empty id; productId and position are ignored
    QList<VariantDraft> variants;

    bool operator==(const VariationsDraft&) const = default;
};

} // namespace zavod
