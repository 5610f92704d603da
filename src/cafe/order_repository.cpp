/*
 * Opens, changes, bills, moves and cancels café orders. The rules sit in functions that take an
 * open transaction: they validate, load the order as still open, write, and return the order with
 * a text describing the change. The coroutine overloads run these through write() and attach the
 * notice built from that result. After a change to the lines, recomputeTotals must run so the
 * order's sums follow; it writes through updateOrderRow, which raises the revision that billing
 * and checkout compare to detect a stale copy.
 */
#include "cafe/order_repository.h"

#include "cafe/order_rules.h"
#include "core/audit_sink.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "data/row_values.h"
#include "products/addon_repository.h"
#include "products/product_repository.h"
#include "products/variant.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kItems = u"order_items"_s;

ValidationException validation(const QString& key, const QString& fallback, const TrParams& params = {})
{
    return ValidationException(trWithFallback(key, fallback, params));
}

ValidationException qtyNotPositive(const std::optional<QString>& language = std::nullopt)
{
    return ValidationException(trWithFallback(
        u"orders.error.qtyPositive"_s, u"The quantity must be greater than zero."_s, {}, language));
}

// The rules every stored line keeps, for a new line and for a changed one, in this order.
void checkLineAmounts(double qty, qint64 unitPrice, qint64 addonsAmount, qint64 discount)
{
    // Written as a negation so that NaN fails too, since every comparison with NaN is false;
    // infinity needs the separate test.
    if (!(qty > 0) || !std::isfinite(qty)) {
        throw qtyNotPositive();
    }
    requireQuantityInRange(qty, u"The quantity"_s);
    if (unitPrice < 0) {
        throw validation(u"pos.val.priceNotNegative"_s, u"Price cannot be negative"_s);
    }
    requireMoneyInRange(discount, u"The line discount"_s);
    // Price and add-ons are summed before multiplying, as in OrderItem::grossAmount, so the gross
    // checked here is the one that gets stored.
    const qint64 price = addMoney(unitPrice, addonsAmount, u"The price with its add-ons"_s);
    const qint64 gross = roundMinorUnits(static_cast<double>(price) * qty);
    requireMoneyInRange(gross, u"The line subtotal"_s);
    // A discount equal to the gross is allowed and makes the line free: at 500 × 2, a discount of
    // 1000 passes and 1001 throws.
    if (discount < 0 || discount > gross) {
        throw validation(
            u"pos.val.lineDiscountExceedsSubtotal"_s, u"Line discount cannot exceed the line subtotal"_s);
    }
}

qint64 itemCount(Connection& c, const QString& orderId)
{
    Result result = c.select(u"SELECT COUNT(*) AS n FROM order_items WHERE order_id = ?"_s, {orderId});
    return BaseRepository::firstIntOrZero(result, u"n");
}

// Opening or moving onto a table: a UNIQUE failure can only be the one-open-order-per-table index
// catching a table another device took between the check and the write.
template <typename F> auto mappingOccupied(F&& write)
{
    try {
        return write();
    } catch (const AppException&) {
        // The app's own errors pass unchanged, ahead of the broader handler that inspects database
        // errors.
        throw;
    } catch (const std::exception& e) {
        if (isUniqueConstraintError(e)) {
            throw TableOccupiedException();
        }
        throw;
    }
}

// Reads back within the same transaction, so the result shows the new revision and totals and the
// names that belong to changed ids.
OrderWrite reread(Connection& tx, const QString& id, QString details)
{
    std::optional<Order> order = OrderRepository::getOrder(tx, id, true);
    if (!order) {
        // The caller has just written this order, so its absence is a programming error and not
        // something to tell the user.
        throw std::logic_error("an order written in this transaction is missing");
    }
    return {*std::move(order), std::move(details)};
}

} // namespace

void OrderRepository::validateDraft(const OrderDraft& draft)
{
    requireMaxLength(draft.customerName, kMaxNameLength, u"customer_name"_s);
    requireMaxLength(draft.customerPhone, kMaxCodeLength, u"customer_phone"_s);
    requireMaxLength(draft.deliveryAddress, kMaxNotesLength, u"delivery_address"_s);
    requireMaxLength(draft.notes, kMaxNotesLength, u"notes"_s);
    const QString& type = draft.orderType;
    if (type != u"dine_in"_s && type != u"takeaway"_s && type != u"delivery"_s) {
        throw ValidationException(u"Unknown order type \""_s + type + u'"');
    }
    // Together with the next check this ties a table to dine-in in both directions, so later code
    // can test `tableId` alone to decide whether a table must be free.
    if (type == u"dine_in"_s && !draft.tableId) {
        throw validation(u"orders.error.tableRequired"_s, u"Choose a table for a dine-in order."_s);
    }
    if (type != u"dine_in"_s && draft.tableId) {
        throw validation(u"orders.error.tableOnlyDineIn"_s, u"Only a dine-in order has a table."_s);
    }
    // A phone of only spaces counts as missing, because newOrderRow would store it as NULL.
    if (type == u"delivery"_s && !trimToNull(draft.customerPhone)) {
        throw validation(
            u"orders.error.deliveryPhone"_s, u"A delivery order needs the customer's phone number."_s);
    }
}

