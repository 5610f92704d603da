/*
 * Moves stock counts and their lines between database rows and structs. For reading, the column
 * names are resolved to indexes once, from the shape of a result, and those indexes then serve
 * every row of it; they fit only rows of that same shape. For writing, a map keyed by the same
 * column names is built, with empty optionals turned into null values. A new column therefore
 * needs the struct field, its index, the read and the write changed together.
 */
#include "inventory/inventory_audit.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kAudits = u"inventory_audits"_s;
const QString kItems = u"inventory_audit_items"_s;

// Keeps "not counted" apart from "counted as zero": a stored NULL gives an empty optional, a
// stored 0 gives 0.0.
std::optional<double> optionalReal(const Row& row, int column)
{
    return row.isNull(column) ? std::nullopt : std::optional<double>(row.real(column));
}

// The reverse of optionalReal: an empty optional becomes an invalid QVariant, which stands for
// NULL in the row map.
QVariant optionalNumber(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

InventoryAudit::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , status(shape.column(u"status"))
    , userId(shape.column(u"user_id"))
    , notes(shape.column(u"notes"))
    , applied(shape.column(u"applied"))
    , startedAt(shape.column(u"started_at"))
    , completedAt(shape.column(u"completed_at"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

QVariantMap InventoryAudit::toRow() const
{
    // The completion time is tested before it is dereferenced, because the optional is empty while
    // a count is in progress.
    return {
        {u"id"_s, id},
        {u"status"_s, status},
        {u"user_id"_s, userId},
        {u"notes"_s, optionalValue(notes)},
        {u"applied"_s, applied ? 1 : 0},
        {u"started_at"_s, dateParam(startedAt)},
        {u"completed_at"_s, completedAt ? QVariant(dateParam(*completedAt)) : QVariant()},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

InventoryAudit InventoryAudit::fromRow(const Row& row, const Columns& c)
{
    InventoryAudit audit;
    audit.id = requiredText(row, c.id, kAudits);
    audit.status = requiredText(row, c.status, kAudits);
    audit.userId = row.text(c.userId);
    audit.notes = row.optionalText(c.notes);
    audit.applied = storedFlag(row, c.applied, false);
    audit.startedAt = requiredTime(row, c.startedAt, kAudits);
    audit.completedAt = optionalTime(row, c.completedAt, kAudits);
    audit.createdAt = requiredTime(row, c.createdAt, kAudits);
    audit.updatedAt = requiredTime(row, c.updatedAt, kAudits);
    return audit;
}

QString InventoryAuditItem::displayName() const
{
    // Built from the names stored on the line, not from the current product, so the line keeps
    // reading as it did when the count started.
    return joinVariantName(productName, variantName);
}

InventoryAuditItem::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , auditId(shape.column(u"audit_id"))
    , productId(shape.column(u"product_id"))
    , productName(shape.column(u"product_name"))
    , barcode(shape.column(u"barcode"))
    , expectedQty(shape.column(u"expected_qty"))
    , countedQty(shape.column(u"counted_qty"))
    , difference(shape.column(u"difference"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
    , variantId(shape.column(u"variant_id"))
    , variantName(shape.column(u"variant_name"))
{
}

QVariantMap InventoryAuditItem::toRow() const
{
    return {
        {u"id"_s, id},
        {u"audit_id"_s, auditId},
        {u"product_id"_s, productId},
        {u"product_name"_s, productName},
        {u"barcode"_s, optionalValue(barcode)},
        {u"expected_qty"_s, expectedQty},
        {u"counted_qty"_s, optionalNumber(countedQty)},
        {u"difference"_s, optionalNumber(difference)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
        {u"variant_id"_s, optionalValue(variantId)},
        {u"variant_name"_s, optionalValue(variantName)},
    };
}

InventoryAuditItem InventoryAuditItem::fromRow(const Row& row, const Columns& c)
{
    InventoryAuditItem item;
    item.id = requiredText(row, c.id, kItems);
    item.auditId = requiredText(row, c.auditId, kItems);
    item.productId = requiredText(row, c.productId, kItems);
    item.productName = row.text(c.productName);
    item.barcode = row.optionalText(c.barcode);
    // Read without a NULL check, since the snapshot already stores 0.0 for an item with no stock
    // quantity.
    item.expectedQty = row.real(c.expectedQty);
    // This and the difference are filled by the same update, so a line has both or neither.
    item.countedQty = optionalReal(row, c.countedQty);
    item.difference = optionalReal(row, c.difference);
    item.createdAt = requiredTime(row, c.createdAt, kItems);
    item.updatedAt = requiredTime(row, c.updatedAt, kItems);
    item.variantId = row.optionalText(c.variantId);
    item.variantName = row.optionalText(c.variantName);
    return item;
}

} // namespace zavod
