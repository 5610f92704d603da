/*
 * Reads and writes products, their stock and their list pages. The static functions hold the rules
 * and work on a connection handed to them, while the awaitable ones copy their arguments, run a
 * static one on the database and, for writes, supply the notice that goes with the change.
 * Adjustments go through changeStock, which checks the change, stores the new figure and records a
 * movement. For a variant it then calls syncStockFromVariants, which keeps the product's own stock
 * and prices in line with its active variants. Imports hand over to ProductImporter, which comes
 * back to these same static stock functions.
 */
#include "products/product_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/translations.h"
#include "core/validators.h"
#include "products/category_repository.h"
#include "products/product_importer.h"
#include "products/product_page_statements.h"
#include "products/product_sort.h"
#include "products/stock_movement_repository.h"
#include "users/current_actor.h"

#include <QSet>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"products"_s;

// A product's own stock is the sum over its variants and would hide a shortage, so the variants
// are compared one by one with the product's threshold. With a threshold of 5 and variants at 20
// and 3, the sum of 23 looks fine, yet the product is listed because of the 3. The subquery refers
// to products by name, so the outer statement must not give that table an alias.
const QString kLowStock = u"((has_variants = 0 AND stock_qty <= low_stock_threshold) OR "
                          "(has_variants = 1 AND EXISTS (SELECT 1 FROM product_variants v "
                          "WHERE v.product_id = products.id AND v.is_active = 1 "
                          "AND v.stock_qty <= products.low_stock_threshold)))"_s;

// Takes three arguments in this order: the name pattern, then the barcode twice. Page reads do not
// reach it, because productPageStatements removes the search before asking findPageSql and uses
// its own arms instead.
const QString kSearch = u"(name LIKE ? ESCAPE '\\' OR barcode = ? OR id IN "
                        "(SELECT product_id FROM product_variants WHERE barcode = ? AND is_active = 1))"_s;

// The filters' "+is_active": with the plus SQLite uses no index for the term, so the expiry index
// leads instead of the one that starts with is_active.
const QString kActiveBesideExpiry = u"+is_active = 1"_s;

// Text and arguments are added together because the placeholders are bound by position: the
// arguments must follow the order of the conditions.
void appendCondition(QStringList& conditions, SqlArgs& args, const SqlCondition& condition)
{
    conditions << condition.sql;
    for (const QString& arg : condition.args) {
        args << arg;
    }
}

// The filter must be one for which expiryWhereClause yields a condition, as the result is
// dereferenced without a test. The callers here pass expired and expiringSoon.
int countWithExpiry(Connection& c, ExpiryFilter filter, int windowDays, const QDateTime& now)
{
    const std::optional<SqlCondition> expiry = expiryWhereClause(filter, windowDays, now);
    QStringList conditions{kActiveBesideExpiry};
    SqlArgs args;
    appendCondition(conditions, args, *expiry);
    return BaseRepository::count(c, kTable, BaseRepository::joinConditions(conditions), args);
}

// An empty barcode would collide with every other empty one in the unique index.
QVariant storedBarcode(const std::optional<QString>& barcode)
{
    return barcode && !barcode->isEmpty() ? QVariant(*barcode) : QVariant();
}

// Repeated decimal steps leave residue: 0.3 less 0.1 three times gives about -2.8e-17. Figures
// closer to zero than the tolerance are stored as exactly 0, so that such a remainder does not
// show up as negative stock.
double settledStock(double value)
{
    return std::abs(value) < kStockTolerance ? 0.0 : value;
}

// The figures a stored product row must keep, whoever hands it in.
void checkProductFigures(const Product& product)
{
    requireMaxLength(product.name, kMaxNameLength, u"name"_s);
    requireMaxLength(product.description, kMaxNotesLength, u"description"_s);
    requireMaxLength(product.unit, kMaxCodeLength, u"unit"_s);
    requireMaxLength(product.barcode, kMaxCodeLength, u"barcode"_s);
    requireMaxLength(product.imagePath, kMaxNameLength, u"image"_s);
    requireMoneyInRange(product.costPrice, u"The cost price"_s);
    requireMoneyInRange(product.salePrice, u"The sale price"_s);
    requireQuantityInRange(product.lowStockThreshold, u"The low-stock threshold"_s);
}

// What changeStock needs to know of the record whose stock moves, be it a product or a variant.
struct StockHolder {
    QString name;
    double stock = 0;
    bool hasVariants = false;
};