void OrderRepository::validateLines(const QList<CartLine>& lines)
{
    // An empty list passes, since an order may be opened before anything is ordered; addItems
    // refuses an empty list itself.
    for (const CartLine& line : lines) {
        checkLineAmounts(line.qty, line.unitPrice, sumAddonPrices(line.addons), line.discountAmount);
        requireMaxLength(line.notes, kMaxNotesLength, u"notes"_s);
    }
}

QString OrderRepository::orderLabel(const Order& order)
{
    if (order.isDineIn()) {
        // Trimming drops the space left behind when the table has no name, giving just "Table".
        return (u"Table "_s + order.tableName.value_or(QString())).trimmed();
    }
    if (order.orderType == u"delivery"_s) {
        return u"Delivery"_s;
    }
    return u"Takeaway"_s;
}

// The changes below start here, inside their transaction, so the status that is checked is the one
// the write then acts on. A missing order and a closed one give different errors.
Order OrderRepository::loadOpenOrder(Connection& tx, const QString& id)
{
    std::optional<Order> order = getOrder(tx, id, false);
    if (!order) {
        throw NotFoundException(
            trWithFallback(u"orders.error.notFound"_s, u"This order does not exist any more."_s));
    }
    if (!order->isOpen()) {
        throw OrderClosedException(order->orderNo);
    }
    return *std::move(order);
}

void OrderRepository::updateOrderRow(
    Connection& tx, const QString& id, const QList<std::pair<QString, QVariant>>& columns, const QString& now)
{
    QString sql = u"UPDATE orders SET "_s;
    SqlArgs args;
    for (const auto& [column, value] : columns) {
        // Column names cannot be bound as parameters and become part of the SQL text, so each must
        // be a plain identifier; the values are always bound.
        if (!isPlainIdentifier(column)) {
            throw std::invalid_argument("not a plain SQL identifier: " + column.toStdString());
        }
        // The trailing comma is valid because the revision follows; even an empty list gives a
        // correct statement.
        sql += column + u" = ?, "_s;
        args << value;
    }
    // For a status and a closing time the statement reads "UPDATE orders SET status = ?, closed_at
    // = ?, revision = revision + 1, updated_at = ? WHERE id = ?". The arguments must keep that
    // order: column values, then the time, then the id.
    sql += u"revision = revision + 1, updated_at = ? WHERE id = ?"_s;
    args << now << id;
    tx.execute(sql, args);
}

void OrderRepository::recomputeTotals(Connection& tx, const QString& id, const QString& now, bool reopen,
    const std::optional<QString>& waiterId)
{
    // Sums what is stored, so the line writes must already be done. COALESCE turns the NULL sum of
    // an order without lines into 0.
    Result result = tx.select(
        u"SELECT COALESCE(SUM(line_total), 0) AS subtotal FROM order_items WHERE order_id = ?"_s, {id});
    const qint64 subtotal = firstIntOrZero(result, u"subtotal");
    // Lines that are each in range can still add up to too much; throwing here stops the whole
    // change.
    requireMoneyInRange(subtotal, u"The order total"_s);
    // Line discounts are already taken off in line_total, and a discount on the whole order
    // appears only when a sale closes it, so here the total equals the subtotal.
    QList<std::pair<QString, QVariant>> columns{
        {u"subtotal"_s, subtotal}, {u"total"_s, subtotal}, {u"discount_amount"_s, 0}};
    // Changing the lines makes a requested or printed bill outdated, so the order returns to
    // "open". The time columns of the bill are left as they are.
    if (reopen) {
        columns.append({u"status"_s, u"open"_s});
    }
    // No value means the waiter stays as stored; it does not clear the column.
    if (waiterId) {
        columns.append({u"waiter_id"_s, *waiterId});
    }
    updateOrderRow(tx, id, columns, now);
}

