/*
 * Stores a product's options and variants and moves its stock between the product row and the
 * variant rows. The two validators turn a typed draft into a cleaned one without the database;
 * static cores taking a Connection do the reading and writing, and the coroutine forms wrap them
 * in jobs or audited writes. A save reads the old state, replaces the options, updates or inserts
 * variants, switches off the rest and then books stock. Bookings on the product itself happen
 * while has_variants is 0, bookings on a variant while it is 1, so flag updates and stock changes
 * must keep their order.
 */
#include "products/variant_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/string_list_json.h"
#include "core/translations.h"
#include "products/product_repository.h"
#include "users/current_actor.h"

#include <QHash>
#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kVariants = u"product_variants"_s;
const QString kOptions = u"product_options"_s;
const QString kProducts = u"products"_s;
const QString kReferenceType = u"variants"_s;
const QString kAction = u"product.variants"_s;

// Marked noreturn, so callers go on after a check as if it had passed, with no return of their
// own.
[[noreturn]] void refuse(const QString& key, const QString& english, const TrParams& params = {})
{
    throw ValidationException(trWithFallback(key, english, params));
}

QString numberText(int n)
{
    return QString::number(n);
}

// Values compared without letter case, joined by a separator no typed value holds.
QString combinationKey(const QStringList& values)
{
    QStringList lowered;
    lowered.reserve(values.size());
    for (const QString& value : values) {
        lowered << value.toLower();
    }
    return lowered.join(QChar(0x1F));
}

// An empty variantId books on the product's own stock, a filled one on that variant. qty carries
// its own sign for adjustments, and the shared reference type marks the booking as coming from a
// variations change.
StockChange variantsStockChange(const QString& type, const QString& productId, double qty,
    std::optional<QString> variantId, QString reason, bool allowNegative)
{
    StockChange change;
    change.type = type;
    change.productId = productId;
    change.qty = qty;
    change.variantId = std::move(variantId);
    change.reason = std::move(reason);
    change.allowNegative = allowNegative;
    change.referenceType = kReferenceType;
    return change;
}

struct FirstVariant {
    QString id;
    QString name;
};

// Gives none when the product has no active variant. During a save it must run after the dropped
// variants are switched off, since an old row still active at position 0 could otherwise win over
// the draft's first active one.
std::optional<FirstVariant> firstActiveVariant(Connection& tx, const QString& productId)
{
    QueryOptions options;
    options.columns = {u"id"_s, u"name"_s};
    options.where = u"product_id = ? AND is_active = 1"_s;
    options.args = {productId};
    options.orderBy = u"position ASC"_s;
    options.limit = 1;
    Result result = tx.selectFrom(kVariants, options);
    const int id = result.column(u"id");
    const int name = result.column(u"name");
    if (!result.next()) {
        return std::nullopt;
    }
    return FirstVariant{result.row().text(id), result.row().text(name)};
}

// Both write cores call this before their first write, so a missing product leaves the tables as
// they were.
Product requireProduct(Connection& tx, const QString& productId)
{
    std::optional<Product> product = ProductRepository::getById(tx, productId);
    if (!product) {
        throw NotFoundException(u"Product "_s + productId + u" not found"_s);
    }
    return *std::move(product);
}

// A save or a removal changes product rows and stock alike, so listeners of both domains are told,
// with the same action and product id.
QList<DataChangeEvent> variationEvents(const QString& productId)
{
    return {{DataDomain::products, kAction, productId}, {DataDomain::stock, kAction, productId}};
}

} // namespace

