/*
 * Holds the state of an open product form and turns it into a product to store. The constructor
 * fills the fields from an edited product or with defaults, loadSections then brings in variations
 * and add-on groups, and save settles the variations, builds the product and hands everything to
 * the actions. The form may be destroyed during a wait, so after a co_await the methods test
 * stillAlive before touching a member. Picture files imported here belong to the form until a
 * product stores them; m_storedPictures records which ones must not be deleted.
 */
#include "products/product_form_state.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "products/barcodes.h"
#include "products/product_addon_links.h"
#include "products/product_image_service.h"
#include "products/product_units.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The first and last day the picker offers; pickExpiryDate also clamps its starting day to them.
const QDate kFirstExpiryDay(2000, 1, 1);
const QDate kLastExpiryDay(2100, 12, 31);

QString label(const char16_t* key)
{
    return trKey(QString::fromUtf16(key));
}

std::optional<QString> nonNegativeMessage(const QString& fieldLabel)
{
    return validationMessage(
        fieldLabel, u"nonNegative"_s, u"@field cannot be negative"_s, u"Cannot be negative"_s);
}

// An amount field: the amount check, then no amount below 0 (the till cannot sell at a negative
// price, and variants and the spreadsheet refuse one too).
std::optional<QString> checkAmount(const QString& text, const QString& fieldLabel)
{
    if (std::optional<QString> error = validateAmount(text, fieldLabel)) {
        return error;
    }
    const std::optional<qint64> amount = parseOptionalMoney(text.trimmed());
    if (amount && *amount < 0) {
        return nonNegativeMessage(fieldLabel);
    }
    return std::nullopt;
}

// `next` runs only if there is no first error, so an empty name reports that it is required and
// nothing more.
std::optional<QString> firstError(
    std::optional<QString> first, const std::function<std::optional<QString>()>& next)
{
    return first ? first : next();
}

} // namespace

std::optional<double> parsePlainNumber(const QString& text)
{
    bool ok = false;
    const double value = normalizeDigits(text.trimmed()).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// An empty text is valid here: buildProduct and openingStock read it as 0.
std::optional<QString> validateNonNegativeNumber(const QString& text, const QString& fieldLabel)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const std::optional<double> value = parsePlainNumber(text);
    if (!value) {
        return validationMessage(fieldLabel, u"number"_s, u"@field must be a number"_s, u"Enter a number"_s);
    }
    if (*value < 0) {
        return nonNegativeMessage(fieldLabel);
    }
    return std::nullopt;
}

// No product means the form adds a new one. Defaults are set first and overwritten when a product
// is given.
ProductFormState::ProductFormState(
    ProductFormActions actions, std::optional<Product> product, QObject* parent)
    : QObject(parent)
    , m_actions(std::move(actions))
    , m_product(std::move(product))
    , m_addonLinks(new ProductAddonLinks(this))
    , m_variations(new VariationsEditorModel(this))
{
    // Typing into the form must not be taken for a scanner burst.
    m_scanner = services().find<ScannerInputService>();
    if (m_scanner) {
        m_scanner->holdPause();
    }
    unit = QString::fromUtf16(kDefaultUnit);
    lowStockText = u"0"_s;
    openingStockText = u"0"_s;
    if (m_product) {
        name = m_product->name;
        barcode = m_product->barcode.value_or(QString());
        description = m_product->description.value_or(QString());
        costText = formatMoney(m_product->costPrice, false);
        salePriceText = formatMoney(m_product->salePrice, false);
        unit = m_product->unit;
        lowStockText = plainQtyText(m_product->lowStockThreshold);
        categoryId = m_product->categoryId;
        expiryDate = m_product->expiryDate;
        picture = m_product->imagePath;
        if (m_product->imagePath) {
            // The stored product names this file, so replacing or removing the picture in the form
            // must not delete it.
            m_storedPictures.insert(*m_product->imagePath);
        }
        if (m_product->hasVariants) {
            // Until loadVariations succeeds the editor model is empty. `variationsLoaded` being
            // false keeps save from handing that empty model over as if the variations had been
            // removed.
            variationsLoading = true;
            variationsLoaded = false;
        }
    }
}

