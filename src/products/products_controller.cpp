/*
 * Runs the products screen by starting, refreshing and dropping the loads of its member
 * controllers. Opening subscribes to changes and scans, presets the expiry filter and then starts
 * the first loads; a later change leads to a sequential reload of everything. Coroutines here can
 * outlive the screen, so they hold a guarded pointer and check it after an await before touching
 * members again.
 */
#include "products/products_controller.h"

#include "core/async.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "users/controller_session.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Matching is case-sensitive, so "Expired" gives all dates, as does an absent argument, whose
// value is a null variant.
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
    // The scanner service is optional; without it the screen opens with no scan subscription.
    if (ScannerInputService* scanner = services().find<ScannerInputService>()) {
        m_scanner = connect(scanner, &ScannerInputService::codeScanned, this, [this](const QString& code) {
            runDetached(u"CatalogueController.onScannedCode"_s, m_catalogue.onScannedCode(code));
        });
    }
    // Set before any product load starts, so that the first page is already filtered.
    m_catalogue.presetExpiryFilter(filterFromRoute(routeArguments));
    runDetached(u"ProductsController.loadStoreName"_s, loadStoreName());
    runDetached(u"CategoriesController.loadCategories"_s, m_categories.loadCategories());
    runDetached(u"AddonGroupsController.loadAddonGroups"_s, m_addonGroups.loadAddonGroups(1));
    // The catalogue waits for the window: the expiring filter and the counts depend on it.
    auto start = [](QPointer<ProductsController> self) -> QCoro::Task<> {
        co_await self->m_catalogue.loadExpiryWindow();
        if (!stillAlive(self)) {
            co_return;
        }
        // These two are started independently, so neither the list nor the counts wait for the
        // other.
        runDetached(u"CatalogueController.loadProducts"_s, self->m_catalogue.loadProducts(1));
        runDetached(u"CatalogueController.loadExpiryCounts"_s, self->m_catalogue.loadExpiryCounts());
    };
    runDetached(u"ProductsController.open"_s, start(QPointer<ProductsController>(this)));
}

void ProductsController::close()
{
    // The sources of new work are stopped before the running loads are invalidated. If no scanner
    // was found, the connection handle is empty and disconnecting it does nothing.
    m_changes.stop();
    disconnect(m_scanner);
    m_catalogue.invalidateLoads();
    m_addonGroups.invalidateLoads();
    m_categories.invalidateLoads();
}

ProductFormActions ProductsController::productFormActions()
{
    ProductFormActions actions;
    actions.context = this;
    // The callbacks capture plain pointers to member controllers, so they may be called only while
    // this controller exists.
    actions.loadAddonGroups = [groups = &m_addonGroups](std::optional<QString> productId) {
        return groups->loadProductAddonGroups(std::move(productId));
    };
    actions.loadVariations = [catalogue = &m_catalogue](QString productId) {
        return catalogue->loadVariationsEditor(std::move(productId));
    };
    actions.save
        = [catalogue = &m_catalogue](std::optional<QStringList> addonGroupIds, std::optional<Product> edited,
              Product product, double openingStock, QPointer<VariationsEditorModel> variations) {
              return catalogue->saveProduct(std::move(addonGroupIds), std::move(edited), std::move(product),
                  openingStock, std::move(variations));
          };
    return actions;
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
    // The screen may have been destroyed during the read, so the property is touched only after
    // this check.
    if (stillAlive(self)) {
        storeName = name;
    }
}

QCoro::Task<> ProductsController::reloadAll()
{
    QPointer<ProductsController> self(this);
    co_await m_catalogue.loadExpiryWindow();
    if (!stillAlive(self)) {
        co_return;
    }
    // The page is read after the window has loaded, so the user stays on the page current at that
    // moment instead of returning to page 1.
    co_await m_catalogue.loadProducts(m_catalogue.page.value());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_catalogue.loadExpiryCounts();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_categories.loadCategories();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadStoreName();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_addonGroups.loadAddonGroups(m_addonGroups.addonGroupsPage.value());
}

QCoro::Task<> ProductsController::reloadAfterChange()
{
    // A notification handled after following has stopped must not start new loads on a closed
    // screen.
    if (m_changes.isFollowing()) {
        co_await reloadAll();
    }
}

} // namespace zavod