// Throws when the product is missing, whereas readVariantForStock returns nothing and leaves the
// wording of the error to changeStock.
StockHolder readProductForStock(Connection& tx, const QString& productId)
{
    QueryOptions options;
    options.columns = {u"stock_qty"_s, u"name"_s, u"has_variants"_s};
    options.where = u"id = ?"_s;
    options.args = {productId};
    options.limit = 1;
    Result result = tx.selectFrom(kTable, options);
    const int stock = result.column(u"stock_qty");
    const int name = result.column(u"name");
    const int hasVariants = result.column(u"has_variants");
    if (!result.next()) {
        throw NotFoundException(u"Product "_s + productId + u" not found"_s);
    }
    const Row& row = result.row();
    // A NULL flag counts as a product without variants, the same reading syncStockFromVariants
    // uses.
    return {row.text(name), row.real(stock), !row.isNull(hasVariants) && row.real(hasVariants) != 0.0};
}

std::optional<StockHolder> readVariantForStock(
    Connection& tx, const QString& productId, const QString& variantId)
{
    QueryOptions options;
    options.columns = {u"stock_qty"_s, u"name"_s};
    // The product is part of the condition so that a variant id belonging to another product is
    // not found, instead of having its stock moved under the wrong product.
    options.where = u"id = ? AND product_id = ?"_s;
    options.args = {variantId, productId};
    options.limit = 1;
    Result result = tx.selectFrom(u"product_variants"_s, options);
    const int stock = result.column(u"stock_qty");
    const int name = result.column(u"name");
    if (!result.next()) {
        return std::nullopt;
    }
    return StockHolder{result.row().text(name), result.row().real(stock), false};
}

WriteNotice productNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"product"_s, id, {{DataDomain::products, action, id}}};
}

} // namespace

// The arguments are collected in the order in which their placeholders appear: category, search,
// expiry. The conditions for active and low stock bind nothing. A new condition with a placeholder
// must add its argument at the same point as its text.
ProductQuerySql ProductRepository::findPageSql(const ProductQuery& query, const QDateTime& now)
{
    const std::optional<SqlCondition> expiry = expiryWhereClause(query.expiryFilter, query.windowDays, now);
    QStringList conditions;
    SqlArgs args;
    if (!query.includeInactive) {
        conditions << (expiry ? kActiveBesideExpiry : u"is_active = 1"_s);
    }
    if (query.categoryId) {
        conditions << u"category_id = ?"_s;
        args << *query.categoryId;
    }
    if (query.lowStockOnly) {
        conditions << kLowStock;
    }
    // A search of blanks is treated as no search.
    const QString search = query.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) {
        conditions << kSearch;
        // Names match from their start, so "mi" finds "Milk" but not "Almond milk", and barcodes
        // have to match as a whole. Wildcards typed by the user are escaped before the real one is
        // added.
        args << escapeLike(search) + u'%' << search << search;
    }
    if (expiry) {
        appendCondition(conditions, args, *expiry);
    }
    return {joinConditions(conditions), args, productOrderBy(query.sortKey, query.ascending)};
}

PagedResult<Product> ProductRepository::findPage(
    Connection& c, int pageSize, int page, const ProductQuery& query, const QDateTime& now)
{
    const ProductPageStatements statements = productPageStatements(query, now);
    PagedResult<Product> result;
    // Page and size are limited before the offset is worked out, and the result reports the
    // limited values, so a caller sees which page it really got.
    result.page = clampPage(page);
    result.pageSize = clampPageSize(pageSize);
    SqlArgs pageArgs = statements.args;
    // Page size before offset, as the statement ends in LIMIT ? OFFSET ?. The copy keeps these two
    // out of the arguments for the count.
    pageArgs << result.pageSize << pageOffset(result.page, result.pageSize);
    result.items = c.select(statements.pageSql, pageArgs).all<Product, RecordReader<Product>>();
    Result count = c.select(statements.countSql, statements.args);
    result.total = static_cast<int>(firstIntOrZero(count, u"cnt"));
    return result;
}

int ProductRepository::countExpired(Connection& c, const QDateTime& now)
{
    return countWithExpiry(c, ExpiryFilter::expired, 0, now);
}

int ProductRepository::countExpiringSoon(Connection& c, int windowDays, const QDateTime& now)
{
    return countWithExpiry(c, ExpiryFilter::expiringSoon, windowDays, now);
}

