#pragma once

#include "data/row.h"
#include "printing/line_addon.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One sold line of a sale (a row of sale_items), with the names and prices as they were at sale
// time. Amounts are minor units: lineTotal = round(unitPrice × qty) − discountAmount.
struct SaleItem {
    QString id;
    QString saleId; // set by the repository at insert
    QString productId;
    QString productName;
    std::optional<QString> barcode;
    double qty = 0.0;
    qint64 unitPrice = 0; // one unit with the per-unit sum of its add-ons
    qint64 costPrice = 0;
    qint64 discountAmount = 0; // the line's own discount plus its share of the sale discount
    double taxRate = 0.0;
    qint64 taxAmount = 0;
    qint64 lineTotal = 0;
    double returnedQty = 0.0;
    QDateTime createdAt; // UTC
    std::optional<QString> variantId;
    std::optional<QString> variantName;
    QList<LineAddon> addons; // stored in addons_json
    qint64 addonsAmount = 0; // per-unit sum of the add-on prices, already within unitPrice

    bool operator==(const SaleItem&) const = default;

    // round(unitPrice × qty), halves away from zero.
    qint64 grossAmount() const;

    // The indexes of the eighteen columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, saleId, productId, productName, barcode, qty, unitPrice, costPrice, discountAmount, taxRate,
            taxAmount, lineTotal, returnedQty, createdAt, variantId, variantName, addonsJson, addonsAmount;
    };

    // Every column under its name; addons_json through `lineAddonsToJson` (NULL without add-ons).
    QVariantMap toRow() const;
    // Amounts take the integer part of any stored number, quantities and the rate any number.
    // Throws std::invalid_argument for a required NULL or an unreadable time.
    static SaleItem fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