// Gives back the pause taken in the constructor, so the two calls stay balanced.
ProductFormState::~ProductFormState()
{
    if (m_scanner) {
        m_scanner->releasePause();
    }
}

// A product stored by an earlier attempt comes before the one the form was opened with. After a
// save that stored a new product but still reported an error, the next attempt thus edits that row
// instead of adding a second one.
std::optional<Product> ProductFormState::editedProduct() const
{
    if (savedProduct.value()) {
        return savedProduct.value();
    }
    return m_product;
}

QString ProductFormState::expiryText() const
{
    const std::optional<QDate> day = expiryDate.value();
    return day ? formatDate(QDateTime(*day, QTime(0, 0))) : QString();
}

// Each field gets at most one error. Passing does not prove that the amounts parse; buildProduct
// can still throw on them, and save handles that.
FieldErrors ProductFormState::validate() const
{
    const QString nameLabel = label(u"products.form.nameHint");
    const QString priceLabel = label(u"products.field.salePrice");
    FieldErrors errors{
        {QString::fromUtf16(kNameField),
            firstError(validateRequired(name.value(), nameLabel),
                [&] { return validateMaxLength(name.value(), kMaxNameLength, nameLabel); })},
        {QString::fromUtf16(kBarcodeField), validateBarcode(barcode.value())},
        {QString::fromUtf16(kCostField),
            checkAmount(costText.value(), label(u"products.form.costPriceLabel"))},
        {QString::fromUtf16(kSalePriceField),
            firstError(validateRequired(salePriceText.value(), priceLabel),
                [&] { return checkAmount(salePriceText.value(), priceLabel); })},
        {QString::fromUtf16(kLowStockField),
            validateNonNegativeNumber(lowStockText.value(), label(u"products.form.lowStockLabel"))},
        {QString::fromUtf16(kDescriptionField),
            validateMaxLength(
                description.value(), kMaxDescriptionLength, label(u"products.form.descriptionLabel"))},
    };
    // Opening stock counts only for a new product without variations, so a leftover text in that
    // field cannot block other saves.
    if (!isEditing() && !variationsOn()) {
        errors.set(QString::fromUtf16(kOpeningStockField),
            validateNonNegativeNumber(openingStockText.value(), label(u"products.form.initialStockLabel")));
    }
    return errors;
}

// Starts from the stored row for what the form does not edit: id, stock, active flag, creation
// time and `hasVariants`. A product not stored yet gets a fresh id on each call. parseMoney may
// throw AppException, which save catches.
Product ProductFormState::buildProduct(const QDateTime& now) const
{
    Product base;
    if (const std::optional<Product> edited = editedProduct()) {
        base = *edited;
    } else {
        base.id = newId();
        base.createdAt = now;
        base.updatedAt = now;
    }
    Product product;
    product.id = base.id;
    product.stockQty = base.stockQty;
    product.isActive = base.isActive;
    product.createdAt = base.createdAt;
    // Keeps the stored flag even if the user has switched variations on or off; that change
    // reaches the save action through the editor model.
    product.hasVariants = base.hasVariants;
    product.name = name.value().trimmed();
    product.barcode = emptyToNull(barcode.value());
    product.description = emptyToNull(description.value());
    product.categoryId = categoryId.value();
    const QString cost = costText.value().trimmed();
    // An empty cost means 0, while the sale price has no such fallback because validate requires
    // it.
    product.costPrice = parseMoney(cost.isEmpty() ? u"0"_s : cost);
    product.salePrice = parseMoney(salePriceText.value().trimmed());
    product.lowStockThreshold = parsePlainNumber(lowStockText.value()).value_or(0);
    const QString unitText = unit.value().trimmed();
    product.unit = unitText.isEmpty() ? QString::fromUtf16(kDefaultUnit) : unitText;
    product.imagePath = picture.value();
    product.expiryDate = expiryDate.value();
    product.taxRate = 0;
    product.updatedAt = now;
    return product;
}

// An edited product gives 0 because its stock is already recorded, and one with variations because
// stock is then kept per variant.
double ProductFormState::openingStock() const
{
    if (isEditing() || (variationsLoaded.value() && variationsOn())) {
        return 0;
    }
    return parsePlainNumber(openingStockText.value()).value_or(0);
}

