/*
 * Turns a product, and a variant if one was chosen, into a new cart line, and words the warning
 * for an expired product. All checks run before the line is filled, so a refused combination
 * produces no line. Neither function looks at the product's `expired` flag; deciding when to warn
 * is left to the caller.
 */
#include "pos/cart_product.h"

#include "core/errors.h"
#include "core/translations.h"

namespace zavod::cart {

using namespace Qt::StringLiterals;

CartLine buildLine(const CartProduct& product, double qty, const std::optional<CartVariant>& variant,
    const QList<LineAddon>& addons)
{
    // Written so that a NaN quantity is refused too.
    if (!(qty > 0)) {
        throw ValidationException(trKey(u"pos.val.qtyGreaterThanZero"_s));
    }
    if (!variant && product.hasVariants) {
        throw ValidationException(trKey(u"variants.error.chooseVariant"_s, {{u"name"_s, product.name}}));
    }
    // Ownership is checked before activity, so a variant of another product is reported as not
    // found even when it is inactive too.
    if (variant && variant->productId != product.id) {
        throw ValidationException(trKey(u"variants.error.variantNotFound"_s));
    }
    if (variant && !variant->isActive) {
        throw ValidationException(trKey(u"variants.error.variantInactive"_s,
            {{u"name"_s, product.name + u" \u2014 "_s + variant->name}}));
    }

    CartLine line;
    line.productId = product.id;
    line.name = product.name;
    if (variant) {
        // Only the barcode falls back to the product. The variant's prices are taken as they are,
        // even when 0.
        line.barcode = variant->barcode ? variant->barcode : product.barcode;
        line.unitPrice = variant->salePrice;
        line.costPrice = variant->costPrice;
        line.variantId = variant->id;
        line.variantName = variant->name;
    } else {
        line.barcode = product.barcode;
        line.unitPrice = product.salePrice;
        line.costPrice = product.costPrice;
    }
    line.qty = qty;
    line.discountAmount = 0;
    line.unit = product.unit;
    line.addons = addons;
    return line;
}

QString expiredProductMessage(const CartProduct& product)
{
    // Without an expiry date the message is still built, with an empty date in it.
    const QString date = product.expiryDate ? product.expiryDate->toString(u"dd/MM/yyyy"_s) : QString();
    return trKey(u"pos.msg.expiredProduct"_s, {{u"name"_s, product.name}, {u"date"_s, date}});
}

} // namespace zavod::cart