std::optional<Product> ProductRepository::getById(Connection& c, const QString& id)
{
    return BaseRepository::findById<Product>(c, kTable, id);
}

// Throws ConflictException when a product or a variant already holds the barcode. Inactive ones
// count too, since neither query looks at is_active. Passing productId exempts that product, so it
// can be saved with its own barcode unchanged; its variants are not exempt.
void ProductRepository::ensureBarcodeFree(
    Connection& c, const std::optional<QString>& barcode, const std::optional<QString>& productId)
{
    // An absent or empty barcode cannot conflict, because storedBarcode turns both into NULL.
    if (!barcode || barcode->isEmpty()) {
        return;
    }
    QueryOptions product;
    product.columns = {u"id"_s};
    product.where = productId ? u"barcode = ? AND id <> ?"_s : u"barcode = ?"_s;
    product.args = productId ? SqlArgs{*barcode, *productId} : SqlArgs{*barcode};
    product.limit = 1;
    if (c.selectFrom(kTable, product).next()) {
        throw ConflictException(u"Barcode \""_s + *barcode + u"\" is already assigned"_s);
    }
    QueryOptions variant;
    variant.columns = {u"id"_s};
    variant.where = u"barcode = ?"_s;
    variant.args = {*barcode};
    variant.limit = 1;
    if (c.selectFrom(u"product_variants"_s, variant).next()) {
        throw ConflictException(trWithFallback(u"variants.error.barcodeTaken"_s,
            u"Barcode \"@code\" is already used by another product or variant."_s, {{u"code"_s, *barcode}}));
    }
}

Product ProductRepository::create(Connection& tx, const Product& product, const Actor& /*actor*/, QString now)
{
    checkProductFigures(product);
    // Checked here and not in checkProductFigures, because update shares that function but does
    // not write the stock.
    requireQuantityInRange(product.stockQty, u"The stock"_s);
    ensureBarcodeFree(tx, product.barcode, std::nullopt);
    QVariantMap values = product.toRow();
    // An id chosen by the caller is kept; an empty one is replaced by a new one.
    const QString id = product.id.isEmpty() ? newId() : product.id;
    values.insert(u"id"_s, id);
    values.insert(u"barcode"_s, storedBarcode(product.barcode));
    values.insert(u"tax_rate"_s, 0.0);
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    insert(tx, kTable, values);
    // Read back so that the caller gets the row as stored, with its id and timestamps. The insert
    // ran on the same connection just before, so the row is there to dereference.
    return *getById(tx, id);
}

// Writes a fixed list of columns and leaves out stock_qty, has_variants, is_active and created_at.
// If a product is loaded with 10 in stock and a sale brings it to 7 before the save, the stock
// stays at 7. A new editable field must be added to the list, or its changes are dropped without
// an error.
void ProductRepository::update(Connection& tx, const Product& product, const Actor& /*actor*/, QString now)
{
    checkProductFigures(product);
    ensureBarcodeFree(tx, product.barcode, product.id);
    const QVariantMap row = product.toRow();
    QVariantMap values;
    for (const QString& column : {u"name"_s, u"description"_s, u"category_id"_s, u"cost_price"_s,
             u"sale_price"_s, u"low_stock_threshold"_s, u"unit"_s, u"image_path"_s, u"expiry_date"_s}) {
        values.insert(column, row.value(column));
    }
    values.insert(u"barcode"_s, storedBarcode(product.barcode));
    values.insert(u"tax_rate"_s, 0.0);
    values.insert(u"updated_at"_s, now);
    updateById(tx, kTable, product.id, values);
}

// The row stays in place, so records that refer to it keep their target, and ensureBarcodeFree
// goes on treating its barcode as taken.
void ProductRepository::deactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

void ProductRepository::reactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"is_active"_s, 1}, {u"updated_at"_s, now}});
}

