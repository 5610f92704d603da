/*
 * Applies the rows of a spreadsheet to the product tables in two stages. prepareCategories settles
 * which category id each name stands for, and applyRows takes that map and works through the rows
 * on the caller's transaction. A row is first normalised into RowValues and then matched by
 * barcode, variants before products; what finds no match and names no variant becomes a new
 * product. Stock is not written as a figure but as a difference handed to
 * ProductRepository::changeStock, so that a movement records it.
 */
#include "products/product_importer.h"

#include "core/actor.h"
#include "core/clock.h"
#include "core/errors.h"
#include "data/connection.h"
#include "products/category_repository.h"
#include "products/expiry.h"
#include "products/product_repository.h"
#include "products/product_units.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kImportReason = u"Excel import"_s;
const QString kInitialStockReason = u"Excel import (initial stock)"_s;
const QString kReferenceType = u"import"_s;

// The key of the category map. Lookups elsewhere trim and lower-case on their own, so a change
// here has to be made there too: " Milk " and "milk" must both give "milk".
QString nameKey(const QString& name)
{
    return name.trimmed().toLower();
}

// Where two names fold to the same key, the later one in the list wins, because insert replaces.
QHash<QString, QString> idsByName(const QList<Category>& categories)
{
    QHash<QString, QString> ids;
    for (const Category& category : categories) {
        ids.insert(nameKey(category.name), category.id);
    }
    return ids;
}

QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// A cell of blanks counts as absent, so a barcode of spaces is neither looked up nor stored.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// A row's values as the tables store them.
struct RowValues {
    QString name;
    std::optional<QString> barcode;
    std::optional<QString> variantName;
    std::optional<QString> description;
    QString unit;
    std::optional<QString> categoryId;
    qint64 cost = 0;
    qint64 sale = 0;
    double threshold = 0;
    double stock = 0;
    // Invalid when the row has no date. Whether that clears a stored date is decided in applyRow.
    QVariant expiry;
};

// Throws std::range_error through minorUnits for a price that does not fit. It is called within
// the row's savepoint, so such a price costs that row alone.
RowValues valuesOf(const ProductImportRow& row, const QHash<QString, QString>& categoryIds, int decimals)
{
    RowValues v;
    v.name = row.name.value_or(QString()).trimmed();
    v.barcode = trimmedOrNone(row.barcode);
    v.variantName = trimmedOrNone(row.variantName);
    v.description = trimmedOrNone(row.description);
    v.unit = trimmedOrNone(row.unit).value_or(QString::fromUtf16(kDefaultUnit));
    if (const std::optional<QString> category = trimmedOrNone(row.categoryName)) {
        // The map's keys are trimmed and lower-cased, and the name here is already trimmed. A name
        // missing from the map leaves the category empty and the row is still imported.
        if (const auto found = categoryIds.constFind(category->toLower()); found != categoryIds.constEnd()) {
            v.categoryId = *found;
        }
    }
    v.cost = ProductImporter::minorUnits(row.costPrice.value_or(0), decimals);
    v.sale = ProductImporter::minorUnits(row.salePrice.value_or(0), decimals);
    v.threshold = row.lowStockThreshold.value_or(0);
    v.stock = row.stockQty.value_or(0);
    v.expiry = row.expiryDate ? QVariant(expiryDateText(*row.expiryDate)) : QVariant();
    return v;
}

// Differences within the tolerance count as equal, so a sheet that repeats the current stock
// leaves no movement behind.
bool differs(double difference)
{
    return std::abs(difference) > kStockTolerance;
}

enum class RowOutcome { created, updated, skipped, variantSkipped };

struct VariantMatch {
    QString id;
    QString productId;
    double stock = 0;
    bool usable = false;
};

// Inactive matches are returned too, marked as not usable. The caller can then tell a barcode held
// by an unusable variant from one no variant holds; with the former filtered out, the row would go
// on to the product steps.
std::optional<VariantMatch> findVariant(Connection& tx, const QString& barcode)
{
    Result found
        = tx.select(u"SELECT v.id, v.product_id, v.stock_qty, v.is_active, p.is_active AS product_active, "
                    "p.has_variants FROM product_variants v JOIN products p ON p.id = v.product_id "
                    "WHERE v.barcode = ? LIMIT 1"_s,
            {barcode});
    const int id = found.column(u"id");
    const int product = found.column(u"product_id");
    const int stock = found.column(u"stock_qty");
    const int active = found.column(u"is_active");
    const int productActive = found.column(u"product_active");
    const int hasVariants = found.column(u"has_variants");
    if (!found.next()) {
        return std::nullopt;
    }
    const Row& row = found.row();
    return VariantMatch{row.text(id), row.text(product), row.real(stock),
        row.int64(active) == 1 && row.int64(productActive) == 1 && row.int64(hasVariants) != 0};
}