QList<ProductOption> VariantRepository::validateOptions(const QList<ProductOption>& options)
{
    if (options.isEmpty()) {
        refuse(u"variants.error.noOptions"_s, u"Add at least one option (for example Size or Flavor)."_s);
    }
    if (options.size() > kMaxOptions) {
        refuse(u"variants.error.tooManyOptions"_s, u"A product can have at most @max options."_s,
            {{u"max"_s, numberText(kMaxOptions)}});
    }
    QList<ProductOption> cleaned;
    cleaned.reserve(options.size());
    QSet<QString> names;
    for (const ProductOption& option : options) {
        const QString name = option.name.trimmed();
        if (name.isEmpty()) {
            refuse(u"variants.error.optionName"_s, u"Every option needs a name."_s);
        }
        // Names are compared in lower case but kept as typed: "Size" followed by " size " is
        // refused as a duplicate.
        const QString nameKey = name.toLower();
        if (names.contains(nameKey)) {
            refuse(u"variants.error.duplicateOption"_s, u"Option \"@name\" is listed twice."_s,
                {{u"name"_s, name}});
        }
        names.insert(nameKey);
        QStringList values;
        QSet<QString> seen;
        for (const QString& raw : option.values) {
            const QString value = raw.trimmed();
            // A blank entry is skipped, not refused, so an empty input line in a form does no
            // harm. An option with nothing but blanks then fails the check for at least one value.
            if (value.isEmpty()) {
                continue;
            }
            const QString key = value.toLower();
            if (seen.contains(key)) {
                refuse(u"variants.error.duplicateValue"_s, u"Option \"@name\" lists \"@value\" twice."_s,
                    {{u"name"_s, name}, {u"value"_s, value}});
            }
            seen.insert(key);
            values << value;
        }
        if (values.isEmpty()) {
            refuse(u"variants.error.noValues"_s, u"Option \"@name\" needs at least one value."_s,
                {{u"name"_s, name}});
        }
        // Counted after blanks are dropped: 31 entries of which one is blank still pass the limit
        // of 30.
        if (values.size() > kMaxValuesPerOption) {
            refuse(u"variants.error.tooManyValues"_s, u"Option \"@name\" can have at most @max values."_s,
                {{u"name"_s, name}, {u"max"_s, numberText(kMaxValuesPerOption)}});
        }
        // Starts from a copy so that the option's other fields survive, above all the id, by which
        // the save can keep the option's identity.
        ProductOption out = option;
        out.name = name;
        out.values = values;
        cleaned << out;
    }
    return cleaned;
}

// Expects options that came out of validateOptions, and matches values to options by index. With
// Size {S, M} and Color {Red}, the variant {" m", "RED"} comes out as {"M", "Red"}, while {"Red",
// "M"} is refused because the order is wrong.
QList<VariantDraft> VariantRepository::validateVariants(
    const QList<ProductOption>& cleanedOptions, const QList<VariantDraft>& variants)
{
    if (variants.isEmpty()) {
        refuse(u"variants.error.noVariants"_s, u"Add at least one variant."_s);
    }
    if (variants.size() > kMaxVariants) {
        refuse(u"variants.error.tooManyVariants"_s, u"A product can have at most @max variants."_s,
            {{u"max"_s, numberText(kMaxVariants)}});
    }
    // Each option's values by their lower-case form, to the option's own spelling (the first one).
    QList<QHash<QString, QString>> spellings;
    spellings.reserve(cleanedOptions.size());
    for (const ProductOption& option : cleanedOptions) {
        // insert() replaces: walking backwards leaves the first spelling of each value.
        QHash<QString, QString> byKey;
        for (auto it = option.values.crbegin(); it != option.values.crend(); ++it) {
            byKey.insert(it->toLower(), *it);
        }
        spellings << byKey;
    }

    QList<VariantDraft> cleaned;
    cleaned.reserve(variants.size());
    QSet<QString> combinations;
    QSet<QString> barcodes;
    bool anyActive = false;
    for (const VariantDraft& variant : variants) {
        QStringList values;
        values.reserve(variant.optionValues.size());
        for (const QString& value : variant.optionValues) {
            values << value.trimmed();
        }
        // Built from the trimmed values before they take the options' spelling, so messages show
        // the variant as it was entered.
        const QString name = joinOptionValues(values);
        const auto badCombination = [&name] {
            refuse(u"variants.error.badCombination"_s,
                u"Variant \"@name\" does not match the product's options."_s, {{u"name"_s, name}});
        };
        // The counts must agree before the loop below, which uses the same index for values and
        // spellings. badCombination always throws, so neither a missing spelling nor the end
        // iterator is ever read.
        if (values.size() != cleanedOptions.size()) {
            badCombination();
        }
        for (qsizetype i = 0; i < values.size(); ++i) {
            const auto match = spellings[i].constFind(values[i].toLower());
            if (match == spellings[i].cend()) {
                badCombination();
            }
            values[i] = *match;
        }
        // By now the values carry the options' spelling, so two entries that differ only in case
        // or outer blanks meet on one key.
        const QString key = combinationKey(values);
        if (combinations.contains(key)) {
            refuse(u"variants.error.duplicateVariant"_s, u"Variant \"@name\" is listed twice."_s,
                {{u"name"_s, name}});
        }
        combinations.insert(key);
        // The sign is tested before the range checks, so a negative number gets the message
        // written for it.
        if (variant.salePrice < 0 || variant.costPrice < 0) {
            refuse(u"variants.error.negativePrice"_s, u"Variant \"@name\" has a negative price or cost."_s,
                {{u"name"_s, name}});
        }
        if (variant.initialStock < 0) {
            refuse(u"variants.error.negativeStock"_s, u"Variant \"@name\" has a negative initial stock."_s,
                {{u"name"_s, name}});
        }
        requireQuantityInRange(variant.initialStock, u"The initial stock of \""_s + name + u'"');
        requireMoneyInRange(variant.salePrice, u"The price of \""_s + name + u'"');
        requireMoneyInRange(variant.costPrice, u"The cost of \""_s + name + u'"');
        // Blank barcodes become none and may repeat across variants. Unlike option values,
        // barcodes are compared with case: "ab12" and "AB12" count as two different codes.
        std::optional<QString> barcode;
        if (variant.barcode && !variant.barcode->trimmed().isEmpty()) {
            barcode = variant.barcode->trimmed();
            if (barcodes.contains(*barcode)) {
                refuse(u"variants.error.duplicateBarcode"_s, u"Barcode \"@code\" is used by two variants."_s,
                    {{u"code"_s, *barcode}});
            }
            barcodes.insert(*barcode);
        }
        VariantDraft out = variant;
        out.optionValues = values;
        out.barcode = barcode;
        anyActive = anyActive || out.isActive;
        cleaned << out;
    }
    if (!anyActive) {
        refuse(u"variants.error.noActiveVariant"_s, u"At least one variant must be active."_s);
    }
    return cleaned;
}

