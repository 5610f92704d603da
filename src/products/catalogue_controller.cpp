/*
 * Runs the catalogue tab: its properties hold the filters and the page shown, and its coroutines
 * read and write the database through the repositories. A control sets its property and then calls
 * loadProducts, which turns the properties into a ProductQuery, reads the page with its variants
 * in one database job and publishes the result. The table queries answer from that published
 * variant cache. Writes check the permission, run under a guard or their own catch blocks and then
 * notify the user; they do not reload the list themselves. The controller can be destroyed while a
 * coroutine waits, so code after a wait tests a QPointer before it touches members, or works on
 * copies alone.
 */
#include "products/catalogue_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "products/categories_controller.h"
#include "products/product_copy.h"
#include "products/products_screen_checks.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kProductsRoute = u"/products"_s;
const QString kNoName = u"\u2014"_s;

// Runs on the database thread with the connection of the job, so it must not touch the controller.
// Rows that have variants cost one more query each, at most kPageSize of them. The page number is
// taken from the result, as it can differ from the one asked for.
CataloguePage readCataloguePage(
    Connection& c, int pageNumber, const ProductQuery& query, const QDateTime& now)
{
    PagedResult<Product> found
        = ProductRepository::findPage(c, CatalogueController::kPageSize, pageNumber, query, now);
    CataloguePage result{std::move(found.items), found.total, found.page, {}};
    for (const Product& product : std::as_const(result.items)) {
        if (product.hasVariants) {
            // A product whose variants are all inactive still gets an entry, with an empty list.
            // The readers of the cache have to allow for that.
            result.variants.insert(product.id, VariantRepository::listForProduct(c, product.id));
        }
    }
    return result;
}

// Reads through its own repository, so that it needs no controller once started.
QCoro::Task<Product> reloadWith(ProductRepository repository, Product fallback)
{
    try {
        if (std::optional<Product> stored = co_await repository.getById(fallback.id)) {
            co_return *stored;
        }
    } catch (const std::exception& error) {
        qInfo() << "CatalogueController.reloadProduct: kept the saved copy:" << error.what();
    }
    // Reached when the read failed and also when no product with this id was found, so the caller
    // gets a product in both cases.
    co_return fallback;
}

// The permission is checked inside the copy's run, as for every write of this screen.
QCoro::Task<Product> createCopyAsManager(ProductRepository products, Product source)
{
    requireProductsManager();
    co_return co_await createCopy(products, std::move(source));
}

} // namespace

CatalogueController::CatalogueController(const CategoriesController& categories, QObject* parent)
    : QObject(parent)
    , m_categoryList(categories)
{
}

// Copies the properties into a plain value on the UI thread, so the database job works on a
// snapshot that later changes to the filters do not affect.
ProductQuery CatalogueController::currentQuery() const
{
    ProductQuery query;
    query.sortKey = productSortColumn(sort.value());
    query.ascending = ascending.value();
    query.expiryFilter = expiryFilter.value();
    query.windowDays = expiryWindowDays.value();
    query.lowStockOnly = lowStockOnly.value();
    query.includeInactive = showInactive.value();
    // An empty search stays unset in the query instead of being passed on as an empty text.
    if (!search.value().isEmpty()) {
        query.search = search.value();
    }
    query.categoryId = categoryFilter.value();
    return query;
}

QCoro::Task<> CatalogueController::loadProducts(int pageNumber)
{
    QPointer<CatalogueController> self(this);
    // The fetch captures this pointer and not the controller, so the job does not depend on the
    // controller's lifetime.
    DatabaseService* db = &m_products.db();
    // The query and the time are captured once. If the loader fetches again under another page
    // number, that read uses the same filter and the same moment.
    auto fetch = [db, query = currentQuery(), now = Clock::current().now()](int number) {
        return db->run(
            [query, now, number](Connection& c) { return readCataloguePage(c, number, query, now); });
    };
    std::optional<CataloguePage> result
        = co_await m_catalogue.load(this, pageNumber, fetch, trKey(u"products.error.products"_s));
    // Without a result the list, the total and the page number stay as they were.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // The cache first: cells built for the new rows read it.
    variantsByProduct = std::move(result->variants);
    products = std::move(result->items);
    total = result->total;
    page = result->page;
}

