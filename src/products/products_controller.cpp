#include "products/products_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "products/product_copy.h"
#include "users/controller_session.h"
#include "users/session_service.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kProductsRoute = u"/products"_s;
const QString kNoName = u"\u2014"_s;

QString withName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

// The permission is checked again when the write starts: the screen's check ran before the
// confirmation, and the session may have changed since.
void requireManager()
{
    sessionService().requirePermission(Permission::manageProducts);
}

CataloguePage readCataloguePage(
    Connection& c, int pageNumber, const ProductQuery& query, const QDateTime& now)
{
    PagedResult<Product> found
        = ProductRepository::findPage(c, ProductsController::kPageSize, pageNumber, query, now);
    CataloguePage result{std::move(found.items), found.total, found.page, {}};
    for (const Product& product : std::as_const(result.items)) {
        if (product.hasVariants) {
            result.variants.insert(product.id, VariantRepository::listForProduct(c, product.id));
        }
    }
    return result;
}

QHash<QString, int> readLinkCounts(Connection& c, const QList<AddonGroup>& groups)
{
    QHash<QString, int> counts;
    if (groups.isEmpty()) {
        return counts;
    }
    SqlArgs args;
    QStringList marks;
    for (const AddonGroup& group : groups) {
        args << group.id;
        marks << u"?"_s;
    }
    Result result = c.select(u"SELECT group_id, COUNT(*) AS c FROM product_addon_groups WHERE group_id IN ("_s
            + marks.join(u',') + u") GROUP BY group_id"_s,
        args);
    const int groupColumn = result.column(u"group_id");
    const int countColumn = result.column(u"c");
    while (result.next()) {
        counts.insert(result.row().text(groupColumn), int(result.row().int64(countColumn)));
    }
    return counts;
}

AddonGroupsPage readAddonGroupsPage(
    Connection& c, int pageNumber, bool includeInactive, const std::optional<QString>& search)
{
    PagedResult<AddonGroup> found = AddonRepository::pageGroups(
        c, ProductsController::kAddonGroupPageSize, pageNumber, includeInactive, search);
    AddonGroupsPage result{std::move(found.items), found.total, found.page, {}};
    result.linkCounts = readLinkCounts(c, result.items);
    return result;
}

ProductAddonGroups readProductAddonGroups(Connection& c, const std::optional<QString>& productId)
{
    ProductAddonGroups groups;
    groups.available
        = AddonRepository::pageGroups(c, ProductsController::kFormAddonGroupLimit, 1, false).items;
    if (!productId) {
        return groups;
    }
    for (const QString& id : AddonRepository::groupIdsForProduct(c, *productId)) {
        const auto offered = std::find_if(groups.available.cbegin(), groups.available.cend(),
            [&](const AddonGroup& group) { return group.id == id; });
        if (offered != groups.available.cend()) {
            groups.attached.append(*offered);
        } else if (std::optional<AddonGroup> stored = AddonRepository::getGroup(c, id)) {
            groups.attached.append(std::move(*stored));
        }
    }
    return groups;
}

// Reads through its own repository, so that it needs no controller once started.
QCoro::Task<Product> reloadWith(ProductRepository repository, Product fallback)
{
    try {
        if (std::optional<Product> stored = co_await repository.getById(fallback.id)) {
            co_return *stored;
        }
    } catch (const std::exception& error) {
        qInfo() << "ProductsController.reloadProduct: kept the saved copy:" << error.what();
    }
    co_return fallback;
}

// The permission is checked inside the copy's run, as for every write of this screen.
QCoro::Task<Product> createCopyAsManager(ProductRepository products, Product source)
{
    requireManager();
    co_return co_await createCopy(products, std::move(source));
}

ExpiryFilter filterFromRoute(const QVariantMap& arguments)
{
    const QVariant value = arguments.value(u"expiryFilter"_s);
    if (value.isNull()) {
        return ExpiryFilter::all;
    }
    const QString text = value.toString();
    if (text == u"expired"_s) {
        return ExpiryFilter::expired;
    }
    if (text == u"soon"_s || text == u"expiringSoon"_s) {
        return ExpiryFilter::expiringSoon;
    }
    return ExpiryFilter::all;
}

std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

ProductsController::ProductsController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageProducts, Permission::manageProducts);
}

ProductsController::~ProductsController() = default;