// The barcode is compared as passed, without trimming. The variant is looked up first and its
// product second, and a variant whose product does not qualify gives none.
std::optional<VariantBarcodeMatch> VariantRepository::findByBarcode(Connection& c, const QString& barcode)
{
    QueryOptions options;
    options.where = u"barcode = ? AND is_active = 1"_s;
    options.args = {barcode};
    options.limit = 1;
    std::optional<ProductVariant> variant
        = c.selectFrom(kVariants, options).first<ProductVariant, RecordReader<ProductVariant>>();
    if (!variant) {
        return std::nullopt;
    }
    std::optional<Product> product = ProductRepository::getById(c, variant->productId);
    if (!product || !product->isActive || !product->hasVariants) {
        return std::nullopt;
    }
    return VariantBarcodeMatch{*std::move(product), *std::move(variant)};
}

QList<ProductVariant> VariantRepository::listForProduct(
    Connection& c, const QString& productId, bool includeInactive)
{
    QueryOptions options;
    options.where = includeInactive ? u"product_id = ?"_s : u"product_id = ? AND is_active = 1"_s;
    options.args = {productId};
    options.orderBy = u"position ASC, name ASC"_s;
    // Dropped variants keep their rows, so the full list of a product can outgrow the limit of one
    // save and has a larger limit of its own. A save leaves at most kMaxVariants rows in its
    // draft, which bounds the active list.
    options.limit = includeInactive ? kMaxListedVariants : kMaxVariants;
    return c.selectFrom(kVariants, options).all<ProductVariant, RecordReader<ProductVariant>>();
}

QList<ProductOption> VariantRepository::optionsForProduct(Connection& c, const QString& productId)
{
    QueryOptions options;
    options.where = u"product_id = ?"_s;
    options.args = {productId};
    options.orderBy = u"position ASC"_s;
    options.limit = kMaxOptions;
    return c.selectFrom(kOptions, options).all<ProductOption, RecordReader<ProductOption>>();
}

bool VariantRepository::isBarcodeTaken(
    Connection& c, const QString& barcode, const std::optional<QString>& ignoredVariantId)
{
    // Products are asked first, and one hit settles it: ignoredVariantId excuses a variant only,
    // not a product with the same code.
    QueryOptions product;
    product.columns = {u"id"_s};
    product.where = u"barcode = ?"_s;
    product.args = {barcode};
    product.limit = 1;
    if (c.selectFrom(kProducts, product).next()) {
        return true;
    }
    QueryOptions variant;
    variant.columns = {u"id"_s};
    variant.where = u"barcode = ?"_s;
    variant.args = {barcode};
    // Two rows are enough. At most one of them can be the ignored variant, so if a second exists,
    // it proves another holder.
    variant.limit = 2;
    Result holders = c.selectFrom(kVariants, variant);
    const int id = holders.column(u"id");
    while (holders.next()) {
        if (!ignoredVariantId || holders.row().text(id) != *ignoredVariantId) {
            return true;
        }
    }
    return false;
}

