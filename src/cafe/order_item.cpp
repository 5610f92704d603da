/*
 * Computes the amounts of an order line and converts lines to and from order_items rows. Writes
 * pair rowColumns with rowValues by position, while reads find their columns by name through
 * Columns and then fill an item in fromRow. The add-on sum and line total are stored so that SQL
 * can add them up, but in memory they are always calculated from the other fields.
 */
#include "cafe/order_item.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"order_items"_s;

} // namespace

qint64 OrderItem::grossAmount() const
{
    // Rounded once, after multiplying: a price of 901 with add-ons of 100 and a quantity of 1.5
    // gives 1501.5, stored as 1502.
    return roundMinorUnits(static_cast<double>(unitPrice + sumAddonPrices(addons)) * qty);
}

qint64 OrderItem::lineTotal() const
{
    // Not clamped at zero here; OrderRepository checks that a discount lies between 0 and the
    // gross amount before it stores a line.
    return grossAmount() - discountAmount;
}

QString OrderItem::displayName() const
{
    if (variantName && !variantName->isEmpty()) {
        return productName + u" \u2014 "_s + *variantName;
    }
    return productName;
}

OrderItem OrderItem::copyWith(std::optional<double> newQty, const QDateTime& newUpdatedAt,
    std::optional<QString> newNotes, bool clearNotes, std::optional<qint64> newDiscount,
    std::optional<qint64> newUnitPrice) const
{
    OrderItem copy = *this;
    copy.updatedAt = newUpdatedAt;
    if (newQty) {
        copy.qty = *newQty;
    }
    // An empty `newNotes` already means "keep", so removing notes needs its own flag, which wins
    // when both are given.
    if (clearNotes) {
        copy.notes = std::nullopt;
    } else if (newNotes) {
        copy.notes = std::move(newNotes);
    }
    if (newDiscount) {
        copy.discountAmount = *newDiscount;
    }
    if (newUnitPrice) {
        copy.unitPrice = *newUnitPrice;
    }
    return copy;
}

// Names are looked up once per result, so reading many rows costs only index access.
OrderItem::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , orderId(shape.column(u"order_id"))
    , productId(shape.column(u"product_id"))
    , variantId(shape.column(u"variant_id"))
    , productName(shape.column(u"product_name"))
    , variantName(shape.column(u"variant_name"))
    , barcode(shape.column(u"barcode"))
    , unit(shape.column(u"unit"))
    , qty(shape.column(u"qty"))
    , unitPrice(shape.column(u"unit_price"))
    , costPrice(shape.column(u"cost_price"))
    , addonsJson(shape.column(u"addons_json"))
    , discountAmount(shape.column(u"discount_amount"))
    , notes(shape.column(u"notes"))
    , addedByType(shape.column(u"added_by_type"))
    , addedById(shape.column(u"added_by_id"))
    , addedByName(shape.column(u"added_by_name"))
    , position(shape.column(u"position"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

const QStringList& OrderItem::rowColumns()
{
    // The order must match rowValues item by item: both hold 22 entries, and a swap would store
    // values under the wrong column without a compile error.
    static const QStringList columns{u"id"_s, u"order_id"_s, u"product_id"_s, u"variant_id"_s,
        u"product_name"_s, u"variant_name"_s, u"barcode"_s, u"unit"_s, u"qty"_s, u"unit_price"_s,
        u"cost_price"_s, u"addons_json"_s, u"addons_amount"_s, u"discount_amount"_s, u"line_total"_s,
        u"notes"_s, u"added_by_type"_s, u"added_by_id"_s, u"added_by_name"_s, u"position"_s, u"created_at"_s,
        u"updated_at"_s};
    return columns;
}

QVariantList OrderItem::rowValues() const
{
    return {
        id,
        orderId,
        productId,
        optionalValue(variantId),
        productName,
        optionalValue(variantName),
        optionalValue(barcode),
        unit,
        qty,
        unitPrice,
        costPrice,
        optionalValue(lineAddonsToJson(addons)),
        sumAddonPrices(addons),
        discountAmount,
        lineTotal(),
        optionalValue(notes),
        addedByType,
        optionalValue(addedById),
        optionalValue(addedByName),
        position,
        dateParam(createdAt),
        dateParam(updatedAt),
    };
}

QVariantMap OrderItem::toRow() const
{
    const QStringList& columns = rowColumns();
    const QVariantList values = rowValues();
    QVariantMap row;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        row.insert(columns.at(i), values.at(i));
    }
    return row;
}

OrderItem OrderItem::fromRow(const Row& row, const Columns& c)
{
    OrderItem item;
    item.id = requiredText(row, c.id, kTable);
    item.orderId = requiredText(row, c.orderId, kTable);
    item.productId = requiredText(row, c.productId, kTable);
    item.variantId = row.optionalText(c.variantId);
    item.productName = requiredText(row, c.productName, kTable);
    item.variantName = row.optionalText(c.variantName);
    item.barcode = row.optionalText(c.barcode);
    // A NULL unit keeps the default "pcs", as a NULL added_by_type further down keeps "user".
    if (!row.isNull(c.unit)) {
        item.unit = row.text(c.unit);
    }
    // Called only for its exception on NULL, so that a missing quantity is reported like a missing
    // text; the number itself is read below. The unit price is handled the same way.
    if (row.isNull(c.qty)) {
        requiredText(row, c.qty, kTable);
    }
    item.qty = row.real(c.qty);
    if (row.isNull(c.unitPrice)) {
        requiredText(row, c.unitPrice, kTable);
    }
    item.unitPrice = row.int64(c.unitPrice);
    item.costPrice = row.int64(c.costPrice);
    item.addons = parseLineAddons(row.optionalText(c.addonsJson));
    item.discountAmount = row.int64(c.discountAmount);
    item.notes = row.optionalText(c.notes);
    if (!row.isNull(c.addedByType)) {
        item.addedByType = row.text(c.addedByType);
    }
    item.addedById = row.optionalText(c.addedById);
    item.addedByName = row.optionalText(c.addedByName);
    item.position = static_cast<int>(row.int64(c.position));
    item.createdAt = requiredTime(row, c.createdAt, kTable);
    item.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return item;
}

} // namespace zavod