void ProductsController::open(QVariantMap routeArguments)
{
    m_changes.follow(this,
        {DataDomain::products, DataDomain::categories, DataDomain::stock, DataDomain::settings},
        u"ProductsController.reloadAll"_s, [this] { return reloadAfterChange(); });
    if (ScannerInputService* scanner = services().find<ScannerInputService>()) {
        m_scanner = connect(scanner, &ScannerInputService::codeScanned, this, [this](const QString& code) {
            runDetached(u"ProductsController.onScannedCode"_s, onScannedCode(code));
        });
    }
    const ExpiryFilter filter = filterFromRoute(routeArguments);
    expiryFilter = filter;
    if (filter != ExpiryFilter::all) {
        sort = ProductSort::expiryDate;
        ascending = true;
    }
    runDetached(u"ProductsController.loadStoreName"_s, loadStoreName());
    runDetached(u"ProductsController.loadCategories"_s, loadCategories());
    runDetached(u"ProductsController.loadAddonGroups"_s, loadAddonGroups(1));
    // The catalogue waits for the window: the expiring filter and the counts depend on it.
    auto start = [](QPointer<ProductsController> self) -> QCoro::Task<> {
        co_await self->loadExpiryWindow();
        if (!stillAlive(self)) {
            co_return;
        }
        runDetached(u"ProductsController.loadProducts"_s, self->loadProducts(1));
        runDetached(u"ProductsController.loadExpiryCounts"_s, self->loadExpiryCounts());
    };
    runDetached(u"ProductsController.open"_s, start(QPointer<ProductsController>(this)));
}

void ProductsController::close()
{
    m_changes.stop();
    disconnect(m_scanner);
    m_catalogue.invalidate();
    m_groupPages.invalidate();
    m_categoryLoads.invalidate();
}

ProductQuery ProductsController::currentQuery() const
{
    ProductQuery query;
    query.sortKey = productSortColumn(sort.value());
    query.ascending = ascending.value();
    query.expiryFilter = expiryFilter.value();
    query.windowDays = expiryWindowDays.value();
    query.lowStockOnly = lowStockOnly.value();
    query.includeInactive = showInactive.value();
    if (!search.value().isEmpty()) {
        query.search = search.value();
    }
    query.categoryId = categoryFilter.value();
    return query;
}

QCoro::Task<> ProductsController::loadProducts(int pageNumber)
{
    QPointer<ProductsController> self(this);
    DatabaseService* db = &m_products.db();
    auto fetch = [db, query = currentQuery(), now = Clock::current().now()](int number) {
        return db->run(
            [query, now, number](Connection& c) { return readCataloguePage(c, number, query, now); });
    };
    std::optional<CataloguePage> result
        = co_await m_catalogue.load(this, pageNumber, fetch, trKey(u"products.error.products"_s));
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // The cache first: cells built for the new rows read it.
    variantsByProduct = std::move(result->variants);
    products = std::move(result->items);
    total = result->total;
    page = result->page;
}

QCoro::Task<> ProductsController::loadCategories()
{
    QPointer<ProductsController> self(this);
    const LoadTicket ticket = m_categoryLoads.begin();
    std::optional<QList<Category>> result = co_await guard(
        this, [repository = m_categories] { return repository.listActive(); },
        trKey(u"products.error.categories"_s));
    if (!stillAlive(self) || !result || !ticket.isCurrent()) {
        co_return;
    }
    categories = std::move(*result);
}

QCoro::Task<> ProductsController::loadAddonGroups(int pageNumber)
{
    QPointer<ProductsController> self(this);
    DatabaseService* db = &m_addons.db();
    const bool inactive = addonGroupsShowInactive.value();
    const std::optional<QString> text
        = addonGroupsSearch.value().isEmpty() ? std::nullopt : std::optional(addonGroupsSearch.value());
    auto fetch = [db, inactive, text](int number) {
        return db->run([number, inactive, text](
                           Connection& c) { return readAddonGroupsPage(c, number, inactive, text); });
    };
    std::optional<AddonGroupsPage> result
        = co_await m_groupPages.load(this, pageNumber, fetch, trKey(u"products.error.addonGroups"_s));
    if (!stillAlive(self) || !result) {
        co_return;
    }
    addonGroupLinkCounts = std::move(result->linkCounts);
    addonGroups = std::move(result->items);
    addonGroupsTotal = result->total;
    addonGroupsPage = result->page;
}