void VariantRepository::ensureVariantBarcodesFree(Connection& c, const VariationsDraft& draft)
{
    for (const VariantDraft& variant : draft.variants) {
        // Trims for itself because the draft need not have passed validateVariants yet; a blank
        // barcode has nothing to look up.
        const QString barcode = variant.barcode.value_or(QString()).trimmed();
        if (!barcode.isEmpty() && isBarcodeTaken(c, barcode, variant.id)) {
            throw ValidationException(trKey(u"variants.error.barcodeTaken"_s, {{u"code"_s, barcode}}));
        }
    }
}

// Refusals made here all come before the first write; a later failure, such as one in a stock
// booking, relies on the caller's transaction to undo the rows. The validators run even for input
// that is already clean, which passes through them unchanged, so direct callers get the same
// checks as the job.
VariationsSaveResult VariantRepository::saveVariations(Connection& tx, const QList<ProductOption>& options,
    const QString& productId, const QList<VariantDraft>& variants, const Actor& actor, QString now)
{
    const QList<ProductOption> cleanOptions = validateOptions(options);
    const QList<VariantDraft> cleanVariants = validateVariants(cleanOptions, variants);

    const Product product = requireProduct(tx, productId);
    // Both facts come from the product row as it was before the save. They decide later whether
    // stock has to move, and the row no longer tells once has_variants is set.
    const bool firstVariations = !product.hasVariants;
    const double formerStock = product.stockQty;

    QSet<QString> existing;
    // Inactive variants are included, so a draft that carries the id of a dropped variant brings
    // that row back instead of inserting a second one.
    for (const ProductVariant& variant : listForProduct(tx, productId, true)) {
        existing.insert(variant.id);
    }

    for (const VariantDraft& variant : cleanVariants) {
        if (!variant.barcode) {
            continue;
        }
        // Only an id that belongs to this product excuses its own barcode. A foreign id will lead
        // to an insert below, so the row that holds it counts as any other holder. The lookup sees
        // the rows as they stand before this save.
        const std::optional<QString> ignored
            = variant.id && existing.contains(*variant.id) ? variant.id : std::nullopt;
        if (isBarcodeTaken(tx, *variant.barcode, ignored)) {
            refuse(u"variants.error.barcodeTaken"_s,
                u"Barcode \"@code\" is already used by another product or variant."_s,
                {{u"code"_s, *variant.barcode}});
        }
    }

    // The id of another product's option would collide with that row: such an option gets a new id.
    QSet<QString> takenOptionIds;
    for (const ProductOption& option : cleanOptions) {
        if (!option.id.isEmpty()) {
            QueryOptions holder;
            holder.columns = {u"id"_s};
            holder.where = u"id = ? AND product_id <> ?"_s;
            holder.args = {option.id, productId};
            holder.limit = 1;
            if (tx.selectFrom(kOptions, holder).next()) {
                takenOptionIds.insert(option.id);
            }
        }
    }
    // The old options must go before the new ones are inserted, because a kept id would otherwise
    // collide with its own former row. Since the rows are inserted afresh, created_at is reset
    // too.
    tx.remove(kOptions, u"product_id = ?"_s, {productId});
    for (qsizetype i = 0; i < cleanOptions.size(); ++i) {
        const ProductOption& option = cleanOptions[i];
        // An example with the ids "a", "a" and an empty one: the first option keeps "a", which
        // then joins the taken ids, and the other two get new ids. If another product holds "a",
        // all three get new ids.
        const bool keepsId = !option.id.isEmpty() && !takenOptionIds.contains(option.id);
        // A repeated id (a copied option) is given a new one as well.
        const QString id = keepsId ? option.id : newId();
        takenOptionIds.insert(id);
        insert(tx, kOptions,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, option.name},
                {u"values_json"_s, encodeStringList(option.values)}, {u"position"_s, static_cast<int>(i)},
                {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }

    QSet<QString> kept;
    // Initial stock is collected here and booked later, because a variant can take stock only once
    // has_variants is set.
    QList<std::pair<QString, double>> created; // new variant id, initial stock
    int activeCount = 0;
    for (qsizetype i = 0; i < cleanVariants.size(); ++i) {
        const VariantDraft& variant = cleanVariants[i];
        activeCount += variant.isActive ? 1 : 0;
        // These columns are shared by update and insert. stock_qty is left out on purpose of the
        // update path: stock changes go through changeStock, so that the journal rows still add up
        // to it. The position follows the draft's order, starting at 0.
        QVariantMap values{{u"name"_s, joinOptionValues(variant.optionValues)},
            {u"option_values_json"_s, encodeStringList(variant.optionValues)},
            {u"barcode"_s, variant.barcode ? QVariant(*variant.barcode) : QVariant()},
            {u"sale_price"_s, variant.salePrice}, {u"cost_price"_s, variant.costPrice},
            {u"is_active"_s, variant.isActive ? 1 : 0}, {u"position"_s, static_cast<int>(i)},
            {u"updated_at"_s, now}};
        // A draft whose id is unknown to this product falls through to the insert and gets a new
        // id, so another product's variant is never overwritten.
        if (variant.id && existing.contains(*variant.id)) {
            updateById(tx, kVariants, *variant.id, values);
            kept.insert(*variant.id);
            continue;
        }
        const QString id = newId();
        values.insert(u"id"_s, id);
        values.insert(u"product_id"_s, productId);
        // Starts at zero even when the draft has initial stock; the booking further down brings
        // the amount in together with its journal row. Writing it here as well would count it
        // twice.
        values.insert(u"stock_qty"_s, 0.0);
        values.insert(u"created_at"_s, now);
        insert(tx, kVariants, values);
        kept.insert(id);
        created.append({id, variant.initialStock});
    }
    // What remains is what the draft left out. Rows that were inactive already are written again
    // too, which renews their updated_at.
    for (const QString& id : std::as_const(existing)) {
        if (!kept.contains(id)) {
            updateById(tx, kVariants, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
        }
    }

    const std::optional<FirstVariant> first = firstActiveVariant(tx, productId);
    // Only the switch from no variants to variants moves stock, and a product at exactly zero
    // needs no booking. A former stock of 7 is booked as -7 on the product and then +7 on the
    // first active variant, so the total stays the same.
    const bool moveStock = firstVariations && formerStock != 0.0 && first;
    if (moveStock) {
        // Booked while the product is still without variants: afterwards the product's own stock
        // can no longer be changed.
        ProductRepository::changeStock(tx,
            variantsStockChange(u"adjustment"_s, productId, -formerStock, std::nullopt,
                trWithFallback(u"variants.reason.movedToVariant"_s, u"Moved to variant @name"_s,
                    {{u"name"_s, first->name}}),
                true),
            actor, now);
    }
    // The flag changes between the two bookings: the first needs a product without variants, the
    // second one with them.
    updateById(tx, kProducts, productId, {{u"has_variants"_s, 1}, {u"updated_at"_s, now}});
    if (moveStock) {
        // Negative stock is allowed here because a former stock of -2 has to arrive on the variant
        // as -2 and must not be refused.
        ProductRepository::changeStock(tx,
            variantsStockChange(u"adjustment"_s, productId, formerStock, first->id,
                trWithFallback(u"variants.reason.movedFromProduct"_s, u"Moved from the product stock"_s),
                true),
            actor, now);
    }
    for (const auto& [id, initialStock] : std::as_const(created)) {
        // A zero initial stock leaves no journal row. If the first active variant is new and also
        // received the former product stock, both add up: 7 moved and 5 initial give 12.
        if (initialStock > 0) {
            ProductRepository::changeStock(tx,
                variantsStockChange(u"in"_s, productId, initialStock, id,
                    trWithFallback(u"variants.reason.initialStock"_s, u"Initial stock"_s), false),
                actor, now);
        }
    }
    // Comes last, since the updates above can switch variants on or off without any stock booking,
    // and the product's figures follow its active variants.
    ProductRepository::syncStockFromVariants(tx, productId, now);

    return {product.name, static_cast<int>(cleanOptions.size()), activeCount,
        listForProduct(tx, productId, true)};
}

std::optional<QString> VariantRepository::removeVariations(
    Connection& tx, const QString& productId, const Actor& actor, QString now)
{
    const Product product = requireProduct(tx, productId);
    if (!product.hasVariants) {
        return std::nullopt;
    }
    const QString note
        = trWithFallback(u"variants.reason.removed"_s, u"Variations removed — stock kept on the product"_s);
    // Only active variants give back stock; an inactive one keeps its quantity. Active stocks of 3
    // and -1 are booked out as -3 and +1, and the product receives 2.
    double sum = 0;
    for (const ProductVariant& variant : listForProduct(tx, productId, false)) {
        if (variant.stockQty != 0.0) {
            // Must run while has_variants is still 1 and the variants are still active, so before
            // the updates below.
            ProductRepository::changeStock(tx,
                variantsStockChange(u"adjustment"_s, productId, -variant.stockQty, variant.id, note, true),
                actor, now);
            sum += variant.stockQty;
        }
    }
    tx.update(kVariants, {{u"is_active"_s, 0}, {u"updated_at"_s, now}}, u"product_id = ?"_s, {productId});
    tx.remove(kOptions, u"product_id = ?"_s, {productId});
    // The stock is set to 0 along with the flag, because the row may still hold the total taken
    // from the variants. The booking of sum then starts from nothing; starting from an old total
    // of 2, it would end at 4.
    updateById(
        tx, kProducts, productId, {{u"has_variants"_s, 0}, {u"stock_qty"_s, 0.0}, {u"updated_at"_s, now}});
    // Skipped when nothing is left to bring back, as with variants at 3 and -3. The stock of 0
    // written above is then already right.
    if (sum != 0.0) {
        ProductRepository::changeStock(
            tx, variantsStockChange(u"adjustment"_s, productId, sum, std::nullopt, note, true), actor, now);
    }
    return product.name;
}

QCoro::Task<std::optional<VariantBarcodeMatch>> VariantRepository::findByBarcode(QString barcode) const
{
    // The lambda captures values but no this, and the call with a Connection picks the static
    // core. The other read jobs below work the same way.
    co_return co_await db().run([barcode](Connection& c) { return findByBarcode(c, barcode); });
}

QCoro::Task<QList<ProductVariant>> VariantRepository::listForProduct(
    QString productId, bool includeInactive) const
{
    co_return co_await db().run([productId, includeInactive](
                                    Connection& c) { return listForProduct(c, productId, includeInactive); });
}

QCoro::Task<QList<ProductOption>> VariantRepository::optionsForProduct(QString productId) const
{
    co_return co_await db().run([productId](Connection& c) { return optionsForProduct(c, productId); });
}

QCoro::Task<bool> VariantRepository::isBarcodeTaken(
    QString barcode, std::optional<QString> ignoredVariantId) const
{
    co_return co_await db().run(
        [barcode, ignoredVariantId](Connection& c) { return isBarcodeTaken(c, barcode, ignoredVariantId); });
}

QCoro::Task<> VariantRepository::ensureVariantBarcodesFree(VariationsDraft draft) const
{
    co_await db().run([draft](Connection& c) { ensureVariantBarcodesFree(c, draft); });
}

QCoro::Task<QList<ProductVariant>> VariantRepository::saveVariations(
    QList<ProductOption> options, QString productId, QList<VariantDraft> variants) const
{
    // The checks run here, before any job: a refused draft never reaches the database.
    const QList<ProductOption> cleanOptions = validateOptions(options);
    const QList<VariantDraft> cleanVariants = validateVariants(cleanOptions, variants);
    // The core runs inside the write with its transaction, actor and time. The second lambda makes
    // the audit text and events from the core's result, so the product name and counts are those
    // that were saved.
    const VariationsSaveResult saved = co_await write(
        currentActor(),
        [cleanOptions, productId, cleanVariants](Connection& tx, const Actor& actor, const QString& now) {
            return saveVariations(tx, cleanOptions, productId, cleanVariants, actor, now);
        },
        [productId](const VariationsSaveResult& result) {
            return WriteNotice{kAction,
                u"Variations of \""_s + result.productName + u"\": "_s + numberText(result.optionCount)
                    + u" option(s), "_s + numberText(result.activeVariantCount) + u" active variant(s)"_s,
                u"product"_s, productId, variationEvents(productId)};
        });
    co_return saved.variants;
}

QCoro::Task<> VariantRepository::removeVariations(QString productId) const
{
    const std::optional<QString> removedFrom = co_await write(
        currentActor(),
        [productId](Connection& tx, const Actor& actor, const QString& now) {
            return removeVariations(tx, productId, actor, now);
        },
        [productId](const std::optional<QString>& name) {
            // The name doubles as the sign that something was written; without it the notice stays
            // empty.
            if (!name) {
                return WriteNotice{};
            }
            return WriteNotice{kAction, u"Variations of \""_s + *name + u"\" removed"_s, u"product"_s,
                productId, variationEvents(productId)};
        });
    Q_UNUSED(removedFrom)
}

} // namespace zavod
