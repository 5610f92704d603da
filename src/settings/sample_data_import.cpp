// The import of a demo activity as one transaction: what a kill or a failure leaves is either the
// whole activity with its record or nothing, so the removal always finds what exists.
#include "core/clock.h"
#include "core/errors.h"
#include "data/settings_repository.h"
#include "products/addon_repository.h"
#include "products/category_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"
#include "settings/sample_catalogue.h"
#include "settings/sample_data_repository.h"

#include <QHash>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Passed with each opening stock booked here, which ties those stock changes to the demo import.
const QString kReferenceType = u"demo_import"_s;

// How an activity's add-on group was found: made now, switched back on or reused.
struct ResolvedGroup {
    // Set in all three cases. The two flags are never both true, and both stay false for a group
    // that was already active.
    QString id;
    bool created = false;
    bool reactivated = false;
};

// Every combination of the options' values, the first option outermost.
QList<QList<const SampleOptionValue*>> combinationsOf(const QList<SampleOption>& options)
{
    // Starts with one empty combination, because each option extends what is there and an empty
    // list would stay empty. Sizes S, M and flavours A, B grow it from one empty entry to S, M and
    // then to SA, SB, MA, MB. An option without values would leave no combinations at all.
    QList<QList<const SampleOptionValue*>> combinations{{}};
    for (const SampleOption& option : options) {
        QList<QList<const SampleOptionValue*>> next;
        for (const QList<const SampleOptionValue*>& prefix : std::as_const(combinations)) {
            for (const SampleOptionValue& value : option.values) {
                next.append(prefix);
                // Stores a pointer to the catalogue's own value, which works because the options
                // come from the static list and are not copied on the way.
                next.last().append(&value);
            }
        }
        combinations = std::move(next);
    }
    return combinations;
}

// The steps of one import, on the transaction's connection.
class ImportSteps {
public:
    // Keeps references only, so the connection, plan, actor and time must outlive this object;
    // importActivity holds it as a local for that reason.
    ImportSteps(Connection& tx, const SampleImportPlan& plan, const Actor& actor, const QString& now)
        : m_tx(tx)
        , m_plan(plan)
        , m_actor(actor)
        , m_now(now)
    {
    }

    QString text(const QString& en, const QString& ar) const { return sampleText(en, ar, m_plan.arabic); }
    qint64 price(qint64 hundredths, qint64 whole) const
    {
        return scaleSamplePrice(hundredths, whole, m_plan.decimals);
    }

    // The variant is null for a product without options. Stock goes in as a change and is never
    // written on the product, so each caller must have saved the product or variant first.
    void bookOpeningStock(const QString& productId, double qty, const std::optional<QString>& variantId)
    {
        ProductRepository::changeStock(m_tx,
            StockChange{
                u"in"_s, productId, qty, variantId, m_plan.stockNote, false, std::nullopt, kReferenceType},
            m_actor, m_now);
    }

    // Finds, reactivates or creates the activity's category into the record.
    void resolveCategory(const SampleActivity& activity, SampleDataImportRecord& record)
    {
        // Only the name in the plan's language is looked up, so an import in Arabic does not look
        // for the category's English name.
        const QString name = text(activity.categoryEn, activity.categoryAr);
        if (const std::optional<NamedRow> found = SampleDataRepository::findCategoryByName(m_tx, name)) {
            record.category = found->id;
            // A category that was already active leaves both flags untouched, so the record shows
            // that the import did not alter it.
            if (!found->isActive) {
                CategoryRepository::reactivate(m_tx, found->id, m_actor, m_now);
                record.categoryReactivated = true;
            }
            return;
        }
        Category created;
        created.name = name;
        record.category = CategoryRepository::create(m_tx, created, m_actor, m_now).id;
        record.categoryCreated = true;
    }

    // Only fills in the fields; the caller saves the product. The sample's stock is left out on
    // purpose, since it is booked separately once the product exists.
    Product productFor(const SampleProduct& sample, const QString& barcode,
        const std::optional<QString>& categoryId, const std::optional<QString>& picture) const
    {
        Product product;
        product.id = newId();
        product.barcode = barcode;
        product.name = text(sample.nameEn, sample.nameAr);
        product.categoryId = categoryId;
        product.costPrice = price(sample.cost, sample.costWhole);
        product.salePrice = price(sample.price, sample.priceWhole);
        // A quantity and not money, so it is not scaled to the currency.
        product.lowStockThreshold = sample.lowStock;
        product.unit = sample.unit;
        product.imagePath = picture;
        // Counts from the plan's day: 2 gives the day after tomorrow and -1 yesterday. Without a
        // number of days the product gets no expiry date.
        if (sample.expiryDays) {
            product.expiryDate = m_plan.today.addDays(*sample.expiryDays);
        }
        return product;
    }

