#pragma once

#include "sales/cart_line.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// What the till needs of a product to make a cart line of it. The caller fills it from the
// catalogue record; `expired` is the catalogue's own expiry verdict for today.
struct CartProduct {
    QString id;
    QString name;
    std::optional<QString> barcode;
    qint64 salePrice = 0;
    qint64 costPrice = 0;
    QString unit = QStringLiteral("pcs");
    bool hasVariants = false;
    std::optional<QDate> expiryDate;
    bool expired = false;
};

// What the till needs of a chosen variant.
struct CartVariant {
    QString id;
    QString productId;
    QString name;
    std::optional<QString> barcode;
    qint64 salePrice = 0;
    qint64 costPrice = 0;
    bool isActive = true;
};

namespace cart {

// A new line of `qty` of the product, priced from the variant when one is given (its barcode
// falling back to the product's), with a copy of the add-ons, no discount and no notes. Throws
// ValidationException, in this order, for a quantity not above 0, a product with variants and
// none chosen, a variant of another product and an inactive variant. Stock is not looked at.
CartLine buildLine(const CartProduct& product, double qty = 1.0,
    const std::optional<CartVariant>& variant = std::nullopt, const QList<LineAddon>& addons = {});

// The warning shown when the first line of an expired product reaches the cart.
QString expiredProductMessage(const CartProduct& product);

} // namespace cart
} // namespace zavod