struct ProductMatch {
    QString id;
    double stock = 0;
    bool hasVariants = false;
};

// An inactive product is not matched, so a row with its barcode goes on to the insert in applyRow.
std::optional<ProductMatch> findProduct(Connection& tx, const QString& barcode)
{
    Result found = tx.select(
        u"SELECT id, stock_qty, has_variants FROM products WHERE barcode = ? AND is_active = 1 LIMIT 1"_s,
        {barcode});
    const int id = found.column(u"id");
    const int stock = found.column(u"stock_qty");
    const int hasVariants = found.column(u"has_variants");
    if (!found.next()) {
        return std::nullopt;
    }
    return ProductMatch{found.row().text(id), found.row().real(stock), found.row().int64(hasVariants) != 0};
}

StockChange importChange(const QString& type, const QString& productId, double qty, const QString& reason)
{
    StockChange change;
    change.type = type;
    change.productId = productId;
    change.qty = qty;
    change.reason = reason;
    // The sheet states the stock that should result, so the check for insufficient stock is
    // switched off.
    change.allowNegative = true;
    change.referenceType = kReferenceType;
    return change;
}

// Tries the cases in a fixed order: variant by barcode, refusal of an unmatched variant row,
// product by barcode, new product. Exceptions are left to applyRows, which undoes the row.
RowOutcome applyRow(Connection& tx, const ProductImportRow& row, const QHash<QString, QString>& categoryIds,
    int decimals, const Actor& actor, const QString& now)
{
    const RowValues v = valuesOf(row, categoryIds, decimals);
    if (v.name.isEmpty()) {
        return RowOutcome::skipped;
    }
    if (v.barcode) {
        if (const std::optional<VariantMatch> variant = findVariant(tx, *v.barcode)) {
            if (!variant->usable) {
                // The variant name changes nothing but the counter the row ends up in.
                return v.variantName ? RowOutcome::variantSkipped : RowOutcome::skipped;
            }
            // A variant takes just the prices and the stock from the sheet; the row's name,
            // category, unit, threshold and expiry are ignored.
            tx.update(u"product_variants"_s,
                {{u"sale_price"_s, v.sale}, {u"cost_price"_s, v.cost}, {u"updated_at"_s, now}}, u"id = ?"_s,
                {variant->id});
            // The sheet holds a target while changeStock takes a difference: with 12 in stock and
            // 9 in the sheet, the change is -3.
            if (const double difference = v.stock - variant->stock; differs(difference)) {
                StockChange change
                    = importChange(u"adjustment"_s, variant->productId, difference, kImportReason);
                change.variantId = variant->id;
                ProductRepository::changeStock(tx, change, actor, now);
            }
            // Needed even when the stock did not move, since the new prices may change the
            // cheapest variant, whose prices the product carries.
            ProductRepository::syncStockFromVariants(tx, variant->productId, now);
            return RowOutcome::updated;
        }
    }
    // Has to come before the product lookup. Otherwise a row meant for a variant would overwrite a
    // product with the same barcode or become a product itself.
    if (v.variantName) {
        return RowOutcome::variantSkipped;
    }
    if (v.barcode) {
        if (const std::optional<ProductMatch> product = findProduct(tx, *v.barcode)) {
            QVariantMap values{{u"name"_s, v.name}, {u"description"_s, orNull(v.description)},
                {u"category_id"_s, orNull(v.categoryId)}, {u"low_stock_threshold"_s, v.threshold},
                {u"tax_rate"_s, 0.0}, {u"unit"_s, v.unit}, {u"updated_at"_s, now}};
            // With variants, the product's prices are copies made by syncStockFromVariants, and
            // the next sync would replace whatever was written here. The stock below is left alone
            // for the same reason.
            if (!product->hasVariants) {
                values.insert(u"cost_price"_s, v.cost);
                values.insert(u"sale_price"_s, v.sale);
            }
            // A sheet without the column keeps the stored date, whereas an empty cell in an
            // existing column clears it.
            if (row.hasExpiryColumn) {
                values.insert(u"expiry_date"_s, v.expiry);
            }
            tx.update(u"products"_s, values, u"id = ?"_s, {product->id});
            if (const double difference = v.stock - product->stock;
                differs(difference) && !product->hasVariants) {
                ProductRepository::changeStock(
                    tx, importChange(u"adjustment"_s, product->id, difference, kImportReason), actor, now);
            }
            return RowOutcome::updated;
        }
    }
    const QString id = newId();
    // The product starts at zero and the movement below raises it: 0 + 25 gives 25. Inserting the
    // sheet's 25 here as well would end at 50.
    tx.insert(u"products"_s,
        {{u"id"_s, id}, {u"barcode"_s, orNull(v.barcode)}, {u"name"_s, v.name},
            {u"description"_s, orNull(v.description)}, {u"category_id"_s, orNull(v.categoryId)},
            {u"cost_price"_s, v.cost}, {u"sale_price"_s, v.sale}, {u"stock_qty"_s, 0.0},
            {u"low_stock_threshold"_s, v.threshold}, {u"tax_rate"_s, 0.0}, {u"unit"_s, v.unit},
            {u"image_path"_s, QVariant()}, {u"is_active"_s, 1}, {u"created_at"_s, now},
            {u"updated_at"_s, now}, {u"expiry_date"_s, v.expiry}});
    // A zero or negative opening figure leaves the new product at 0 with no movement.
    if (v.stock > 0) {
        ProductRepository::changeStock(
            tx, importChange(u"in"_s, id, v.stock, kInitialStockReason), actor, now);
    }
    return RowOutcome::created;
}

} // namespace