QCoro::Task<> ProductsController::loadExpiryWindow()
{
    QPointer<ProductsController> self(this);
    try {
        const std::optional<QString> text = co_await m_settings.get(u"expiry_warning_days"_s);
        if (stillAlive(self)) {
            expiryWindowDays = parseExpiryWarningDays(text);
        }
    } catch (const std::exception& error) {
        // The previous window stays; the screen still works with it.
        qInfo() << "ProductsController.loadExpiryWindow: kept the window:" << error.what();
    }
}

QCoro::Task<> ProductsController::loadExpiryCounts()
{
    QPointer<ProductsController> self(this);
    const ProductRepository repository = m_products;
    try {
        const int expired = co_await repository.countExpired();
        if (!stillAlive(self)) {
            co_return;
        }
        expiredCount = expired;
        const int soon = co_await repository.countExpiringSoon(expiryWindowDays.value());
        if (stillAlive(self)) {
            expiringSoonCount = soon;
        }
    } catch (const std::exception& error) {
        qInfo() << "ProductsController.loadExpiryCounts: kept the counts:" << error.what();
    }
}

QCoro::Task<> ProductsController::loadStoreName()
{
    QPointer<ProductsController> self(this);
    QString name;
    try {
        name = co_await m_settings.getOr(u"store_name"_s, QString());
    } catch (const std::exception& error) {
        qInfo() << "ProductsController.loadStoreName: no store name:" << error.what();
    }
    if (stillAlive(self)) {
        storeName = name;
    }
}

QCoro::Task<> ProductsController::reloadAll()
{
    QPointer<ProductsController> self(this);
    co_await loadExpiryWindow();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadProducts(page.value());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadExpiryCounts();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadCategories();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadStoreName();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadAddonGroups(addonGroupsPage.value());
}

QCoro::Task<> ProductsController::reloadAfterChange()
{
    if (m_changes.isFollowing()) {
        co_await reloadAll();
    }
}

QCoro::Task<> ProductsController::setSearch(QString text)
{
    search = text.trimmed();
    co_await loadProducts(1);
}

QCoro::Task<> ProductsController::setCategoryFilter(std::optional<QString> categoryId)
{
    categoryFilter = std::move(categoryId);
    co_await loadProducts(1);
}

QCoro::Task<> ProductsController::setLowStockOnly(bool flag)
{
    lowStockOnly = flag;
    co_await loadProducts(1);
}

QCoro::Task<> ProductsController::setShowInactive(bool flag)
{
    showInactive = flag;
    co_await loadProducts(1);
}

QCoro::Task<> ProductsController::toggleSort(ProductSort key)
{
    if (sort.value() == key) {
        ascending = !ascending.value();
    } else {
        sort = key;
        ascending = true;
    }
    co_await loadProducts(1);
}

QCoro::Task<> ProductsController::setExpiryFilter(ExpiryFilter filter)
{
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

QCoro::Task<> ProductsController::searchAddonGroups(QString text)
{
    addonGroupsSearch = text.trimmed();
    co_await loadAddonGroups(1);
}

QCoro::Task<> ProductsController::setAddonGroupsShowInactive(bool flag)
{
    addonGroupsShowInactive = flag;
    co_await loadAddonGroups(1);
}

QCoro::Task<> ProductsController::onScannedCode(QString code)
{
    if (const Router* router = services().find<Router>()) {
        const QString current = router->currentPath();
        if (!current.isEmpty() && current != kProductsRoute) {
            co_return;
        }
    }
    Q_EMIT searchFieldWritten(code);
    search = code.trimmed();
    co_await loadProducts(1);
}

QString ProductsController::categoryName(const std::optional<QString>& categoryId) const
{
    if (!categoryId) {
        return kNoName;
    }
    for (const Category& category : categories.value()) {
        if (category.id == *categoryId) {
            return category.name;
        }
    }
    return kNoName;
}

std::optional<qint64> ProductsController::minVariantCost(const Product& product) const
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    const auto found = cache.constFind(product.id);
    if (found == cache.constEnd() || found->isEmpty()) {
        return std::nullopt;
    }
    qint64 smallest = found->first().costPrice;
    for (const ProductVariant& variant : *found) {
        smallest = std::min(smallest, variant.costPrice);
    }
    return smallest;
}

