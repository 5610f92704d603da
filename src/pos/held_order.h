#pragma once

#include "data/row.h"
#include "sales/cart_line.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// A cart parked under a label (one held_orders row). Its lines and its sale discount are kept as
// cart_json text; the café order and delivery details are not part of it.
struct HeldOrder {
    QString id;
    QString label; // trimmed, not empty
    std::optional<QString> customerId;
    QString userId; // who held the cart
    QString cartJson;
    QDateTime createdAt; // UTC

    bool operator==(const HeldOrder&) const = default;

    // The indexes of the six columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, label, customerId, userId, cartJson, createdAt;
    };

    // The six columns under their names, created_at as stored UTC text.
    QVariantMap toRow() const;
    // Throws std::invalid_argument for a required NULL or a created_at that is not a stored time.
    static HeldOrder fromRow(const Row& row, const Columns& columns);

    // The stored lines; throws std::invalid_argument when cartJson is not in either form below.
    QList<CartLine> cartLines() const { return cartLinesFromJson(cartJson); }
    // The stored sale discount (minor units, as entered); 0 for a cart held without one, as every
    // cart held in the plain form is. Throws as `cartLines` does, and for a discount that is not
    // a whole number of at least 0.
    qint64 saleDiscount() const { return saleDiscountFromJson(cartJson); }

    // The cart_json text of lines: a compact JSON array of `CartLine::toJson`, in cart order.
    static QString cartLinesToJson(const QList<CartLine>& lines);
    // The same array when the sale has no discount; otherwise an object holding the array under
    // "lines" and the discount under "sale_discount".
    static QString cartToJson(const QList<CartLine>& lines, qint64 saleDiscount);
    // Throws std::invalid_argument for text that is neither a JSON array of line objects nor an
    // object holding one under "lines".
    static QList<CartLine> cartLinesFromJson(const QString& cartJson);
    static qint64 saleDiscountFromJson(const QString& cartJson);
};

} // namespace zavod
