/*
 * Picks the texts of one label. Each function reads the variant's own field when the line has a
 * variant and the product's otherwise, so sheet and printer output agree on code, title and price.
 */
#include "products/label_print_line.h"

#include "core/formatting.h"
#include "core/money.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString trimmedOr(const std::optional<QString>& barcode, const QString& id)
{
    // A barcode of "  " trims to nothing, so the id is returned, itself untrimmed.
    const QString code = barcode.value_or(QString()).trimmed();
    return code.isEmpty() ? id : code;
}

} // namespace

QString labelCode(const LabelPrintLine& line)
{
    if (line.variant) {
        return trimmedOr(line.variant->barcode, line.variant->id);
    }
    return trimmedOr(line.product.barcode, line.product.id);
}

QString labelTitle(const LabelPrintLine& line)
{
    return joinVariantName(
        line.product.name, line.variant ? std::optional<QString>(line.variant->name) : std::nullopt);
}

QString labelPriceText(const LabelPrintLine& line)
{
    return formatMoney(line.variant ? line.variant->salePrice : line.product.salePrice);
}

} // namespace zavod