std::optional<QList<ProductVariant>> ProductsController::cachedVariantsOf(const Product& product) const
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    const auto found = cache.constFind(product.id);
    if (found == cache.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<QList<ProductVariant>> ProductsController::variantsOf(QString productId)
{
    const QHash<QString, QList<ProductVariant>>& cache = variantsByProduct.value();
    if (const auto found = cache.constFind(productId); found != cache.constEnd()) {
        co_return *found;
    }
    std::optional<QList<ProductVariant>> read = co_await guard(
        this, [repository = m_variants, productId] { return repository.listForProduct(productId); },
        trKey(u"products.error.products"_s));
    co_return read.value_or(QList<ProductVariant>());
}

bool ProductsController::ensureCanManageProducts() const
{
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageProducts)) {
        return true;
    }
    notifyError(trKey(u"products.permissionTitle"_s), trKey(u"products.permissionMessage"_s));
    return false;
}

QCoro::Task<std::optional<Product>> ProductsController::duplicateProduct(Product source)
{
    if (!ensureCanManageProducts()) {
        co_return std::nullopt;
    }
    QPointer<ProductsController> self(this);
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
    const Product reloaded = co_await reloadProduct(*copy);
    notifySuccess(trKey(u"products.notifyTitle"_s), withName(u"products.notify.duplicated"_s, reloaded.name));
    co_return reloaded;
}

QCoro::Task<Product> ProductsController::reloadProduct(Product fallback)
{
    co_return co_await reloadWith(m_products, std::move(fallback));
}

QCoro::Task<std::optional<StoredVariations>> ProductsController::loadVariationsEditor(QString productId)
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

QCoro::Task<ProductSaveResult> ProductsController::saveProduct(std::optional<QStringList> addonGroupIds,
    std::optional<Product> edited, Product product, double openingStock,
    QPointer<VariationsEditorModel> variations)
{
    if (!ensureCanManageProducts()) {
        co_return ProductSaveResult{};
    }
    // Nothing below touches the controller: the form may outlive the screen that opened it.
    const ProductRepository repository = m_products;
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
        if (saver.stored()) {
            Product reloaded = co_await reloadWith(repository, *saver.stored());
            failed.product = std::move(reloaded);
        }
        co_return failed;
    }
    if (isNew && openingStock > 0) {
        StockChange change;
        change.type = u"in"_s;
        change.productId = written->id;
        change.qty = openingStock;
        change.reason = u"Initial stock"_s;
        co_await guard(
            u"ProductsController"_s, [repository, change] { return repository.changeStock(change); },
            trKey(u"products.error.createProduct"_s));
    }
    const Product reloaded = co_await reloadWith(repository, *written);
    notifySuccess(trKey(u"products.notifyTitle"_s),
        withName(isNew ? u"products.notify.created"_s : u"products.notify.updated"_s, reloaded.name));
    co_return ProductSaveResult{true, reloaded, std::nullopt};
}

// "kind" completes the keys products.confirm.deactivate<kind>Title and …Message.
QCoro::Task<bool> ProductsController::confirmDeactivation(QString kind, QString name)
{
    co_return co_await confirmDanger(trKey(u"products.confirm.deactivate%1Title"_s.arg(kind)),
        withName(u"products.confirm.deactivate%1Message"_s.arg(kind), name));
}

QCoro::Task<bool> ProductsController::confirmDanger(QString title, QString message)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "ProductsController: no dialog service to confirm a deactivation; nothing changed";
        co_return false;
    }
    co_return co_await dialogs->confirm(ConfirmRequest{std::move(title), std::move(message),
        trKey(u"products.confirm.deactivateConfirm"_s), std::nullopt, true});
}

QCoro::Task<> ProductsController::deactivateProduct(Product product)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    QPointer<ProductsController> self(this);
    const bool confirmed = co_await confirmDeactivation(u"Product"_s, product.name);
    if (!confirmed || !stillAlive(self)) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_products, id = product.id] {
            requireManager();
            return repository.deactivate(id);
        },
        trKey(u"products.error.deactivateProduct"_s));
    if (done) {
        notifySuccess(
            trKey(u"products.notifyTitle"_s), withName(u"products.notify.deactivated"_s, product.name));
    }
}

QCoro::Task<> ProductsController::restoreProduct(Product product)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_products, id = product.id] {
            requireManager();
            return repository.reactivate(id);
        },
        trKey(u"products.error.restoreProduct"_s));
    if (done) {
        notifySuccess(
            trKey(u"products.notifyTitle"_s), withName(u"products.notify.restored"_s, product.name));
    }
}

