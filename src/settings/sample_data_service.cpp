#include "settings/sample_data_service.h"

#include "core/audit_sink.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "products/product_image_service.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <exception>
#include <optional>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using Repositories = SampleDataService::Repositories;

const QString kReferenceType = u"demo_import"_s;

struct ImportSettings {
    bool arabic = false;
    int decimals = 2;
    QString stockNote;
};

// How an activity's add-on group was found: made now, switched back on or reused.
struct ResolvedGroup {
    QString id;
    bool created = false;
    bool reactivated = false;
};

QCoro::Task<SampleDataImportLog> readLog(Repositories r)
{
    const std::optional<QString> text = co_await r.settings.get(QString::fromUtf16(kSampleDataImportKey));
    co_return text ? sampleImportLogFromJson(*text) : SampleDataImportLog{};
}

QCoro::Task<> writeLog(Repositories r, SampleDataImportLog log)
{
    co_await r.sampleData.writeImportLog(std::move(log));
}

QCoro::Task<QString> languageOf(Repositories r)
{
    const QString current = AppTranslations::instance().currentLanguage();
    if (!current.isEmpty()) {
        co_return current;
    }
    co_return co_await r.settings.getOr(u"locale"_s, u"en"_s);
}

QCoro::Task<int> decimalsOf(Repositories r)
{
    const std::optional<QString> stored = co_await r.settings.get(u"currency_decimal_places"_s);
    bool ok = false;
    const int decimals = stored ? stored->trimmed().toInt(&ok) : 0;
    co_return ok&& decimals >= 0 && decimals <= 4 ? decimals : currentMoneySettings().decimals;
}