// A function set in m_addonIds takes precedence over the form's own links; both are told whether a
// product is being edited.
std::optional<QStringList> ProductFormState::addonIdsToSave() const
{
    if (m_addonIds) {
        return m_addonIds(isEditing());
    }
    return m_addonLinks->idsToSave(isEditing());
}

QCoro::Task<> ProductFormState::loadAddonLinks()
{
    QPointer<ProductFormState> self(this);
    if (m_actions.context) {
        const std::optional<Product> edited = editedProduct();
        // A new product passes no id and so gets no linked groups. If the read fails, the links
        // are left as they were, but loading still ends below.
        std::optional<ProductAddonGroups> loaded
            = co_await m_actions.loadAddonGroups(edited ? std::optional(edited->id) : std::nullopt);
        if (!stillAlive(self)) {
            co_return;
        }
        if (loaded) {
            m_addonLinks->setLoaded(std::move(loaded->available), std::move(loaded->attached));
        }
    }
    addonsLoading = false;
}

// True means the product was stored and nothing is left to report. On false the form stays open,
// with `errorText` set if there is something to show.
QCoro::Task<bool> ProductFormState::save()
{
    // A picture still being imported is not in `picture` yet, so a save now would store the
    // product without it.
    if (saving.value() || importingPicture.value()) {
        co_return false;
    }
    QPointer<ProductFormState> self(this);
    if (!m_actions.context) {
        co_return false;
    }
    const bool prepared = co_await prepareVariations();
    // The screen may have closed while a question was open.
    if (!stillAlive(self) || !prepared || !m_actions.context) {
        co_return false;
    }
    errorText = std::nullopt;
    Product product;
    try {
        product = buildProduct(Clock::current().now().toUTC());
    } catch (const AppException& error) {
        // A price that passed its check yet is no amount ("12abc"): say so instead of doing nothing.
        errorText = error.message();
        co_return false;
    }
    saving = true;
    const std::optional<Product> edited = editedProduct();
    // A model that did not load is not handed over: the stored variations and prices stay.
    QPointer<VariationsEditorModel> variations = variationsLoaded.value() ? m_variations : nullptr;
    const ProductSaveResult result
        = co_await m_actions.save(addonIdsToSave(), edited, product, openingStock(), std::move(variations));
    // The form is gone, so the outcome is returned without touching its fields.
    if (!stillAlive(self)) {
        co_return result.ok;
    }
    saving = false;
    if (result.ok) {
        co_return true;
    }
    errorText = result.error;
    // An error can come together with a product that was stored, when a later part of the save
    // failed.
    if (result.product) {
        // The stored row now names this picture: closing the form must not delete it.
        if (result.product->imagePath) {
            m_storedPictures.insert(*result.product->imagePath);
        }
        if (!m_product) {
            savedProduct = result.product;
        }
    }
    co_return false;
}

// The sections load one after the other; the second is skipped if the form closed during the
// first.
QCoro::Task<> ProductFormState::loadSections()
{
    QPointer<ProductFormState> self(this);
    co_await loadVariations();
    if (stillAlive(self)) {
        co_await loadAddonLinks();
    }
}

QCoro::Task<> ProductFormState::loadVariations()
{
    const std::optional<Product> edited = editedProduct();
    // `variationsLoading` starts true only for a product with variants and is cleared after the
    // first read, so a second call does nothing and cannot replace edits made since.
    if (!edited || !edited->hasVariants || !variationsLoading.value()) {
        co_return;
    }
    QPointer<ProductFormState> self(this);
    if (!m_actions.context) {
        variationsLoading = false;
        co_return;
    }
    const std::optional<StoredVariations> stored = co_await m_actions.loadVariations(edited->id);
    if (!stillAlive(self)) {
        co_return;
    }
    if (stored) {
        // The new model is in place before the signal, so listeners find it in m_variations. The
        // old one is deleted through the event loop, after they have had the chance to let go of
        // it.
        VariationsEditorModel* replaced = m_variations;
        m_variations = VariationsEditorModel::fromProduct(stored->options, stored->variants, this);
        variationsLoaded = true;
        Q_EMIT variationsReplaced();
        replaced->deleteLater();
    }
    variationsLoading = false;
}