void CatalogueController::invalidateLoads()
{
    m_catalogue.invalidate();
}

// Starts no load, unlike setExpiryFilter; the first loadProducts picks the values up.
void CatalogueController::presetExpiryFilter(ExpiryFilter filter)
{
    expiryFilter = filter;
    if (filter != ExpiryFilter::all) {
        sort = ProductSort::expiryDate;
        ascending = true;
    }
}

// The window is used by currentQuery and by loadExpiryCounts, so this has to finish before them if
// they are to use the stored setting.
QCoro::Task<> CatalogueController::loadExpiryWindow()
{
    QPointer<CatalogueController> self(this);
    try {
        const std::optional<QString> text = co_await m_settings.get(u"expiry_warning_days"_s);
        if (stillAlive(self)) {
            expiryWindowDays = parseExpiryWarningDays(text);
        }
    } catch (const std::exception& error) {
        // The previous window stays; the screen still works with it.
        qInfo() << "CatalogueController.loadExpiryWindow: kept the window:" << error.what();
    }
}

QCoro::Task<> CatalogueController::loadExpiryCounts()
{
    QPointer<CatalogueController> self(this);
    // A copy in the coroutine's frame, so the calls below do not run on a member that could go
    // away during the wait.
    const ProductRepository repository = m_products;
    try {
        const int expired = co_await repository.countExpired();
        if (!stillAlive(self)) {
            co_return;
        }
        // Written before the second count is read. If that one fails, the new expired count is
        // shown beside the previous count of products expiring soon.
        expiredCount = expired;
        const int soon = co_await repository.countExpiringSoon(expiryWindowDays.value());
        if (stillAlive(self)) {
            expiringSoonCount = soon;
        }
    } catch (const std::exception& error) {
        qInfo() << "CatalogueController.loadExpiryCounts: kept the counts:" << error.what();
    }
}