QVariantMap OrderRepository::newOrderRow(
    Connection& tx, const QString& id, const OrderDraft& draft, const Actor& actor, const QString& now)
{
    // Trimmed once, so that the stored phone and the search key come from the same text.
    const std::optional<QString> phone = trimToNull(draft.customerPhone);
    // The amounts are absent here: recomputeTotals sets them for a saved order, applySaleTotals
    // for one paid at once. A negative guest count becomes 0, and the three times share one
    // instant.
    return {
        {u"id"_s, id},
        {u"order_no"_s, nextOrderNumber(tx, now)},
        {u"order_type"_s, draft.orderType},
        {u"status"_s, u"open"_s},
        {u"table_id"_s, optionalValue(draft.tableId)},
        {u"waiter_id"_s, optionalValue(draft.waiterId)},
        {u"customer_id"_s, optionalValue(draft.customerId)},
        {u"customer_name"_s, optionalValue(trimToNull(draft.customerName))},
        {u"customer_phone"_s, optionalValue(phone)},
        {u"phone_key"_s, optionalValue(phoneKey(phone.value_or(QString())))},
        {u"delivery_address"_s, optionalValue(trimToNull(draft.deliveryAddress))},
        {u"notes"_s, optionalValue(trimToNull(draft.notes))},
        {u"guests"_s, std::max(draft.guests, 0)},
        {u"source"_s, draft.source},
        {u"created_by_type"_s, actor.type},
        {u"created_by_id"_s, optionalValue(actor.id)},
        {u"created_by_name"_s, actor.name},
        {u"revision"_s, 0},
        {u"opened_at"_s, now},
        {u"created_at"_s, now},
        {u"updated_at"_s, now},
    };
}

QString OrderRepository::nextOrderNumber(Connection& tx, const QString& now)
{
    // The number carries the local day: in a zone five hours ahead of UTC, an order opened at
    // 20:30 UTC already belongs to the next day.
    const QString day = parseIso(now).toLocalTime().toString(u"yyyyMMdd"_s);
    // "." follows "-", so the range holds every number of the day, whatever its length.
    Result result = tx.select(u"SELECT COUNT(*) AS n FROM orders WHERE order_no >= ? AND order_no < ?"_s,
        {u"ORD-"_s + day + u'-', u"ORD-"_s + day + u'.'});
    const qint64 count = firstIntOrZero(result, u"n");
    // With 11 orders that day the next ends in "-0012". Padding sets only a minimum, so the
    // 10000th order has five digits. Cancelled orders keep their rows and still count.
    return u"ORD-"_s + day + u'-' + QString::number(count + 1).rightJustified(4, u'0');
}

void OrderRepository::ensureTableFree(Connection& tx, const QString& tableId)
{
    Result table
        = tx.select(u"SELECT 1 FROM cafe_tables WHERE id = ? AND is_active = 1 LIMIT 1"_s, {tableId});
    // A deactivated table is treated like one that does not exist.
    if (!table.next()) {
        throw NotFoundException(
            trWithFallback(u"orders.error.tableNotFound"_s, u"This table does not exist any more."_s));
    }
    // The terms repeat the WHERE clause of idx_orders_active_table so that the planner takes that
    // partial index instead of walking every past order of the table.
    Result open = tx.select(u"SELECT 1 FROM orders WHERE table_id = ? AND table_id IS NOT NULL "
                            u"AND status IN ('open','bill_requested','billed') LIMIT 1"_s,
        {tableId});
    if (open.next()) {
        throw TableOccupiedException();
    }
}