    // Saves the product's options and variants, then books each variant's opening stock.
    // Returns the number of variants.
    int importVariants(const SampleActivity& activity, int index, const QString& productId)
    {
        const SampleProduct& sample = activity.products.at(index);
        QList<ProductOption> options;
        for (const SampleOption& option : sample.options) {
            ProductOption stored;
            stored.productId = productId;
            stored.name = text(option.nameEn, option.nameAr);
            for (const SampleOptionValue& value : option.values) {
                stored.values.append(text(value.nameEn, value.nameAr));
            }
            // The size before appending, so positions run 0, 1, 2 in catalogue order.
            stored.position = int(options.size());
            options.append(stored);
        }
        const QList<QList<const SampleOptionValue*>> combinations = combinationsOf(sample.options);
        const int count = int(combinations.size());
        // Asks for all the barcodes in one call, one for each combination and in the same order,
        // because index v below reads both lists. An entry may be empty, and that variant is then
        // drafted without a barcode.
        const QList<std::optional<QString>> barcodes
            = SampleDataRepository::nextFreeSampleBarcodes(m_tx, activity.number, index, count);
        QList<VariantDraft> drafts;
        for (int v = 0; v < count; ++v) {
            VariantDraft draft;
            // Each variant starts from the product's amounts and adds the delta of each of its
            // values. With two decimals the medium birthday cake comes to 1000 + 450 = 1450 cost
            // and 2200 + 1000 = 3200 price. Every part is scaled before it is added, because the
            // whole column cannot be derived from the hundredths.
            draft.costPrice = price(sample.cost, sample.costWhole);
            draft.salePrice = price(sample.price, sample.priceWhole);
            for (const SampleOptionValue* value : combinations.at(v)) {
                draft.optionValues.append(text(value->nameEn, value->nameAr));
                draft.costPrice += price(value->costDelta, value->costDeltaWhole);
                draft.salePrice += price(value->priceDelta, value->priceDeltaWhole);
            }
            draft.barcode = barcodes.at(v);
            drafts.append(draft);
        }
        // The options are validated first, since the drafts are checked against the cleaned
        // options.
        const QList<ProductOption> cleanOptions = VariantRepository::validateOptions(options);
        const QList<VariantDraft> cleanDrafts = VariantRepository::validateVariants(cleanOptions, drafts);
        const QList<ProductVariant> saved
            = VariantRepository::saveVariations(m_tx, cleanOptions, productId, cleanDrafts, m_actor, m_now)
                  .variants;
        for (int v = 0; v < count; ++v) {
            // Stocks are listed by combination index, the order combinationsOf produces. A missing
            // entry counts as 0, and such a variant is saved without any stock booked.
            const double stock = v < sample.variantStocks.size() ? sample.variantStocks.at(v) : 0;
            if (stock <= 0) {
                continue;
            }
            const QString name = drafts.at(v).name();
            // Matched by name and not by position, so the order of the saved variants does not
            // matter. The draft's name must equal the saved one for its stock to be booked.
            for (const ProductVariant& variant : saved) {
                if (variant.name == name) {
                    bookOpeningStock(productId, stock, variant.id);
                    break;
                }
            }
        }
        return count;
    }

    // An existing group is used as it stands: its own limits and add-ons are kept and the
    // catalogue's are not applied, even when it is switched back on. Only a new group takes its
    // contents from the catalogue.
    ResolvedGroup resolveAddonGroup(const SampleAddonGroup& group)
    {
        const QString name = text(group.nameEn, group.nameAr);
        if (const std::optional<NamedRow> found = SampleDataRepository::findAddonGroupByName(m_tx, name)) {
            if (found->isActive) {
                return ResolvedGroup{found->id, false, false};
            }
            AddonRepository::setGroupActive(m_tx, found->id, true, m_actor, m_now);
            return ResolvedGroup{found->id, false, true};
        }
        AddonGroupInput input;
        input.name = name;
        input.minSelect = group.minSelect;
        input.maxSelect = group.maxSelect;
        for (const SampleAddon& addon : group.addons) {
            input.addons.append(AddonDraft{
                std::nullopt, text(addon.nameEn, addon.nameAr), price(addon.price, addon.priceWhole), true});
        }
        return ResolvedGroup{AddonRepository::saveGroup(m_tx, input, m_actor, m_now).id, true, false};
    }

private:
    Connection& m_tx;
    const SampleImportPlan& m_plan;
    const Actor& m_actor;
    const QString& m_now;
};

} // namespace

