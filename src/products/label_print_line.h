#pragma once

#include "products/product.h"
#include "products/variant.h"

#include <QString>

#include <optional>

namespace zavod {

// One chosen barcode label and how many of it to print.
struct LabelPrintLine {
    Product product;
    int copies = 1; // the outputs print at least one
    std::optional<ProductVariant> variant; // absent for the product's own label

    // How many labels the outputs make of this line: `copies`, and one for anything below 1.
    int printedCopies() const { return copies < 1 ? 1 : copies; }
};

// The texts every label of one print carries besides its barcode.
struct LabelText {
    QString header; // the store name; empty: no header line
    bool showPrice = true;
    bool showName = true;
};

// What the barcode encodes: the variant's (or product's) barcode without surrounding blanks, or
// the record's id when that leaves nothing, so a product without barcode still gets a code.
QString labelCode(const LabelPrintLine& line);
// The product's name, followed by " — " and the variant's name for a variant.
QString labelTitle(const LabelPrintLine& line);
// The variant's sale price for a variant, else the product's, with the currency symbol.
QString labelPriceText(const LabelPrintLine& line);

} // namespace zavod
