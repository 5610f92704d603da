/*
 * Puts together the texts that describe a product or variant while one is being picked for a
 * purchase. The functions keep no state: each joins translated words with formatted quantities and
 * amounts through the small helpers at the top, which keep the wording of a part the same in all
 * subtitles.
 */
#include "purchases/purchase_pick_text.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "products/variant.h"
#include "purchases/purchases_controller.h"

#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Between the parts of a subtitle.
const QString kJoin = QStringLiteral(" · ");

// An empty barcode counts as a missing one.
QString barcodeOrNone(const std::optional<QString>& barcode)
{
    return barcode && !barcode->isEmpty() ? *barcode : trKey(u"purchases.noBarcode"_s);
}

QString stockPart(const QString& quantity)
{
    return trKey(u"purchases.stock"_s) + u' ' + ltrIsolate(quantity);
}

QString costPart(qint64 cost)
{
    return trKey(u"purchases.cost"_s) + u' ' + formatMoney(cost);
}

} // namespace

QString purchasePickTitle(const PurchasePickItem& item)
{
    return item.variant ? joinVariantName(item.product.name, item.variant->name) : item.product.name;
}

QString purchasePickSubtitle(const PurchasePickItem& item)
{
    // Tested before `hasVariants`: the product of a chosen variant may have that flag set too, and
    // would then ask for a variant again.
    if (item.variant) {
        return barcodeOrNone(item.variant->barcode) + kJoin + stockPart(plainQtyText(item.variant->stockQty))
            + kJoin + costPart(item.variant->costPrice);
    }
    if (item.product.hasVariants) {
        return trKey(u"variants.title"_s) + kJoin + stockPart(plainQtyText(item.product.stockQty)) + kJoin
            + trKey(u"purchases.chooseVariant"_s);
    }
    return barcodeOrNone(item.product.barcode) + kJoin + stockPart(plainQtyText(item.product.stockQty))
        + kJoin + costPart(item.product.costPrice);
}

QString purchaseVariantSubtitle(const ProductVariant& variant)
{
    return barcodeOrNone(variant.barcode) + kJoin + stockPart(formatGroupedQty(variant.stockQty)) + kJoin
        + costPart(variant.costPrice);
}

} // namespace zavod
