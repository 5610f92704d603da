#pragma once

#include "core/money.h"
#include "products/product.h"
#include "products/product_import.h"
#include "products/variant.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

struct XlsxCell;

// The layout of the catalogue workbook: one sheet "Products" with an eleven-column header, money
// in currency units. Reading accepts any workbook whose first sheet has a recognisable header
// row anywhere near the top, and turns every bad cell into an error text of its row. Touches no
// database; any thread (the texts come from the translation tables).
class ProductExcelCodec {
public:
    static constexpr auto kSheetName = "Products";

    // One row per product, or one per active variant of a product with variants that has any
    // among `variantsByProduct`. Throws std::runtime_error "Failed to encode Products workbook".
    static QByteArray encode(const QList<Product>& products, const QHash<QString, QString>& categoryNames,
        const QHash<QString, QList<ProductVariant>>& variantsByProduct,
        const MoneySettings& money = currentMoneySettings());

    // The data rows of the first sheet below its header, valid and invalid, in sheet order; empty
    // for bytes that are no readable workbook and for a sheet without a header. Never throws for
    // bad content.
    static QList<ProductImportRow> decode(
        const QByteArray& bytes, const MoneySettings& money = currentMoneySettings());

    // A day from a date cell, a serial day number or one of the written forms; none otherwise and
    // for days outside 1900 to 2200.
    static std::optional<QDate> parseDate(const XlsxCell& cell);
    // What a cell says, as the header and the number rule read it (trimmed).
    static QString cellText(const XlsxCell& cell);
};

} // namespace zavod