void OrderRepository::upsertItems(Connection& tx, const QString& orderId, const QList<CartLine>& lines,
    const Actor& actor, const QString& now)
{
    // createOrder comes here with no lines when a table is only being opened.
    if (lines.isEmpty()) {
        return;
    }
    // The lines of the order as the writes below leave them; the merge keys point into it, so
    // that an order of many lines is not copied line by line to be merged into.
    QList<OrderItem> known = listItems(tx, orderId);
    // Lines that would merge count too: the limit must not depend on what the lines hold.
    if (known.size() + lines.size() > kMaxItems) {
        throw validation(u"orders.error.tooManyItems"_s, u"An order can have at most @max lines."_s,
            {{u"max"_s, QString::number(kMaxItems)}});
    }
    // Starts from 0, so the first line of an empty order gets position 1; later lines continue
    // after the highest in use, so gaps left by removed lines do not matter.
    int position = std::accumulate(known.cbegin(), known.cend(), 0, highestItemPosition);
    known.reserve(known.size() + lines.size());
    // A discounted line is priced on its own, so it neither absorbs nor joins another line.
    QHash<QString, qsizetype> mergeable;
    mergeable.reserve(known.size() + lines.size());
    // When two stored lines have the same key, the later one replaces the earlier as the target
    // for merging.
    for (qsizetype i = 0; i < known.size(); ++i) {
        if (known.at(i).discountAmount == 0) {
            mergeable.insert(lineMergeKey(known.at(i)), i);
        }
    }
    const QDateTime stamp = parseIso(now);
    for (const CartLine& line : lines) {
        const QString key = lineMergeKey(line);
        // A discounted cart line is given the "not found" result at once and so is always inserted
        // as its own row.
        const auto target = line.discountAmount == 0 ? mergeable.constFind(key) : mergeable.cend();
        // The price must match as well, or merging would reprice one side. With 2 stored at 500,
        // one more at 500 makes 3, while one at 550 becomes a separate line.
        if (target != mergeable.cend() && known.at(*target).unitPrice == line.unitPrice) {
            OrderItem& merged = known[*target];
            const double qty = merged.qty + line.qty;
            // Both quantities may be valid and their sum still too large, so the merged line is
            // checked before anything is changed. Its discount is 0 because only undiscounted
            // lines are merged.
            checkLineAmounts(qty, merged.unitPrice, sumAddonPrices(merged.addons), 0);
            merged.qty = qty;
            merged.updatedAt = stamp;
            // The whole row is written again, so line_total follows the new quantity. The line
            // keeps its id, position, creation time and the person who first added it.
            tx.updateValues(kItems, OrderItem::rowColumns(), merged.rowValues(), u"id = ?"_s, {merged.id});
            continue;
        }
        OrderItem item;
        item.id = newId();
        item.orderId = orderId;
        item.productId = line.productId;
        item.variantId = line.variantId;
        item.productName = line.name;
        item.variantName = line.variantName;
        item.barcode = line.barcode;
        item.unit = line.unit;
        item.qty = line.qty;
        item.unitPrice = line.unitPrice;
        item.costPrice = line.costPrice;
        item.addons = line.addons;
        item.discountAmount = line.discountAmount;
        // Blank notes are stored as NULL.
        item.notes = trimToNull(line.notes);
        item.addedByType = actor.type;
        item.addedById = actor.id;
        item.addedByName = actor.name;
        item.position = ++position;
        item.createdAt = stamp;
        item.updatedAt = stamp;
        tx.insertValues(kItems, OrderItem::rowColumns(), item.rowValues());
        // Registered so that later lines of the same call can join it: a cart with two equal lines
        // becomes one row. The index is taken before the append and is therefore the new item's
        // place in `known`.
        if (item.discountAmount == 0) {
            mergeable.insert(key, known.size());
        }
        known.append(std::move(item));
    }
}

// Builds a cart line from ids alone: names, prices, cost and unit come from the database, so a
// request can choose a product but not its price.
CartLine OrderRepository::resolveProductLine(
    Connection& c, const ProductLineRequest& request, const std::optional<QString>& language)
{
    // Negating the in-range test makes NaN fail as well.
    if (!(request.qty > 0 && request.qty <= kMaxProductQty)) {
        throw qtyNotPositive(language);
    }
    const std::optional<Product> product = ProductRepository::getById(c, request.productId);
    if (!product || !product->isActive) {
        throw NotFoundException(trWithFallback(
            u"orders.error.productNotFound"_s, u"This product is not available any more."_s, {}, language));
    }
    const auto variantNotFound = [&language] {
        return ValidationException(trWithFallback(
            u"variants.error.variantNotFound"_s, u"This variant is not available."_s, {}, language));
    };
    std::optional<ProductVariant> variant;
    if (product->hasVariants) {
        // A product with variants has no single price to sell at, so one must be chosen; a product
        // without variants refuses a variant id instead of ignoring it.
        if (!request.variantId) {
            throw ValidationException(trWithFallback(u"variants.error.chooseVariant"_s,
                u"Choose a variant of \"@name\"."_s, {{u"name"_s, product->name}}, language));
        }
        variant = c.selectFrom(u"product_variants"_s,
                       {.where = u"id = ?"_s, .args = {*request.variantId}, .limit = 1})
                      .first<ProductVariant, RecordReader<ProductVariant>>();
        // The variant is looked up by its id alone, so its product must be compared here;
        // otherwise a request could sell one product at the price of another's variant.
        if (!variant || variant->productId != product->id || !variant->isActive) {
            throw variantNotFound();
        }
    } else if (request.variantId) {
        throw variantNotFound();
    }
    CartLine line;
    line.productId = product->id;
    line.name = product->name;
    // A variant without a barcode uses the product's. Its prices have no such fallback: both come
    // from the variant.
    line.barcode = variant && variant->barcode ? variant->barcode : product->barcode;
    line.unitPrice = variant ? variant->salePrice : product->salePrice;
    line.costPrice = variant ? variant->costPrice : product->costPrice;
    line.qty = request.qty;
    line.discountAmount = 0;
    line.unit = product->unit;
    if (variant) {
        line.variantId = variant->id;
        line.variantName = variant->name;
    }
    // The chosen ids are resolved against the add-on groups of this product.
    line.addons
        = resolveAddonChoices(AddonRepository::groupsForProduct(c, product->id), request.addonIds, language);
    line.notes = trimToNull(request.notes);
    return line;
}