// Runs entirely on the caller's transaction and reports failure by throwing, so the caller must
// roll back on an exception. The category comes first because the products need its id, then each
// product with its stock and groups, and the log last.
SampleImportOutcome SampleDataRepository::importActivity(
    Connection& tx, const SampleImportPlan& plan, const Actor& actor, const QString& now)
{
    // Checked before anything is written.
    const SampleActivity* activity = findSampleActivity(plan.key);
    if (!activity) {
        throw ValidationException(u"Unknown demo activity \""_s + plan.key + u"\""_s);
    }
    // Read inside the transaction, so two imports of one activity cannot both pass.
    const std::optional<QString> stored
        = SettingsRepository::get(tx, QString::fromUtf16(kSampleDataImportKey));
    // No stored log means that nothing has been imported yet, so an empty one is used.
    SampleDataImportLog log = stored ? sampleImportLogFromJson(*stored) : SampleDataImportLog{};
    if (log.contains(plan.key)) {
        throw ValidationException(plan.alreadyImportedMessage);
    }

    ImportSteps steps(tx, plan, actor, now);
    SampleImportOutcome outcome;
    // A reference into the outcome, so what the steps add to the record is also what the caller
    // receives.
    SampleDataImportRecord& record = outcome.record;
    steps.resolveCategory(*activity, record);
    // Maps a group's key to its id for this import. The two restaurant dishes that share sauce and
    // extras resolve them once, and each group enters the record at most once.
    QHash<QString, QString> resolvedGroups;
    for (int index = 0; index < activity->products.size(); ++index) {
        const SampleProduct& sample = activity->products.at(index);
        const QString barcode = nextDemoBarcode(tx, activity->number, index);
        // The list of pictures may be shorter than the products or have gaps; such a product is
        // imported without a picture.
        const std::optional<QString> picture
            = index < plan.pictures.size() ? plan.pictures.at(index) : std::nullopt;
        const Product product = ProductRepository::create(
            tx, steps.productFor(sample, barcode, record.category, picture), actor, now);
        record.products.append(product.id);
        if (picture) {
            record.images.append(*picture);
        }
        // With options, the stock belongs to the variants and the sample's own stock is not read.
        // Otherwise a stock of 0 books nothing.
        if (!sample.options.isEmpty()) {
            outcome.variants += steps.importVariants(*activity, index, product.id);
        } else if (sample.stock > 0) {
            steps.bookOpeningStock(product.id, sample.stock, std::nullopt);
        }
        if (sample.addonGroups.isEmpty()) {
            continue;
        }
        QStringList groupIds;
        for (const QString& groupKey : sample.addonGroups) {
            if (!resolvedGroups.contains(groupKey)) {
                const SampleAddonGroup* group = activity->addonGroup(groupKey);
                // A key the activity does not define is skipped, and the product keeps its other
                // groups.
                if (!group) {
                    continue;
                }
                const ResolvedGroup resolved = steps.resolveAddonGroup(*group);
                // A group that was already active is linked to the product but not recorded,
                // because the import neither made nor changed it.
                if (resolved.created) {
                    record.addonGroups.append(resolved.id);
                    ++outcome.groupsCreated;
                } else if (resolved.reactivated) {
                    record.addonGroupsReactivated.append(resolved.id);
                }
                resolvedGroups.insert(groupKey, resolved.id);
            }
            // Keeps the order in which the product lists its groups.
            groupIds.append(resolvedGroups.value(groupKey));
        }
        AddonRepository::setGroupsForProduct(tx, product.id, groupIds, actor, now);
    }
    record.importedAt = now;
    // The other activities' records stay in the log, which is written back whole on the same
    // transaction as the products, so neither can be committed without the other.
    log.insert(plan.key, record);
    writeImportLog(tx, sampleImportLogToJson(log), now);
    return outcome;
}

} // namespace zavod
