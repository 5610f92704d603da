#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// One data row of an imported sheet as read, with the problems found in it (translated texts,
// in the order found). Texts are trimmed; an empty cell is none.
struct ProductImportRow {
    int rowNumber = 0; // 1-based position in the sheet
    std::optional<QString> name;
    std::optional<QString> variantName;
    std::optional<QString> barcode;
    std::optional<QString> categoryName;
    std::optional<QString> unit;
    std::optional<QString> description;
    std::optional<double> costPrice; // currency units
    std::optional<double> salePrice; // currency units
    std::optional<double> stockQty;
    std::optional<double> lowStockThreshold;
    std::optional<QDate> expiryDate;
    bool hasExpiryColumn = false; // the sheet has one, so an empty cell clears the date
    QStringList errors;

    bool isValid() const { return errors.isEmpty(); }
    bool operator==(const ProductImportRow&) const = default;
};

// What an import did with its valid rows.
struct ProductImportResult {
    int created = 0;
    int updated = 0;
    int skipped = 0;
    int variantsSkipped = 0; // among the skipped: rows naming a variant that no active one matched

    bool operator==(const ProductImportResult&) const = default;
};

} // namespace zavod