QCoro::Task<> CatalogueController::setSearch(QString text)
{
    // Trimming makes a search of blanks equal to no search, as currentQuery leaves an empty text
    // out. Loading starts at page 1 because the old page number belongs to another set of rows.
    search = text.trimmed();
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::setCategoryFilter(std::optional<QString> categoryId)
{
    categoryFilter = std::move(categoryId);
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::setLowStockOnly(bool flag)
{
    lowStockOnly = flag;
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::setShowInactive(bool flag)
{
    showInactive = flag;
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::toggleSort(ProductSort key)
{
    if (sort.value() == key) {
        ascending = !ascending.value();
    } else {
        sort = key;
        ascending = true;
    }
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::setExpiryFilter(ExpiryFilter filter)
{
    // Returning here also keeps a sort chosen since: with a filter on and the table then sorted by
    // name, picking the same filter again does not force the sort back to the expiry date.
    if (expiryFilter.value() == filter) {
        co_return;
    }
    expiryFilter = filter;
    if (filter != ExpiryFilter::all) {
        sort = ProductSort::expiryDate;
        ascending = true;
    }
    co_await loadProducts(1);
}

QCoro::Task<> CatalogueController::onScannedCode(QString code)
{
    // Without a registered router, or with an empty path, the code is accepted. On another route
    // it is dropped before the search changes.
    if (const Router* router = services().find<Router>()) {
        const QString current = router->currentPath();
        if (!current.isEmpty() && current != kProductsRoute) {
            co_return;
        }
    }
    Q_EMIT searchFieldWritten(code);
    // The field receives the code as scanned, while the search uses the trimmed text.
    search = code.trimmed();
    co_await loadProducts(1);
}

QString CatalogueController::categoryName(const std::optional<QString>& categoryId) const
{
    if (!categoryId) {
        return kNoName;
    }
    for (const Category& category : m_categoryList.categories.value()) {
        if (category.id == *categoryId) {
            return category.name;
        }
    }
    return kNoName;
}

std::optional<qint64> CatalogueController::minVariantCost(const Product& product) const
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    const auto found = cache.constFind(product.id);
    // The empty test protects first() below, since an entry can hold an empty list.
    if (found == cache.constEnd() || found->isEmpty()) {
        return std::nullopt;
    }
    qint64 smallest = found->first().costPrice;
    for (const ProductVariant& variant : *found) {
        smallest = std::min(smallest, variant.costPrice);
    }
    return smallest;
}

// Tells two cases apart: no value means the page has no entry for the product, an empty list means
// it has variants but none active.
std::optional<QList<ProductVariant>> CatalogueController::cachedVariantsOf(const Product& product) const
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    const auto found = cache.constFind(product.id);
    if (found == cache.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<QList<ProductVariant>> CatalogueController::variantsOf(QString productId)
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    if (const auto found = cache.constFind(productId); found != cache.constEnd()) {
        co_return *found;
    }
    // The repository and the id are captured by value, so the read does not reach into the
    // controller. The value is empty after a failure, which the guard has reported under the given
    // title.
    std::optional<QList<ProductVariant>> read = co_await guard(
        this, [repository = m_variants, productId] { return repository.listForProduct(productId); },
        trKey(u"products.error.products"_s));
    co_return read.value_or(QList<ProductVariant>());
}

// Works in two guarded steps. If the product row cannot be copied, nothing further is tried. A
// failure in the second step is reported under the same title, yet the copy is still returned and
// announced.
QCoro::Task<std::optional<Product>> CatalogueController::duplicateProduct(Product source)
{
    if (!ensureCanManageProducts()) {
        co_return std::nullopt;
    }
    QPointer<CatalogueController> self(this);
    const QString title = trKey(u"products.error.duplicateProduct"_s);
    const std::optional<Product> copy = co_await guard(
        this, [products = m_products, source] { return createCopyAsManager(products, source); }, title);
    if (!stillAlive(self) || !copy) {
        co_return std::nullopt;
    }
    // The copy stands even when its variations or links could not follow; the user is told.
    co_await guard(
        this,
        [variants = m_variants, addons = m_addons, sourceId = source.id, copyId = copy->id] {
            return copyVariationsAndAddons(variants, addons, sourceId, copyId);
        },
        title);
    if (!stillAlive(self)) {
        co_return std::nullopt;
    }
    // Read after the variations and links were copied, so the returned product is what is stored
    // by then. The lines below use no member, so no further test of the pointer is needed.
    const Product reloaded = co_await reloadProduct(*copy);
    notifySuccess(
        trKey(u"products.notifyTitle"_s), trWithName(u"products.notify.duplicated"_s, reloaded.name));
    co_return reloaded;
}

QCoro::Task<> CatalogueController::deactivateProduct(Product product)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    QPointer<CatalogueController> self(this);
    const bool confirmed = co_await confirmProductsDeactivation(u"Product"_s, product.name);
    // The dialog can stay open for any length of time, and the screen may be closed meanwhile. In
    // that case nothing is written even after a confirmation.
    if (!confirmed || !stillAlive(self)) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_products, id = product.id] {
            // Repeats the test made before the dialog, because the right to manage products may
            // have changed while it was open.
            requireProductsManager();
            return repository.deactivate(id);
        },
        trKey(u"products.error.deactivateProduct"_s));
    // Uses the parameter and free functions but no member, so it holds even if the controller went
    // away during the write.
    if (done) {
        notifySuccess(
            trKey(u"products.notifyTitle"_s), trWithName(u"products.notify.deactivated"_s, product.name));
    }
}

// Asks for no confirmation, unlike deactivateProduct.
QCoro::Task<> CatalogueController::restoreProduct(Product product)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_products, id = product.id] {
            requireProductsManager();
            return repository.reactivate(id);
        },
        trKey(u"products.error.restoreProduct"_s));
    if (done) {
        notifySuccess(
            trKey(u"products.notifyTitle"_s), trWithName(u"products.notify.restored"_s, product.name));
    }
}