// Applies a signed difference to one product or variant and records it as a movement. The current
// stock is read, the new one computed and stored, and the movement added, so the whole belongs in
// one transaction: otherwise another write could slip in between, or an error could leave a new
// stock without its movement.
StockChangeResult ProductRepository::changeStock(
    Connection& tx, const StockChange& change, const Actor& actor, QString now)
{
    requireMaxLength(change.reason, kMaxNotesLength, u"reason"_s);
    // Before any reading: an infinite change would leave a stock of "inf", a NaN SQLite's own text.
    requireQuantityInRange(change.qty, u"The stock change"_s);
    // The product is read for a variant change too: it proves that the product exists and supplies
    // the first half of the label.
    const StockHolder product = readProductForStock(tx, change.productId);
    QString label = product.name;
    double stockAfter = 0;
    if (!change.variantId) {
        // The stock of such a product is derived from its variants, and a change made to it
        // directly would vanish at the next sync.
        if (product.hasVariants) {
            throw ValidationException(trWithFallback(u"variants.error.chooseVariant"_s,
                u"\"@name\" has variations — choose one."_s, {{u"name"_s, product.name}}));
        }
        const double next = product.stock + change.qty;
        // The tolerance lets the last 0.1 of a stock added up from decimals be taken, even if the
        // result falls a hair below zero; settledStock then evens it out.
        if (next < -kStockTolerance && !change.allowNegative) {
            throw ValidationException(u"Insufficient stock for \""_s + product.name + u"\": available "_s
                + decimalText(product.stock) + u", requested change "_s + decimalText(change.qty));
        }
        stockAfter = settledStock(next);
        // The change was in range, but added to the existing stock it may still leave the range,
        // so the result is checked as well.
        requireQuantityInRange(stockAfter, u"The stock"_s);
        updateById(tx, kTable, change.productId, {{u"stock_qty"_s, stockAfter}, {u"updated_at"_s, now}});
    } else {
        const std::optional<StockHolder> variant
            = readVariantForStock(tx, change.productId, *change.variantId);
        if (!variant) {
            throw NotFoundException(
                trWithFallback(u"variants.error.variantNotFound"_s, u"This variant no longer exists."_s));
        }
        label = joinVariantName(product.name, variant->name);
        const double next = change.qty + variant->stock;
        if (next < -kStockTolerance && !change.allowNegative) {
            throw ValidationException(trWithFallback(u"variants.error.insufficientStock"_s,
                u"Not enough stock for \"@name\": @available available."_s,
                {{u"name"_s, label}, {u"available"_s, plainQtyText(variant->stock)}}));
        }
        stockAfter = settledStock(next);
        requireQuantityInRange(stockAfter, u"The stock"_s);
        updateById(tx, u"product_variants"_s, *change.variantId,
            {{u"stock_qty"_s, stockAfter}, {u"updated_at"_s, now}});
        // Must follow the variant's update, because the sum is taken from the stored rows. With
        // variants at 4 and 6 and a change of -1 to the first, 3 is stored and the product then
        // gets 9.
        syncStockFromVariants(tx, change.productId, now);
    }

    StockMovement movement;
    movement.id = newId();
    movement.productId = change.productId;
    movement.type = change.type;
    movement.qty = change.qty;
    // For a variant this is the variant's own stock, not the product's total: 3 and not 9 in the
    // example above.
    movement.stockAfter = stockAfter;
    movement.reason = change.reason;
    movement.referenceType = change.referenceType;
    movement.referenceId = change.referenceId;
    // Waiters act from phones and have no row in users, which the column refers to.
    movement.userId = actor.type == u"user"_s ? actor.id : std::nullopt;
    // Taken from the same moment that went into updated_at, so the movement and the stock it
    // explains carry one time.
    movement.createdAt = parseIso(now).toUTC();
    movement.variantId = change.variantId;
    StockMovementRepository::insertMovement(tx, movement, now);
    return {movement, label};
}