// The stored picture name, or none: a missing asset or a failed store only costs the picture.
QCoro::Task<std::optional<QString>> storePicture(std::optional<int> number)
{
    ProductImageService* images = services().find<ProductImageService>();
    if (!number || !images) {
        co_return std::nullopt;
    }
    QFile asset(samplePictureResource(*number));
    if (!asset.open(QIODevice::ReadOnly)) {
        co_return std::nullopt;
    }
    const QByteArray bytes = asset.readAll();
    try {
        co_return co_await images->importImage(bytes);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

void deletePictures(const QStringList& names)
{
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        for (const QString& name : names) {
            images->deleteImage(name);
        }
    }
}

// Every combination of the options' values, the first option outermost.
QList<QList<const SampleOptionValue*>> combinationsOf(const QList<SampleOption>& options)
{
    QList<QList<const SampleOptionValue*>> combinations{{}};
    for (const SampleOption& option : options) {
        QList<QList<const SampleOptionValue*>> next;
        for (const QList<const SampleOptionValue*>& prefix : std::as_const(combinations)) {
            for (const SampleOptionValue& value : option.values) {
                next.append(prefix);
                next.last().append(&value);
            }
        }
        combinations = std::move(next);
    }
    return combinations;
}

// Saves the product's options and variants, then books each variant's opening stock. Returns the
// number of variants.
QCoro::Task<int> importVariants(
    Repositories r, const SampleActivity* activity, int index, QString productId, ImportSettings settings)
{
    const SampleProduct& sample = activity->products.at(index);
    QList<ProductOption> options;
    for (const SampleOption& option : sample.options) {
        ProductOption stored;
        stored.productId = productId;
        stored.name = sampleText(option.nameEn, option.nameAr, settings.arabic);
        for (const SampleOptionValue& value : option.values) {
            stored.values.append(sampleText(value.nameEn, value.nameAr, settings.arabic));
        }
        stored.position = int(options.size());
        options.append(stored);
    }
    const QList<QList<const SampleOptionValue*>> combinations = combinationsOf(sample.options);
    const int activityNumber = activity->number;
    const int count = int(combinations.size());
    const QList<std::optional<QString>> barcodes
        = co_await r.sampleData.nextFreeSampleBarcodes(activityNumber, index, count);
    QList<VariantDraft> drafts;
    for (int v = 0; v < count; ++v) {
        VariantDraft draft;
        draft.costPrice = scaleSamplePrice(sample.cost, sample.costWhole, settings.decimals);
        draft.salePrice = scaleSamplePrice(sample.price, sample.priceWhole, settings.decimals);
        for (const SampleOptionValue* value : combinations.at(v)) {
            draft.optionValues.append(sampleText(value->nameEn, value->nameAr, settings.arabic));
            draft.costPrice += scaleSamplePrice(value->costDelta, value->costDeltaWhole, settings.decimals);
            draft.salePrice += scaleSamplePrice(value->priceDelta, value->priceDeltaWhole, settings.decimals);
        }
        draft.barcode = barcodes.at(v);
        drafts.append(draft);
    }
    const QList<ProductVariant> saved = co_await r.variants.saveVariations(options, productId, drafts);
    for (int v = 0; v < count; ++v) {
        const double stock = v < sample.variantStocks.size() ? sample.variantStocks.at(v) : 0;
        if (stock <= 0) {
            continue;
        }
        const QString name = drafts.at(v).name();
        for (const ProductVariant& variant : saved) {
            if (variant.name == name) {
                co_await r.products.changeStock(StockChange{u"in"_s, productId, stock, variant.id,
                    settings.stockNote, false, std::nullopt, kReferenceType});
                break;
            }
        }
    }
    co_return count;
}

QCoro::Task<ResolvedGroup> resolveAddonGroup(
    Repositories r, const SampleAddonGroup* group, ImportSettings settings)
{
    const QString name = sampleText(group->nameEn, group->nameAr, settings.arabic);
    const std::optional<NamedRow> existing = co_await r.sampleData.findAddonGroupByName(name);
    if (existing) {
        if (existing->isActive) {
            co_return ResolvedGroup{existing->id, false, false};
        }
        co_await r.addons.setGroupActive(existing->id, true);
        co_return ResolvedGroup{existing->id, false, true};
    }
    AddonGroupInput input;
    input.name = name;
    input.minSelect = group->minSelect;
    input.maxSelect = group->maxSelect;
    for (const SampleAddon& addon : group->addons) {
        input.addons.append(AddonDraft{std::nullopt, sampleText(addon.nameEn, addon.nameAr, settings.arabic),
            scaleSamplePrice(addon.price, addon.priceWhole, settings.decimals), true});
    }
    const AddonGroup stored = co_await r.addons.saveGroup(input);
    co_return ResolvedGroup{stored.id, true, false};
}

Product productFor(const SampleProduct& sample, const ImportSettings& settings, const QString& barcode,
    const std::optional<QString>& categoryId, const std::optional<QString>& picture, const QDate& today)
{
    Product product;
    product.id = newId();
    product.barcode = barcode;
    product.name = sampleText(sample.nameEn, sample.nameAr, settings.arabic);
    product.categoryId = categoryId;
    product.costPrice = scaleSamplePrice(sample.cost, sample.costWhole, settings.decimals);
    product.salePrice = scaleSamplePrice(sample.price, sample.priceWhole, settings.decimals);
    product.lowStockThreshold = sample.lowStock;
    product.unit = sample.unit;
    product.imagePath = picture;
    if (sample.expiryDays) {
        product.expiryDate = today.addDays(*sample.expiryDays);
    }
    return product;
}

QString importDetails(const QString& key, int products, int variants, int groups)
{
    QString text = u"Demo data \""_s + key + u"\" imported: "_s + QString::number(products) + u" products"_s;
    if (variants > 0) {
        text += u", "_s + QString::number(variants) + u" variants"_s;
    }
    if (groups > 0) {
        text += u", "_s + QString::number(groups) + u" add-on groups"_s;
    }
    return text;
}

QCoro::Task<SampleDataImportResult> importFlow(Repositories r, QString key)
{
    const SampleActivity* activity = findSampleActivity(key);
    if (!activity) {
        throw ValidationException(u"Unknown demo activity \""_s + key + u"\""_s);
    }
    SampleDataImportLog log = co_await readLog(r);
    if (log.contains(key)) {
        throw ValidationException(
            trKey(u"demoData.alreadyImported"_s, {{u"activity"_s, trKey(u"demoData.activity."_s + key)}}));
    }
    ImportSettings settings;
    settings.arabic = co_await languageOf(r) == u"ar"_s;
    settings.decimals = co_await decimalsOf(r);
    settings.stockNote
        = settings.arabic ? u"رصيد افتتاحي (بيانات تجريبية)"_s : u"Opening stock (demo data)"_s;
    const QDate today = Clock::current().now().toLocalTime().date();

    SampleDataImportRecord record;
    bool touched = false;
    int variants = 0;
    int groupsCreated = 0;
    std::optional<QString> unrecordedPicture;
    std::exception_ptr failure;
    try {
        const QString categoryName = sampleText(activity->categoryEn, activity->categoryAr, settings.arabic);
        const std::optional<NamedRow> category = co_await r.sampleData.findCategoryByName(categoryName);
        if (category) {
            record.category = category->id;
            if (!category->isActive) {
                co_await r.categories.reactivate(category->id);
                record.categoryReactivated = true;
                touched = true;
            }
        } else {
            Category created;
            created.name = categoryName;
            const Category stored = co_await r.categories.create(created);
            record.category = stored.id;
            record.categoryCreated = true;
            touched = true;
        }

        QHash<QString, QString> resolvedGroups;
        const int activityNumber = activity->number;
        for (int index = 0; index < activity->products.size(); ++index) {
            const SampleProduct& sample = activity->products.at(index);
            const QString barcode = co_await r.sampleData.nextDemoBarcode(activityNumber, index);
            unrecordedPicture = co_await storePicture(sample.picture);
            const Product stored = co_await r.products.create(
                productFor(sample, settings, barcode, record.category, unrecordedPicture, today));
            record.products.append(stored.id);
            if (unrecordedPicture) {
                record.images.append(*unrecordedPicture);
                unrecordedPicture.reset();
            }
            touched = true;
            if (!sample.options.isEmpty()) {
                variants += co_await importVariants(r, activity, index, stored.id, settings);
            } else if (sample.stock > 0) {
                co_await r.products.changeStock(StockChange{u"in"_s, stored.id, sample.stock, std::nullopt,
                    settings.stockNote, false, std::nullopt, kReferenceType});
            }
            if (sample.addonGroups.isEmpty()) {
                continue;
            }
            QStringList groupIds;
            for (const QString& groupKey : sample.addonGroups) {
                if (!resolvedGroups.contains(groupKey)) {
                    const SampleAddonGroup* group = activity->addonGroup(groupKey);
                    if (!group) {
                        continue;
                    }
                    const ResolvedGroup resolved = co_await resolveAddonGroup(r, group, settings);
                    if (resolved.created) {
                        record.addonGroups.append(resolved.id);
                        ++groupsCreated;
                    } else if (resolved.reactivated) {
                        record.addonGroupsReactivated.append(resolved.id);
                    }
                    touched = touched || resolved.created || resolved.reactivated;
                    resolvedGroups.insert(groupKey, resolved.id);
                }
                groupIds.append(resolvedGroups.value(groupKey));
            }
            co_await r.addons.setGroupsForProduct(stored.id, groupIds);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // A picture stored for a product that was never written belongs to nothing.
        if (unrecordedPicture) {
            deletePictures({*unrecordedPicture});
        }
    }
    if (touched) {
        record.importedAt = nowIso();
        log.insert(key, record);
        co_await writeLog(r, log);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    const int products = int(record.products.size());
    co_await logAudit(AuditRequest{
        u"demo_data.import"_s, importDetails(key, products, variants, groupsCreated), u"product"_s, {}, {}});
    co_return SampleDataImportResult{products};
}

QCoro::Task<SampleDataRemoveResult> removeFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    if (log.isEmpty()) {
        co_return SampleDataRemoveResult{};
    }
    const SampleDataRemoveResult result = co_await r.sampleData.removeImported(log.values());
    deletePictures(result.images);
    co_await writeLog(r, {});
    co_return result;
}

QCoro::Task<QSet<QString>> importedFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    co_return QSet<QString>(log.keyBegin(), log.keyEnd());
}

QCoro::Task<int> activeCountFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    QStringList ids;
    for (const SampleDataImportRecord& record : log) {
        ids.append(record.products);
    }
    co_return ids.isEmpty() ? 0 : co_await r.sampleData.countActiveProducts(ids);
}

} // namespace

SampleDataService::SampleDataService(DatabaseService& db)
    : m_repos{ProductRepository(db), VariantRepository(db), AddonRepository(db), CategoryRepository(db),
        SettingsRepository(db), SampleDataRepository(db)}
{
}

QCoro::Task<SampleDataImportResult> SampleDataService::importActivity(QString key) const
{
    return importFlow(m_repos, std::move(key));
}

QCoro::Task<SampleDataRemoveResult> SampleDataService::removeActivity() const
{
    return removeFlow(m_repos);
}

QCoro::Task<QSet<QString>> SampleDataService::importedActivities() const
{
    return importedFlow(m_repos);
}

QCoro::Task<int> SampleDataService::activeImportedProducts() const
{
    return activeCountFlow(m_repos);
}

QCoro::Task<SampleDataImportLog> SampleDataService::readImportLog() const
{
    return readLog(m_repos);
}

QCoro::Task<> SampleDataService::writeImportLog(SampleDataImportLog log) const
{
    return writeLog(m_repos, std::move(log));
}

QCoro::Task<QString> SampleDataService::language() const
{
    return languageOf(m_repos);
}

QCoro::Task<int> SampleDataService::currencyDecimals() const
{
    return decimalsOf(m_repos);
}

} // namespace zavod