OrderWrite OrderRepository::createOrder(
    Connection& tx, const OrderDraft& draft, const QList<CartLine>& lines, const Actor& actor, QString now)
{
    validateDraft(draft);
    validateLines(lines);
    const QString id = newId();
    // The check and the insert share the wrapper because another device can take the table between
    // them; the index then rejects the insert and the caller still gets TableOccupiedException.
    mappingOccupied([&] {
        if (draft.tableId) {
            ensureTableFree(tx, *draft.tableId);
        }
        QVariantMap row = newOrderRow(tx, id, draft, actor, now);
        // A waiter who opens an order without naming anyone becomes its waiter. Other kinds of
        // actor leave the field empty.
        if (!draft.waiterId && actor.type == u"waiter"_s) {
            row.insert(u"waiter_id"_s, optionalValue(actor.id));
        }
        tx.insert(u"orders"_s, row);
        return 0;
    });
    upsertItems(tx, id, lines, actor, now);
    // Needed even without lines, since the new row has no amounts yet. The update also raises the
    // revision, so a newly created order is returned with revision 1.
    recomputeTotals(tx, id, now);
    // Read back before the text is built, because the order number and the table's name are known
    // only from the stored row.
    OrderWrite done = reread(tx, id, {});
    done.details = orderLabel(done.order) + u' ' + done.order.orderNo + u" created"_s;
    // Counts the cart lines that came in; after merging, the order may hold fewer rows.
    if (!lines.isEmpty()) {
        done.details += u" with "_s + QString::number(lines.size()) + u" line(s)"_s;
    }
    return done;
}

OrderWrite OrderRepository::addItems(
    Connection& tx, const QString& orderId, const QList<CartLine>& lines, const Actor& actor, QString now)
{
    if (lines.isEmpty()) {
        throw validation(u"orders.error.noItems"_s, u"Add at least one item."_s);
    }
    validateLines(lines);
    const Order order = loadOpenOrder(tx, orderId);
    upsertItems(tx, orderId, lines, actor, now);
    std::optional<QString> newWaiter;
    // Only an order without a waiter is taken on; a colleague who adds items does not take over
    // someone else's order.
    if (actor.type == u"waiter"_s && !order.waiterId) {
        newWaiter = actor.id;
    }
    recomputeTotals(tx, orderId, now, true, newWaiter);
    QStringList summaries;
    // Describes what was added now and not the merged lines, whose quantity may be higher.
    for (const CartLine& line : lines) {
        summaries << orderLineSummary(line);
    }
    return reread(tx, orderId, summaries.join(u", "_s) + u" \u2192 "_s + order.orderNo);
}

OrderWrite OrderRepository::addProductItem(Connection& tx, const QString& orderId,
    const ProductLineRequest& request, const Actor& actor, QString now)
{
    // The product is resolved in the transaction that stores the line, so the price read and the
    // line written belong together.
    return addItems(tx, orderId, {resolveProductLine(tx, request)}, actor, std::move(now));
}

OrderWrite OrderRepository::updateItem(Connection& tx, const QString& orderId, const QString& itemId,
    const OrderItemChange& change, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    const OrderItem before = findItem(tx, orderId, itemId);
    requireMaxLength(change.notes, kMaxNotesLength, u"notes"_s);
    // Notes have three cases: not given keeps the old ones, blank removes them, and other text
    // replaces them after trimming.
    const bool clearNotes = change.notes && change.notes->trimmed().isEmpty();
    const std::optional<QString> notes = clearNotes ? std::nullopt : trimToNull(change.notes);
    const OrderItem after = before.copyWith(
        change.qty, parseIso(now), notes, clearNotes, change.discountAmount, change.unitPrice);
    // Checks the resulting line and not just the changed values, because a change to one can break
    // another. A line of 2 × 1000 with a discount of 1500 is fine, but lowering the quantity to 1
    // leaves a gross of 1000 and throws.
    checkLineAmounts(after.qty, after.unitPrice, sumAddonPrices(after.addons), after.discountAmount);
    tx.updateValues(kItems, OrderItem::rowColumns(), after.rowValues(), u"id = ?"_s, {after.id});
    recomputeTotals(tx, orderId, now, true);
    QString details = after.displayName() + u": \u00d7"_s + formatQty(before.qty) + u" \u2192 \u00d7"_s
        + formatQty(after.qty);
    if (after.notes) {
        details += u" ("_s + *after.notes + u')';
    }
    return reread(tx, orderId, details + u" \u00b7 "_s + order.orderNo);
}