QCoro::Task<std::optional<Category>> ProductsController::createCategory(
    QString name, std::optional<QString> description)
{
    if (!ensureCanManageProducts()) {
        co_return std::nullopt;
    }
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        notifyError(
            trKey(u"products.category.requiredTitle"_s), trKey(u"products.category.requiredMessage"_s));
        co_return std::nullopt;
    }
    Category category;
    category.id = newId();
    category.name = trimmed;
    category.description = nonBlank(description);
    category.isActive = true;
    category.createdAt = Clock::current().now().toUTC();
    category.updatedAt = category.createdAt;
    std::optional<Category> stored = co_await guard(
        this,
        [repository = m_categories, category] {
            requireManager();
            return repository.create(category);
        },
        trKey(u"products.error.createCategory"_s));
    if (stored) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            withName(u"products.category.notify.created"_s, stored->name));
    }
    co_return stored;
}

QCoro::Task<bool> ProductsController::updateCategory(Category category)
{
    if (!ensureCanManageProducts()) {
        co_return false;
    }
    const bool done = co_await guard(
        this,
        [repository = m_categories, category] {
            requireManager();
            return repository.update(category);
        },
        trKey(u"products.error.updateCategory"_s));
    if (done) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            withName(u"products.category.notify.updated"_s, category.name));
    }
    co_return done;
}

QCoro::Task<> ProductsController::deactivateCategory(Category category)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    QPointer<ProductsController> self(this);
    const bool confirmed = co_await confirmDeactivation(u"Category"_s, category.name);
    if (!confirmed || !stillAlive(self)) {
        co_return;
    }
    const bool done = co_await guard(
        this,
        [repository = m_categories, id = category.id] {
            requireManager();
            return repository.deactivate(id);
        },
        trKey(u"products.error.deactivateCategory"_s));
    if (done) {
        notifySuccess(trKey(u"products.categoryNotifyTitle"_s),
            withName(u"products.category.notify.deactivated"_s, category.name));
    }
}

QCoro::Task<AddonGroupSaveResult> ProductsController::saveAddonGroup(AddonGroupInput input)
{
    if (!ensureCanManageProducts()) {
        co_return AddonGroupSaveResult{};
    }
    const AddonRepository repository = m_addons;
    AddonGroupSaveResult result;
    QString unexpected;
    try {
        requireManager();
        AddonGroup group = co_await repository.saveGroup(std::move(input));
        notifySuccess(
            trKey(u"products.addons.notifyTitle"_s), withName(u"products.addons.notify.saved"_s, group.name));
        result.group = std::move(group);
    } catch (const AppException& error) {
        result.error = error.message();
    } catch (const std::exception& error) {
        unexpected = QString::fromUtf8(error.what());
    } catch (...) {
        unexpected = u"unknown error"_s;
    }
    if (!result.group && !result.error) {
        qWarning().noquote() << u"saveAddonGroup: unexpected error: "_s + unexpected + u'\n' + stackTrace();
        result.error = trKey(u"products.error.unexpected"_s);
    }
    co_return result;
}

QCoro::Task<> ProductsController::setAddonGroupActive(AddonGroup group, bool active)
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    QPointer<ProductsController> self(this);
    if (!active) {
        const bool confirmed = co_await confirmDanger(trKey(u"products.addonsTab.deactivateTitle"_s),
            withName(u"products.addonsTab.deactivateMessage"_s, group.name));
        if (!confirmed || !stillAlive(self)) {
            co_return;
        }
    }
    const bool done = co_await guard(
        this,
        [repository = m_addons, id = group.id, active] {
            requireManager();
            return repository.setGroupActive(id, active);
        },
        trKey(u"products.error.addonGroupStatus"_s));
    if (done) {
        notifySuccess(trKey(u"products.addons.notifyTitle"_s),
            withName(active ? u"products.addons.notify.restored"_s : u"products.addons.notify.deactivated"_s,
                group.name));
    }
}

QCoro::Task<std::optional<ProductAddonGroups>> ProductsController::loadProductAddonGroups(
    std::optional<QString> productId)
{
    co_return co_await guard(
        this,
        [db = &m_addons.db(), productId] {
            return db->run([productId](Connection& c) { return readProductAddonGroups(c, productId); });
        },
        trKey(u"products.error.addonGroups"_s));
}

QCoro::Task<QString> ProductsController::uniqueCopyName(QString name)
{
    co_return co_await nameForCopy(m_products, std::move(name), kCopyNamePageSize);
}

} // namespace zavod