// The parameters are taken by value because the coroutine suspends, and references to the caller's
// objects could be gone when it resumes.
QCoro::Task<QHash<QString, QString>> ProductImporter::prepareCategories(
    CategoryRepository categories, QList<ProductImportRow> rows)
{
    QHash<QString, QString> ids = idsByName(co_await categories.listActive());
    QStringList missing;
    QSet<QString> seen;
    for (const ProductImportRow& row : std::as_const(rows)) {
        const std::optional<QString> name = trimmedOrNone(row.categoryName);
        // "Drinks" and "drinks" in one sheet lead to a single creation, under the spelling that
        // came first.
        if (name && !ids.contains(name->toLower()) && !seen.contains(name->toLower())) {
            seen.insert(name->toLower());
            missing << *name;
        }
    }
    for (const QString& name : std::as_const(missing)) {
        // After a conflict the map is reloaded and may by now hold a name that was missing at the
        // start.
        if (ids.contains(name.toLower())) {
            continue;
        }
        Category category;
        category.name = name;
        category.isActive = true;
        // The conflict is carried out of the handler in a flag because co_await is not allowed
        // inside a catch block.
        bool taken = false;
        try {
            const Category stored = co_await categories.create(category);
            ids.insert(nameKey(stored.name), stored.id);
        } catch (const ConflictException&) {
            taken = true;
        }
        if (taken) {
            // An inactive category holds the name: its rows come in without a category.
            ids = idsByName(co_await categories.listActive());
        }
    }
    co_return ids;
}

// Each row ends as created, updated or skipped, so these three counts add up to the number of
// rows. variantsSkipped is a part of skipped, not a fourth group.
ProductImportResult ProductImporter::applyRows(Connection& tx, const QList<ProductImportRow>& rows,
    const QHash<QString, QString>& categoryIds, int currencyDecimals, const Actor& actor, QString now)
{
    ProductImportResult result;
    for (const ProductImportRow& row : rows) {
        tx.execute(u"SAVEPOINT import_row"_s);
        RowOutcome outcome = RowOutcome::skipped;
        try {
            outcome = applyRow(tx, row, categoryIds, currencyDecimals, actor, now);
            tx.execute(u"RELEASE import_row"_s);
        } catch (const std::exception& error) {
            qInfo().noquote() << u"ProductRepository.importRows: row %1 skipped: "_s.arg(row.rowNumber)
                    + QString::fromUtf8(error.what());
            // ROLLBACK TO undoes the row's writes but leaves the savepoint open. The RELEASE after
            // it closes it, so that the next row's savepoint does not nest inside this one.
            tx.execute(u"ROLLBACK TO import_row"_s);
            tx.execute(u"RELEASE import_row"_s);
            outcome = RowOutcome::skipped;
        }
        switch (outcome) {
        case RowOutcome::created:
            ++result.created;
            break;
        case RowOutcome::updated:
            ++result.updated;
            break;
        case RowOutcome::variantSkipped:
            ++result.variantsSkipped;
            ++result.skipped;
            break;
        case RowOutcome::skipped:
            ++result.skipped;
            break;
        }
    }
    return result;
}

// Example: 1.005 with two decimals scales to 100.49999999999999; the nudge lifts it past 100.5 and
// the result is 101, where plain rounding would give 100.
qint64 ProductImporter::minorUnits(double value, int currencyDecimals)
{
    const double scaled = value * std::pow(10.0, currencyDecimals);
    // The bound stays below the qint64 maximum of about 9.22e18, which leaves room for the nudge.
    // NaN and infinity are refused here as well, before llround could meet them.
    if (!std::isfinite(scaled) || std::abs(scaled) >= 9.0e18) {
        throw std::range_error("amount out of range");
    }
    // The fixed 1e-9 governs scaled amounts up to 2500; beyond that the relative part is larger
    // and grows with the spacing of doubles.
    const double nudge = std::max(std::abs(scaled) * 4e-13, 1e-9);
    return std::llround(scaled >= 0 ? scaled + nudge : scaled - nudge);
}

} // namespace zavod