OrderWrite OrderRepository::removeItem(
    Connection& tx, const QString& orderId, const QString& itemId, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    // Read before the delete, since the text below needs its name and quantity.
    const OrderItem item = findItem(tx, orderId, itemId);
    tx.remove(kItems, u"id = ?"_s, {item.id});
    // Removing the last line leaves an open order with a total of 0; it is not cancelled.
    recomputeTotals(tx, orderId, now, true);
    return reread(tx, orderId,
        item.displayName() + u" \u00d7"_s + formatQty(item.qty) + u" removed from "_s + order.orderNo);
}

OrderWrite OrderRepository::updateDetails(Connection& tx, const QString& orderId,
    const OrderDetailsChange& change, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    QList<std::pair<QString, QVariant>> columns;
    QString type = order.orderType;
    // Sending the present type is no change, so a table order may be saved with "dine_in" again.
    if (change.orderType && *change.orderType != order.orderType) {
        // Only takeaway and delivery can be exchanged: a change to or from dine-in would also have
        // to gain or lose a table, which this method does not handle.
        const auto movable = [](const QString& t) { return t == u"takeaway"_s || t == u"delivery"_s; };
        if (!movable(order.orderType) || !movable(*change.orderType)) {
            throw validation(u"orders.error.typeLocked"_s, u"A table order cannot change its type."_s);
        }
        type = *change.orderType;
        columns.append({u"order_type"_s, type});
    }
    if (change.guests) {
        columns.append({u"guests"_s, std::max(*change.guests, 0)});
    }
    if (change.notes) {
        columns.append({u"notes"_s, optionalValue(trimToNull(change.notes))});
    }
    // Clearing wins when a customer id is given as well.
    if (change.clearCustomer) {
        columns.append({u"customer_id"_s, QVariant()});
    } else if (change.customerId) {
        columns.append({u"customer_id"_s, *change.customerId});
    }
    if (change.customerName) {
        columns.append({u"customer_name"_s, optionalValue(trimToNull(change.customerName))});
    }
    // Begins with the stored phone so that the delivery check below judges the final state. A
    // takeaway order with a phone can become a delivery without sending it again, while blanking
    // the phone of a delivery is refused.
    std::optional<QString> phone = order.customerPhone;
    if (change.customerPhone) {
        phone = trimToNull(change.customerPhone);
        columns.append({u"customer_phone"_s, optionalValue(phone)});
        // The key is derived from the phone and must change with it, or searches would still find
        // the old number.
        columns.append({u"phone_key"_s, optionalValue(phoneKey(phone.value_or(QString())))});
    }
    if (change.deliveryAddress) {
        columns.append({u"delivery_address"_s, optionalValue(trimToNull(change.deliveryAddress))});
    }
    if (type == u"delivery"_s && !trimToNull(phone)) {
        throw validation(
            u"orders.error.deliveryPhone"_s, u"A delivery order needs the customer's phone number."_s);
    }
    // With nothing to change, the row and its revision stay untouched, so another device's copy
    // does not become stale for no reason.
    if (!columns.isEmpty()) {
        updateOrderRow(tx, orderId, columns, now);
    }
    return reread(tx, orderId, order.orderNo + u" details updated"_s);
}

OrderWrite OrderRepository::setBillStatus(Connection& tx, const QString& orderId, const QString& status,
    const QString& timeColumn, const Actor& /*actor*/, QString now, std::optional<qint64> expectedRevision)
{
    // Status and time column are accepted only as these two pairs, so a bill cannot be marked
    // printed while the time goes into the other column.
    const bool requested = status == u"bill_requested"_s && timeColumn == u"bill_requested_at"_s;
    const bool printed = status == u"billed"_s && timeColumn == u"billed_at"_s;
    if (!requested && !printed) {
        throw std::invalid_argument("not a bill status: " + status.toStdString());
    }
    const Order order = loadOpenOrder(tx, orderId);
    // If the bill was printed from revision 7 and the order is now at 8, the paper no longer
    // matches and the order must not be marked as billed.
    if (expectedRevision && *expectedRevision != order.revision) {
        throw OrderChangedException();
    }
    if (itemCount(tx, orderId) == 0) {
        throw validation(u"orders.error.emptyBill"_s, u"The order has no items yet."_s);
    }
    updateOrderRow(tx, orderId, {{u"status"_s, status}, {timeColumn, now}}, now);
    QString details = order.orderNo;
    if (order.tableName && !order.tableName->isEmpty()) {
        details += u" ("_s + *order.tableName + u')';
    }
    return reread(tx, orderId, details + (printed ? u": bill printed"_s : u": bill requested"_s));
}

