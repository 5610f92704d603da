/*
 * Converts a product between its database row and the struct, and answers questions about its
 * expiry. Columns looks up the column indexes by name, and fromRow then reads a row through those
 * indexes, so one lookup can serve all rows of a result with the same shape. toRow writes under
 * the same column names, so a column added or renamed must change in all three places. The expiry
 * answers all rest on daysUntilExpiry, which keeps their idea of a day the same.
 */
#include "products/product.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"products"_s;

} // namespace

std::optional<qint64> Product::daysUntilExpiry(const QDateTime& day) const
{
    if (!expiryDate) {
        return std::nullopt;
    }
    // Counts calendar days and ignores the time of day: seen on 12 May, an expiry date of 10 May
    // gives -2.
    return dateOnly(day).daysTo(*expiryDate);
}

bool Product::isExpiredOn(const QDateTime& day) const
{
    const std::optional<qint64> days = daysUntilExpiry(day);
    // On the expiry day itself the count is 0, so the product is not expired yet. Without a date
    // the answer is false.
    return days && *days < 0;
}

ExpiryStatus Product::expiryStatus(int windowDays, const QDateTime& day) const
{
    const std::optional<qint64> days = daysUntilExpiry(day);
    if (!days) {
        return ExpiryStatus::none;
    }
    if (*days < 0) {
        return ExpiryStatus::expired;
    }
    // The window's last day still counts as soon: with a window of 30, counts 0 to 30 are soon and
    // 31 is ok.
    return *days > windowDays ? ExpiryStatus::ok : ExpiryStatus::soon;
}

Product::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , barcode(shape.column(u"barcode"))
    , name(shape.column(u"name"))
    , description(shape.column(u"description"))
    , categoryId(shape.column(u"category_id"))
    , costPrice(shape.column(u"cost_price"))
    , salePrice(shape.column(u"sale_price"))
    , stockQty(shape.column(u"stock_qty"))
    , lowStockThreshold(shape.column(u"low_stock_threshold"))
    , taxRate(shape.column(u"tax_rate"))
    , unit(shape.column(u"unit"))
    , imagePath(shape.column(u"image_path"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
    , expiryDate(shape.column(u"expiry_date"))
    , hasVariants(shape.column(u"has_variants"))
{
}

QVariantMap Product::toRow() const
{
    // Absent optionals go through optionalValue or become an empty QVariant, so the row carries
    // all its keys whether or not a value is set. The expiry is written as a day through its own
    // text form, not as a time like the two timestamps.
    return {
        {u"id"_s, id},
        {u"barcode"_s, optionalValue(barcode)},
        {u"name"_s, name},
        {u"description"_s, optionalValue(description)},
        {u"category_id"_s, optionalValue(categoryId)},
        {u"cost_price"_s, costPrice},
        {u"sale_price"_s, salePrice},
        {u"stock_qty"_s, stockQty},
        {u"low_stock_threshold"_s, lowStockThreshold},
        {u"tax_rate"_s, taxRate},
        {u"unit"_s, unit},
        {u"image_path"_s, optionalValue(imagePath)},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
        {u"expiry_date"_s, expiryDate ? QVariant(expiryDateText(*expiryDate)) : QVariant()},
        {u"has_variants"_s, hasVariants ? 1 : 0},
    };
}

// The Columns must come from a result with the same column order as the row, since the fields are
// read by position alone. The table name is handed to the required readers along with the index.
Product Product::fromRow(const Row& row, const Columns& c)
{
    Product p;
    p.id = requiredText(row, c.id, kTable);
    p.barcode = row.optionalText(c.barcode);
    p.name = requiredText(row, c.name, kTable);
    p.description = row.optionalText(c.description);
    p.categoryId = row.optionalText(c.categoryId);
    p.costPrice = row.int64(c.costPrice);
    p.salePrice = row.int64(c.salePrice);
    p.stockQty = row.real(c.stockQty);
    p.lowStockThreshold = row.real(c.lowStockThreshold);
    p.taxRate = row.real(c.taxRate);
    p.unit = requiredText(row, c.unit, kTable);
    p.imagePath = row.optionalText(c.imagePath);
    // The two flags differ in their fallback: true for this one, false for has-variants below.
    p.isActive = storedFlag(row, c.isActive, true);
    p.createdAt = requiredTime(row, c.createdAt, kTable);
    p.updatedAt = requiredTime(row, c.updatedAt, kTable);
    // The column type is tested first, so NULL or a number leaves the date unset instead of being
    // parsed.
    if (row.type(c.expiryDate) == ColumnType::text) {
        p.expiryDate = parseExpiryDate(row.text(c.expiryDate));
    }
    p.hasVariants = storedFlag(row, c.hasVariants, false);
    return p;
}

} // namespace zavod