// Recomputes what a product with variants carries on their behalf: the sum of their stock and the
// prices of the cheapest one, active variants alone being counted. For a product that is missing
// or not flagged it does nothing, so callers need not check first. The inner blocks let each
// Result go out of scope before the final update.
void ProductRepository::syncStockFromVariants(Connection& tx, const QString& productId, QString now)
{
    {
        QueryOptions flag;
        flag.columns = {u"has_variants"_s};
        flag.where = u"id = ?"_s;
        flag.args = {productId};
        flag.limit = 1;
        Result product = tx.selectFrom(kTable, flag);
        const int hasVariants = product.column(u"has_variants");
        if (!product.next() || product.row().isNull(hasVariants) || product.row().real(hasVariants) == 0.0) {
            return;
        }
    }

    double total = 0;
    {
        // SUM over no rows is NULL in SQL. COALESCE turns that into 0, so a product whose variants
        // are all inactive ends with a stock of 0.
        Result sum = tx.select(u"SELECT COALESCE(SUM(stock_qty), 0) AS total FROM product_variants "
                               "WHERE product_id = ? AND is_active = 1"_s,
            {productId});
        const int column = sum.column(u"total");
        total = sum.next() ? sum.row().real(column) : 0.0;
    }

    QVariantMap values{{u"stock_qty"_s, settledStock(total)}, {u"updated_at"_s, now}};
    {
        QueryOptions cheapest;
        cheapest.columns = {u"sale_price"_s, u"cost_price"_s};
        cheapest.where = u"product_id = ? AND is_active = 1"_s;
        cheapest.args = {productId};
        // Equal sale prices are decided by the lower position. Both prices come from that one
        // variant: with sale 900 and cost 400 against sale 700 and cost 500, the product gets 700
        // and 500, although 400 is the lower cost.
        cheapest.orderBy = u"sale_price ASC, position ASC"_s;
        cheapest.limit = 1;
        Result source = tx.selectFrom(u"product_variants"_s, cheapest);
        const int sale = source.column(u"sale_price");
        const int cost = source.column(u"cost_price");
        // Without an active variant the product keeps the prices it had.
        if (source.next()) {
            values.insert(u"sale_price"_s, source.row().int64(sale));
            values.insert(u"cost_price"_s, source.row().int64(cost));
        }
    }
    updateById(tx, kTable, productId, values);
}

// Repeated ids are bound once. Ids that match no product are simply absent from the result, and
// inactive products are included, so that old records can still show a name.
QHash<QString, QString> ProductRepository::productNamesById(Connection& c, const QList<QString>& ids)
{
    QHash<QString, QString> names;
    QStringList marks;
    SqlArgs args;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            marks << u"?"_s;
            args << id;
        }
    }
    if (args.isEmpty()) {
        return names;
    }
    Result result
        = c.select(u"SELECT id, name FROM products WHERE id IN ("_s + marks.join(u", "_s) + u")"_s, args);
    const int id = result.column(u"id");
    const int name = result.column(u"name");
    while (result.next()) {
        names.insert(result.row().text(id), result.row().text(name));
    }
    return names;
}

// Gives text of the form "label: stock type +quantity → stock after (reason)". The plus is put in
// front of zero and positive quantities, and the brackets are left out when the reason is absent
// or empty.
QString ProductRepository::stockChangeDetails(const StockChangeResult& result)
{
    const StockMovement& m = result.movement;
    QString details = result.label + u": stock "_s + m.type + u' ' + (m.qty >= 0 ? u"+"_s : QString())
        + decimalText(m.qty) + u" → "_s + decimalText(m.stockAfter);
    if (m.reason && !m.reason->isEmpty()) {
        details += u" ("_s + *m.reason + u')';
    }
    return details;
}

QCoro::Task<PagedResult<Product>> ProductRepository::findPage(
    int pageSize, int page, ProductQuery query) const
{
    // The time is read once, before the work is handed over, so the page and its count judge
    // expiry by the same moment. The lambda holds copies and does not depend on this coroutine's
    // variables.
    const QDateTime now = Clock::current().now();
    co_return co_await db().run(
        [pageSize, page, query, now](Connection& c) { return findPage(c, pageSize, page, query, now); });
}

// One page of fixed size. Products beyond it are not among the items but are still counted in the
// total.
QCoro::Task<PagedResult<Product>> ProductRepository::expiringSoon(int windowDays) const
{
    ProductQuery query;
    query.sortKey = u"expiry_date"_s;
    query.expiryFilter = ExpiryFilter::expiringSoon;
    query.windowDays = windowDays;
    co_return co_await findPage(kExpiringSoonPageSize, 1, query);
}

QCoro::Task<PagedResult<Product>> ProductRepository::listExpired() const
{
    ProductQuery query;
    query.sortKey = u"expiry_date"_s;
    query.expiryFilter = ExpiryFilter::expired;
    co_return co_await findPage(kExpiredPageSize, 1, query);
}

QCoro::Task<int> ProductRepository::countExpired() const
{
    const QDateTime now = Clock::current().now();
    co_return co_await db().run([now](Connection& c) { return countExpired(c, now); });
}

QCoro::Task<int> ProductRepository::countExpiringSoon(int windowDays) const
{
    const QDateTime now = Clock::current().now();
    co_return co_await db().run(
        [windowDays, now](Connection& c) { return countExpiringSoon(c, windowDays, now); });
}