OrderWrite OrderRepository::transferOrder(
    Connection& tx, const QString& orderId, const QString& tableId, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    if (!order.isDineIn()) {
        throw validation(u"orders.error.notDineIn"_s, u"Only a table order can move to another table."_s);
    }
    QString from = u"\u2014"_s;
    // Moving to the table it is already on must skip the check, because ensureTableFree would find
    // this very order and report the table as occupied. Nothing is written then, and the text
    // shows a dash as the origin.
    if (order.tableId != tableId) {
        // Kept before the update, as the order read afterwards has the new table's name.
        from = order.tableName.value_or(QString());
        mappingOccupied([&] {
            ensureTableFree(tx, tableId);
            updateOrderRow(tx, orderId, {{u"table_id"_s, tableId}}, now);
            return 0;
        });
    }
    OrderWrite done = reread(tx, orderId, {});
    done.details
        = order.orderNo + u" moved from "_s + from + u" to "_s + done.order.tableName.value_or(QString());
    return done;
}

OrderWrite OrderRepository::assignWaiter(Connection& tx, const QString& orderId,
    const std::optional<QString>& waiterId, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    // Without an id the order is left with no waiter, so there is nothing to look up. An inactive
    // waiter is refused like an unknown one.
    if (waiterId) {
        Result found
            = tx.select(u"SELECT 1 FROM waiters WHERE id = ? AND is_active = 1 LIMIT 1"_s, {*waiterId});
        if (!found.next()) {
            throw NotFoundException(
                trWithFallback(u"orders.error.waiterNotFound"_s, u"This waiter is not available."_s));
        }
    }
    updateOrderRow(tx, orderId, {{u"waiter_id"_s, optionalValue(waiterId)}}, now);
    OrderWrite done = reread(tx, orderId, {});
    done.details = order.orderNo + u" handled by "_s + done.order.waiterName.value_or(u"\u2014"_s);
    return done;
}

OrderWrite OrderRepository::cancelOrder(Connection& tx, const QString& orderId, const QString& reason,
    bool requireEmpty, const Actor& /*actor*/, QString now)
{
    const Order order = loadOpenOrder(tx, orderId);
    // Counted inside the transaction, so a line another device has already added blocks the
    // cancellation.
    if (requireEmpty && itemCount(tx, orderId) > 0) {
        throw validation(u"orders.error.notEmpty"_s,
            u"Remove the items first \u2014 only an empty order can be cancelled here."_s);
    }
    const std::optional<QString> trimmed = emptyToNull(reason);
    updateOrderRow(tx, orderId,
        {{u"status"_s, u"cancelled"_s}, {u"cancel_reason"_s, optionalValue(trimmed)}, {u"closed_at"_s, now}},
        now);
    QString details = order.orderNo + u" cancelled"_s;
    if (trimmed) {
        details += u": "_s + *trimmed;
    }
    // This is the order as loaded before the update, so its status and revision are the old ones.
    // The notice needs only its id, type and table, which cancelling does not change.
    return {order, details};
}

QCoro::Task<CartLine> OrderRepository::resolveProductLine(
    ProductLineRequest request, std::optional<QString> language) const
{
    // Only reads, so it runs without a transaction.
    co_return co_await db().run(
        [request, language](Connection& c) { return resolveProductLine(c, request, language); });
}