QCoro::Task<Product> CatalogueController::reloadProduct(Product fallback)
{
    co_return co_await reloadWith(m_products, std::move(fallback));
}

// Two separate reads under one guard: if either fails, the caller gets none and not a half-filled
// editor.
QCoro::Task<std::optional<StoredVariations>> CatalogueController::loadVariationsEditor(QString productId)
{
    co_return co_await guard(
        this,
        [repository = m_variants, productId]() -> QCoro::Task<StoredVariations> {
            StoredVariations stored;
            stored.options = co_await repository.optionsForProduct(productId);
            stored.variants = co_await repository.listForProduct(productId, true);
            co_return stored;
        },
        trKey(u"products.error.products"_s));
}

// Goes through four steps: write by the saver, sort out a failure, book the opening stock, read
// the product back. The repositories are copied or handed over before the first wait, and the
// parameters are values owned by the coroutine.
QCoro::Task<ProductSaveResult> CatalogueController::saveProduct(std::optional<QStringList> addonGroupIds,
    std::optional<Product> edited, Product product, double openingStock,
    QPointer<VariationsEditorModel> variations)
{
    if (!ensureCanManageProducts()) {
        co_return ProductSaveResult{};
    }
    // Nothing below touches the controller: the form may outlive the screen that opened it.
    const ProductRepository repository = m_products;
    // Has to be taken before the write, which moves `edited` away.
    const bool isNew = !edited;
    ProductSaver saver(m_products, m_variants, m_addons);
    std::optional<Product> written;
    std::optional<QString> refusal;
    QString unexpected;
    try {
        // Through a local: assigning an awaited value straight into an optional loses it with
        // this compiler.
        Product stored = co_await saver.write(
            std::move(edited), std::move(product), std::move(addonGroupIds), std::move(variations));
        written = std::move(stored);
    } catch (const AppException& error) {
        // The message of an AppException goes to the user as it is. Other exceptions are logged
        // with their text and replaced by a general message below.
        refusal = error.message();
    } catch (const std::exception& error) {
        unexpected = QString::fromUtf8(error.what());
    } catch (...) {
        unexpected = u"unknown error"_s;
    }
    if (!written) {
        if (!refusal) {
            qWarning().noquote() << u"saveProduct: unexpected error: "_s + unexpected + u'\n' + stackTrace();
            refusal = trKey(u"products.error.unexpected"_s);
        }
        ProductSaveResult failed{false, std::nullopt, refusal};
        // The saver holds a product when the row was written but a later step failed. Returning it
        // beside the message tells the form that the product already exists.
        if (saver.stored()) {
            Product reloaded = co_await reloadWith(repository, *saver.stored());
            failed.product = std::move(reloaded);
        }
        co_return failed;
    }
    // Booked after the product is written, because the movement needs its id. An edited product
    // never gets one here, whatever `openingStock` says.
    if (isNew && openingStock > 0) {
        StockChange change;
        change.type = u"in"_s;
        change.productId = written->id;
        change.qty = openingStock;
        change.reason = u"Initial stock"_s;
        // The guard is given a name instead of the controller, which may be gone by now. Its
        // outcome is not used, so a failed movement does not turn the save into a failure.
        co_await guard(
            u"CatalogueController"_s, [repository, change] { return repository.changeStock(change); },
            trKey(u"products.error.createProduct"_s));
    }
    // Read after the stock movement, so the result reflects the row as it stands once both writes
    // are done.
    const Product reloaded = co_await reloadWith(repository, *written);
    notifySuccess(trKey(u"products.notifyTitle"_s),
        trWithName(isNew ? u"products.notify.created"_s : u"products.notify.updated"_s, reloaded.name));
    co_return ProductSaveResult{true, reloaded, std::nullopt};
}

QCoro::Task<QString> CatalogueController::uniqueCopyName(QString name)
{
    co_return co_await nameForCopy(m_products, std::move(name), kCopyNamePageSize);
}

} // namespace zavod