// Switching on needs no question. Switching off asks only if stored variations with active
// variants would be lost, and names their number and total stock.
QCoro::Task<> ProductFormState::toggleVariations(bool on)
{
    QPointer<ProductFormState> self(this);
    if (!on && m_variations->enabled() && m_variations->hadStoredVariations()
        && m_variations->activeVariantCount() > 0) {
        const int count = m_variations->activeVariantCount();
        const QString quantity
            = formatGroupedQty(m_variations->activeVariantStockTotal()) + u' ' + unitLabel(unit.value());
        const bool confirmed = co_await confirm(ConfirmRequest{trKey(u"products.variations.removeTitle"_s),
            trKey(u"products.variations.removeMessage"_s,
                {{u"variants"_s, trPlural(u"variants.count"_s, count)}, {u"qty"_s, quantity}}),
            trKey(u"products.variations.removeConfirm"_s), std::nullopt, true});
        // A refusal leaves the model enabled and the current error text in place.
        if (!stillAlive(self) || !confirmed) {
            co_return;
        }
    }
    m_variations->setEnabled(on);
    errorText = std::nullopt;
}

// Until the variants are loaded, the product's own figure stands in for their sum.
double ProductFormState::currentStock() const
{
    const std::optional<Product> edited = editedProduct();
    if (!edited) {
        return 0;
    }
    if (!edited->hasVariants || !variationsLoaded.value()) {
        return edited->stockQty;
    }
    return m_variations->activeVariantStockTotal();
}

// What a stored product without variants holds at present; 0 for a new product and for one that
// already has variants.
double ProductFormState::stockMovedToVariants() const
{
    const std::optional<Product> edited = editedProduct();
    return edited && !edited->hasVariants ? edited->stockQty : 0;
}

// Names at most five rows: seven give five labels followed by an ellipsis.
QString ProductFormState::stockLossList(const QList<VariantRow>& rows)
{
    constexpr int kListed = 5;
    QStringList labels;
    for (qsizetype i = 0; i < rows.size() && i < kListed; ++i) {
        labels << VariationsEditorModel::droppedRowLabel(rows[i]);
    }
    QString list = labels.join(u", "_s);
    if (rows.size() > kListed) {
        list += u", …"_s;
    }
    return list;
}

// Without a dialog service the answer counts as no, so nothing is lost unasked.
QCoro::Task<bool> ProductFormState::confirm(ConfirmRequest request)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "ProductFormState: no dialog service to confirm with; nothing changed";
        co_return false;
    }
    co_return co_await dialogs->confirm(std::move(request));
}

// Returns false when save must stop: the rows could not be regenerated, the user refused, or the
// form closed. With variations off or not loaded there is nothing to settle, and the answer is
// true.
QCoro::Task<bool> ProductFormState::prepareVariations()
{
    QPointer<VariationsEditorModel> model = m_variations;
    if (!variationsLoaded.value() || !model->enabled()) {
        co_return true;
    }
    // Stale rows are rebuilt before the question below, so that it is about the rows this save
    // would really drop.
    if (model->isStale()) {
        if (std::optional<QString> refusal = model->regenerateRows(salePriceText.value(), costText.value())) {
            errorText = refusal;
            co_return false;
        }
    }
    const QList<VariantRow> dropped = model->droppedRowsWithStock();
    if (dropped.isEmpty()) {
        co_return true;
    }
    QPointer<ProductFormState> self(this);
    const bool confirmed = co_await confirm(ConfirmRequest{trKey(u"products.variations.stockLossTitle"_s),
        trKey(u"products.variations.stockLossMessage"_s, {{u"list"_s, stockLossList(dropped)}}),
        trKey(u"products.variations.stockLossConfirm"_s), std::nullopt, true});
    co_return stillAlive(self) && confirmed;
}

void ProductFormState::generateBarcode()
{
    // The scanner service also supplies the random source; without it the barcode stays as it is.
    if (ScannerInputService* scanner = services().find<ScannerInputService>()) {
        barcode = generateInStoreEan13(scanner->random());
    }
}

