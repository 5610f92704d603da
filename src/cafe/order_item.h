#pragma once

#include "data/row.h"
#include "printing/line_addon.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zavod {

// One line of a café order (a row of order_items). Amounts are minor units; the add-on prices are
// per unit of the line.
struct OrderItem {
    QString id;
    QString orderId;
    QString productId;
    std::optional<QString> variantId;
    QString productName;
    std::optional<QString> variantName;
    std::optional<QString> barcode;
    QString unit = QStringLiteral("pcs");
    double qty = 0.0;
    qint64 unitPrice = 0; // one unit without add-ons
    qint64 costPrice = 0;
    QList<LineAddon> addons;
    qint64 discountAmount = 0; // for the whole line
    std::optional<QString> notes;
    QString addedByType = QStringLiteral("user");
    std::optional<QString> addedById;
    std::optional<QString> addedByName;
    int position = 0;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const OrderItem&) const = default;

    // round((unit price + add-on prices) × qty), halves away from zero.
    qint64 grossAmount() const;
    // The gross amount less the line's discount.
    qint64 lineTotal() const;
    // The product name, then " — " and the variant name when there is one.
    QString displayName() const;
    // A copy stamped `newUpdatedAt` with the values given: a quantity, notes (none with
    // `clearNotes`, kept when neither is given), a line discount, a unit price.
    OrderItem copyWith(std::optional<double> newQty, const QDateTime& newUpdatedAt,
        std::optional<QString> newNotes = std::nullopt, bool clearNotes = false,
        std::optional<qint64> newDiscount = std::nullopt,
        std::optional<qint64> newUnitPrice = std::nullopt) const;

    // The indexes of the columns read back; the derived addons_amount and line_total are not.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, orderId, productId, variantId, productName, variantName, barcode, unit, qty, unitPrice,
            costPrice, addonsJson, discountAmount, notes, addedByType, addedById, addedByName, position,
            createdAt, updatedAt;
    };

    // Every stored column under its name, the derived addons_amount and line_total included.
    QVariantMap toRow() const;
    // The same columns as two lists of one order, as a write binds them without a map per row.
    static const QStringList& rowColumns();
    QVariantList rowValues() const;
    // Throws std::invalid_argument for a required NULL or an unreadable time.
    static OrderItem fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
