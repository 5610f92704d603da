#pragma once

#include "printing/line_addon.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace zavod {

// One line of the till's cart, also the input of café order writes and of held carts. A value:
// a change replaces the line in the cart. Amounts are minor units, the quantity is real.
struct CartLine {
    QString productId;
    QString name; // the product's name when the line was made
    std::optional<QString> barcode;
    qint64 unitPrice = 0; // without add-ons
    qint64 costPrice = 0;
    double qty = 1.0;
    qint64 discountAmount = 0; // the line's own discount, for the whole line
    QString unit = QStringLiteral("pcs");
    std::optional<QString> variantId;
    std::optional<QString> variantName;
    QList<LineAddon> addons; // per unit, in the order the options dialog returned them
    std::optional<QString> notes;
    std::optional<QString> orderItemId; // set only while a café order is loaded

    bool operator==(const CartLine&) const = default;

    qint64 unitPriceWithAddons() const;
    // The name, then " — " and the variant name when there is one.
    QString displayName() const;
    // round(unit price with add-ons × qty), halves away from zero.
    qint64 grossAmount() const;
    // Gross minus the line's discount: the amount shown on the line; negative while a line whose
    // quantity was lowered still carries a larger discount.
    qint64 lineTotal() const;
    // Gross minus the discount, never below 0: the weight of the line in the sale discount split.
    qint64 netAmount() const;

    // A copy with the new quantity and, when given, the new unit price, discount and notes; with
    // `clearNotes` the notes become none whatever notes were given.
    CartLine copyWith(double newQty, std::optional<qint64> newUnitPrice = std::nullopt,
        std::optional<qint64> newDiscount = std::nullopt, std::optional<QString> newNotes = std::nullopt,
        bool clearNotes = false) const;

    // One held-cart object, keys in their stored order; "notes" and "order_item_id" only when set.
    nlohmann::ordered_json toJson() const;
    // Reads a held-cart object. Amounts with a fraction are rounded half away from zero. Throws
    // std::invalid_argument for an object that is not a line (a missing or mistyped required key).
    static CartLine fromJson(const nlohmann::ordered_json& object);
};

// Lines that are equal under this key merge when added: product id, "|", variant id, "|", the
// add-ons key and, for a line with a note, "|" and the note trimmed and lower-cased.
QString cartLineMergeKey(const CartLine& line);

} // namespace zavod