QCoro::Task<> ProductFormState::pickImage()
{
    DialogService* dialogs = services().find<DialogService>();
    ProductImageService* images = services().find<ProductImageService>();
    if (!dialogs || !images || importingPicture.value()) {
        co_return;
    }
    QPointer<ProductFormState> self(this);
    const std::optional<QString> path
        = co_await dialogs->pickOpenFile(FileRequest{trKey(u"products.chooseImage"_s), {}, {}, {}});
    if (!stillAlive(self) || !path || path->isEmpty()) {
        co_return;
    }
    // Set only once a file is chosen, so cancelling the dialog leaves no flag behind. While it is
    // set, save and a second pick are refused.
    importingPicture = true;
    const std::optional<QString> imported = co_await guard(
        u"ProductFormState"_s, [images, file = *path] { return images->importFromPath(file); },
        trKey(u"products.image"_s));
    if (!stillAlive(self)) {
        // The form closed while the picture was read: nothing refers to the new file.
        if (imported) {
            images->deleteImage(*imported);
        }
        co_return;
    }
    importingPicture = false;
    if (imported) {
        // The old file goes only after the new import succeeded, so a failed import keeps the
        // current picture. It must be discarded before `picture` is overwritten, as its name would
        // be lost.
        discardPicture(picture.value());
        picture = *imported;
    }
}

// Clears the reference in the form. A stored file stays on disk, because the stored product names
// it until a save changes that.
void ProductFormState::removeImage()
{
    discardPicture(picture.value());
    picture = std::nullopt;
}

// Deletes a picture that was picked but not stored. Unlike removeImage it leaves `picture` set, so
// it suits a form that is closing.
void ProductFormState::discardPendingImage()
{
    discardPicture(picture.value());
}

// Deletes only files that no stored product is known to name; none and stored pictures are left
// alone.
void ProductFormState::discardPicture(const std::optional<QString>& file)
{
    if (!file || m_storedPictures.contains(*file)) {
        return;
    }
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        images->deleteImage(*file);
    }
}

QCoro::Task<> ProductFormState::pickExpiryDate()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    QPointer<ProductFormState> self(this);
    const QDate start = expiryDate.value().value_or(dateOnly(Clock::current().now()));
    // The picker needs a starting day within its limits: a stored day in 2105 opens it at 31
    // December 2100.
    const QDate initial = std::clamp(start, kFirstExpiryDay, kLastExpiryDay);
    const std::optional<QDate> day = co_await dialogs->pickDate(
        DateRequest{kFirstExpiryDay, initial, kLastExpiryDay, trKey(u"expiry.form.pickerTitle"_s)});
    // A cancelled dialog gives no day and keeps the current one.
    if (stillAlive(self) && day && day->isValid()) {
        expiryDate = *day;
    }
}

ProductFormState::ExpiryHelp ProductFormState::expiryHelp(int windowDays, const QDateTime& now) const
{
    const std::optional<QDate> day = expiryDate.value();
    if (!day) {
        return {trKey(u"expiry.form.optional"_s), ExpiryStatus::none};
    }
    // A throwaway product, so that the form judges the day by the same rule as stored products.
    Product probe;
    probe.expiryDate = day;
    return {expiryRelativeText(daysBetween(now, QDateTime(*day, QTime(0, 0)))),
        probe.expiryStatus(windowDays, now)};
}

QStringList ProductFormState::unitChoices(const QString& current)
{
    QStringList units;
    for (const QString& code : productUnitCodes()) {
        // Metres are kept for stored products but not offered.
        if (code != u"m"_s) {
            units << code;
        }
    }
    // A stored unit that is not offered, such as metres, is added at the end, so that opening the
    // form does not lose it.
    if (!current.isEmpty() && !units.contains(current)) {
        units << current;
    }
    return units;
}

QString ProductFormState::shownUnit(const QString& current)
{
    return current.isEmpty() ? QString::fromUtf16(kDefaultUnit) : current;
}

// Index 0 is the choice without a category, so positions in the list are shifted by one: the third
// category gives 3. An id that is not in the list also gives 0.
int ProductFormState::categoryChoiceIndex(const QList<Category>& categories, const std::optional<QString>& id)
{
    if (!id) {
        return 0;
    }
    for (int i = 0; i < categories.size(); ++i) {
        if (categories[i].id == *id) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace zavod
