#pragma once

#include "data/row.h"
#include "products/expiry.h"
#include "products/product_units.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// One row of products. Money in minor units, quantities as reals. The stock is set when the
// product is created and afterwards changed only by the stock change operation; the has-variants
// flag only by the variations operations.
struct Product {
    QString id;
    std::optional<QString> barcode; // unique among products and variant barcodes when set
    QString name; // compared without regard to ASCII letter case
    std::optional<QString> description;
    std::optional<QString> categoryId;
    qint64 costPrice = 0;
    qint64 salePrice = 0;
    double stockQty = 0;
    double lowStockThreshold = 0; // low on stock at or below it
    double taxRate = 0; // always written as 0
    QString unit = QString::fromUtf16(kDefaultUnit); // a unit code or free text
    std::optional<QString> imagePath; // a plain file name in the pictures folder
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC
    std::optional<QDate> expiryDate; // the local calendar day
    bool hasVariants = false;

    bool operator==(const Product&) const = default;

    // Whole days from the local day of `day` to the expiry day: 0 expires that day, -1 the day
    // before; none without an expiry date.
    std::optional<qint64> daysUntilExpiry(const QDateTime& day) const;
    bool isExpiredOn(const QDateTime& day) const;
    // none without a date; expired before the day; soon from the day to `windowDays` after it,
    // both included; ok beyond.
    ExpiryStatus expiryStatus(int windowDays, const QDateTime& day) const;

    // The indexes of the seventeen columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, barcode, name, description, categoryId, costPrice, salePrice, stockQty, lowStockThreshold,
            taxRate, unit, imagePath, isActive, createdAt, updatedAt, expiryDate, hasVariants;
    };

    // The seventeen columns under their names: flags as 1 or 0, times as stored UTC text, the
    // expiry day in its stored form (NULL without one).
    QVariantMap toRow() const;
    // Prices are cut to whole minor units; a NULL tax rate reads 0 and a NULL has-variants flag
    // false; an expiry value that is not readable text reads as no expiry date. Throws
    // std::invalid_argument for a NULL id, name or unit or an unreadable time.
    static Product fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