QCoro::Task<std::optional<Product>> ProductRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

// Useful for an early answer, but the barcode may be taken between this check and the save. That
// is why create and update repeat it as part of their own write.
QCoro::Task<> ProductRepository::ensureBarcodeFree(
    std::optional<QString> barcode, std::optional<QString> productId) const
{
    co_await db().run([barcode, productId](Connection& c) { ensureBarcodeFree(c, barcode, productId); });
}

QCoro::Task<Product> ProductRepository::create(Product product) const
{
    co_return co_await write(
        currentActor(),
        [product](Connection& tx, const Actor& actor, const QString& now) {
            return create(tx, product, actor, now);
        },
        [](const Product& stored) {
            return productNotice(
                u"product.create"_s, u"Product \""_s + stored.name + u"\" created"_s, stored.id);
        });
}

QCoro::Task<> ProductRepository::update(Product product) const
{
    co_await write(
        currentActor(),
        [product](
            Connection& tx, const Actor& actor, const QString& now) { update(tx, product, actor, now); },
        [product] {
            return productNotice(
                u"product.update"_s, u"Product \""_s + product.name + u"\" updated"_s, product.id);
        });
}

QCoro::Task<> ProductRepository::deactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { deactivate(tx, id, actor, now); },
        [id] { return productNotice(u"product.deactivate"_s, u"Product deactivated"_s, id); });
}

QCoro::Task<> ProductRepository::reactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { reactivate(tx, id, actor, now); },
        [id] { return productNotice(u"product.reactivate"_s, u"Product reactivated"_s, id); });
}

QCoro::Task<QHash<QString, QString>> ProductRepository::productNamesById(QList<QString> ids) const
{
    if (ids.isEmpty()) {
        co_return {};
    }
    co_return co_await db().run([ids](Connection& c) { return productNamesById(c, ids); });
}

// Returns the movement alone; the label serves the text of the notice.
QCoro::Task<StockMovement> ProductRepository::changeStock(StockChange change) const
{
    const StockChangeResult result = co_await write(
        currentActor(),
        [change](Connection& tx, const Actor& actor, const QString& now) {
            return changeStock(tx, change, actor, now);
        },
        [](const StockChangeResult& done) {
            const QString& id = done.movement.productId;
            // Both domains are named because the change adds a movement and also alters the stock
            // held in the product tables.
            return WriteNotice{u"stock.adjust"_s, stockChangeDetails(done), u"product"_s, id,
                {{DataDomain::stock, u"stock.adjust"_s, id}, {DataDomain::products, u"stock.adjust"_s, id}}};
        });
    co_return result.movement;
}

// Prepares the categories first and then applies the rows in a single transaction. Categories
// created in the first step remain even if that transaction fails later. The rows are written
// through the static functions, which send no notices, so one notice at the end speaks for the
// whole sheet.
QCoro::Task<ProductImportResult> ProductRepository::importRows(QList<ProductImportRow> rows) const
{
    if (rows.isEmpty()) {
        co_return ProductImportResult{};
    }
    // Has to finish before the transaction starts: creating a category is awaited, which the plain
    // lambda below cannot do.
    const QHash<QString, QString> categoryIds
        = co_await ProductImporter::prepareCategories(CategoryRepository(db()), rows);
    // Decimals, actor and time are fixed here and copied into the lambda, so the whole sheet is
    // converted, attributed and dated alike.
    const int decimals = currentMoneySettings().decimals;
    const Actor actor = currentActor();
    const QString now = nowIso();
    const ProductImportResult result
        = co_await db().transaction([rows, categoryIds, decimals, actor, now](Connection& tx) {
              return ProductImporter::applyRows(tx, rows, categoryIds, decimals, actor, now);
          });
    // If all rows were skipped, no product or stock has changed and nothing is announced. The
    // notice carries no id, since it stands for many products.
    if (result.created + result.updated > 0) {
        co_await announce(WriteNotice{u"product.import"_s,
            u"Product import: %1 created, %2 updated, %3 skipped"_s.arg(result.created)
                .arg(result.updated)
                .arg(result.skipped),
            u"product"_s, std::nullopt,
            {{DataDomain::products, u"product.import"_s, std::nullopt},
                {DataDomain::stock, u"product.import"_s, std::nullopt}}});
    }
    co_return result;
}

} // namespace zavod