QCoro::Task<Order> OrderRepository::createOrder(Actor actor, OrderDraft draft, QList<CartLine> lines) const
{
    // The pattern of the coroutines below: the lambda copies its arguments, because it must not
    // depend on the caller's objects, and write() supplies the actor and the time. The detail text
    // in the result serves the notice; callers get the order.
    const auto core = [draft, lines](Connection& tx, const Actor& a, const QString& now) {
        return createOrder(tx, draft, lines, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.create"_s))).order;
}

QCoro::Task<Order> OrderRepository::openTableOrder(Actor actor, QString tableId, QList<CartLine> lines,
    std::optional<QString> waiterId, std::optional<QString> notes, int guests) const
{
    OrderDraft draft;
    draft.orderType = u"dine_in"_s;
    draft.tableId = tableId;
    draft.waiterId = waiterId;
    draft.notes = notes;
    draft.guests = guests;
    // Derived from who is acting, so a waiter's order is marked as coming from the app without the
    // caller saying so.
    draft.source = actor.type == u"waiter"_s ? u"waiter_app"_s : u"pos"_s;
    co_return co_await createOrder(std::move(actor), std::move(draft), std::move(lines));
}

QCoro::Task<Order> OrderRepository::addItems(QString orderId, QList<CartLine> lines, Actor actor) const
{
    const auto core = [orderId, lines](Connection& tx, const Actor& a, const QString& now) {
        return addItems(tx, orderId, lines, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.item_add"_s))).order;
}

QCoro::Task<Order> OrderRepository::addProductItem(
    QString orderId, Actor actor, ProductLineRequest request) const
{
    const auto core = [orderId, request](Connection& tx, const Actor& a, const QString& now) {
        return addProductItem(tx, orderId, request, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.item_add"_s))).order;
}

QCoro::Task<Order> OrderRepository::updateItem(
    QString orderId, QString itemId, Actor actor, OrderItemChange change) const
{
    const auto core = [orderId, itemId, change](Connection& tx, const Actor& a, const QString& now) {
        return updateItem(tx, orderId, itemId, change, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.item_update"_s))).order;
}

QCoro::Task<Order> OrderRepository::removeItem(QString orderId, QString itemId, Actor actor) const
{
    const auto core = [orderId, itemId](Connection& tx, const Actor& a, const QString& now) {
        return removeItem(tx, orderId, itemId, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.item_remove"_s))).order;
}

QCoro::Task<Order> OrderRepository::updateDetails(
    QString orderId, Actor actor, OrderDetailsChange change) const
{
    const auto core = [orderId, change](Connection& tx, const Actor& a, const QString& now) {
        return updateDetails(tx, orderId, change, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.update"_s))).order;
}

QCoro::Task<Order> OrderRepository::setBillStatus(QString orderId, QString status, QString timeColumn,
    Actor actor, QString action, std::optional<qint64> expectedRevision) const
{
    const auto core = [orderId, status, timeColumn, expectedRevision](
                          Connection& tx, const Actor& a, const QString& now) {
        return setBillStatus(tx, orderId, status, timeColumn, a, now, expectedRevision);
    };
    co_return (co_await write(actor, core, orderNotice(action))).order;
}

QCoro::Task<Order> OrderRepository::requestBill(QString orderId, Actor actor) const
{
    // Passes no revision: asking for the bill holds for whatever the order contains by then,
    // unlike a printed bill.
    co_return co_await setBillStatus(std::move(orderId), u"bill_requested"_s, u"bill_requested_at"_s,
        std::move(actor), u"order.bill_request"_s);
}

QCoro::Task<Order> OrderRepository::markBillPrinted(
    QString orderId, Actor actor, std::optional<qint64> printedRevision) const
{
    co_return co_await setBillStatus(std::move(orderId), u"billed"_s, u"billed_at"_s, std::move(actor),
        u"order.bill_print"_s, printedRevision);
}

QCoro::Task<Order> OrderRepository::transferOrder(QString orderId, QString tableId, Actor actor) const
{
    const auto core = [orderId, tableId](Connection& tx, const Actor& a, const QString& now) {
        return transferOrder(tx, orderId, tableId, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.transfer"_s))).order;
}

QCoro::Task<Order> OrderRepository::assignWaiter(
    QString orderId, std::optional<QString> waiterId, Actor actor) const
{
    const auto core = [orderId, waiterId](Connection& tx, const Actor& a, const QString& now) {
        return assignWaiter(tx, orderId, waiterId, a, now);
    };
    co_return (co_await write(actor, core, orderNotice(u"order.assign_waiter"_s))).order;
}

QCoro::Task<> OrderRepository::cancelOrder(
    QString orderId, Actor actor, QString reason, bool requireEmpty) const
{
    const auto core = [orderId, reason, requireEmpty](Connection& tx, const Actor& a, const QString& now) {
        return cancelOrder(tx, orderId, reason, requireEmpty, a, now);
    };
    // The returned order is dropped, since it still shows the state before cancelling.
    co_await write(actor, core, orderNotice(u"order.cancel"_s));
}

WriteNotice OrderRepository::orderNotice(const QString& action, const QString& details, const Order& order)
{
    WriteNotice notice{action, details, u"order"_s, order.id, {{DataDomain::orders, action, order.id}}};
    // Changes to a table's order are reported for the tables as well, so listeners of that domain
    // hear of them. The id is the table in the given order, which after a transfer is the new one.
    if (order.isDineIn()) {
        notice.events.append({DataDomain::tables, action, order.tableId});
    }
    return notice;
}

std::function<WriteNotice(const OrderWrite&)> OrderRepository::orderNotice(const QString& action)
{
    // Holds its own copy of the action, because it is called later, once the write has produced
    // the order and the text.
    return [action](const OrderWrite& done) { return orderNotice(action, done.details, done.order); };
}

} // namespace zavod
