/*
 * Fills the till's product grid and turns taps and scans into cart lines. A search, a category or
 * a page number leads through loadUnderFlag to loadProducts, which shows its result only if no
 * newer load has begun. Each page brings add-on marks, and onProductTap uses them to choose
 * between adding at once, asking the database and opening the options dialog. Scans are looked up
 * by code and end in the same cart calls or the same dialog. checkAddonGroups should have run
 * before a page is loaded, since its answer is passed into the page read.
 */
#include "pos/pos_product_grid.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "pos/pos_cart.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kPosRoute = u"/pos"_s;

QString posTitle()
{
    return trKey(u"pos.notify.posTitle"_s);
}

QString scanTitle()
{
    return trKey(u"pos.notify.scanTitle"_s);
}

} // namespace

PosProductGrid::PosProductGrid(QObject& owner, PosCart& cart, ShowProductOptions showProductOptions)
    : m_owner(owner)
    , m_cart(cart)
    , m_showOptions(std::move(showProductOptions))
{
}

QCoro::Task<> PosProductGrid::loadCategories()
{
    QPointer<QObject> self(&m_owner);
    const QList<Category> active = co_await m_categories.listActive();
    if (stillAlive(self)) {
        categories = active;
    }
}

QCoro::Task<> PosProductGrid::checkAddonGroups()
{
    QPointer<QObject> self(&m_owner);
    const bool exist
        = co_await m_addons.db().run([](Connection& c) { return PosCatalogue::addonGroupsExist(c); });
    // Until this is set the flag is false, and productNeedsOptions then answers false for products
    // without variants.
    if (stillAlive(self)) {
        m_addonGroupsExist = exist;
    }
}

QCoro::Task<> PosProductGrid::loadProducts(int pageNumber)
{
    QPointer<QObject> self(&m_owner);
    // The ticket is taken before the wait, so of two overlapping loads the later one wins: if page
    // 2 is asked for and then page 3, page 2 is dropped even when it arrives last.
    const LoadTicket ticket = m_productLoads.begin();
    PosProductFilter filter;
    if (!searchText.value().isEmpty()) {
        filter.search = searchText.value();
    }
    filter.categoryId = category.value();
    const QDateTime now = Clock::current().now();
    // The filter, the flag and the time are copied into the query, so edits made while it runs do
    // not reach it.
    const PosProductPage read
        = co_await m_products.db().run([pageNumber, filter, groups = m_addonGroupsExist, now](Connection& c) {
              return PosCatalogue::readProductPage(c, pageNumber, filter, groups, now);
          });
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // The marks are replaced before products, so whatever reacts to the new products already finds
    // the marks that belong to them.
    m_addonMarks = read.addonMarks;
    products = read.result.items;
    productTotal = read.result.total;
    // The page comes from the result, not from the request, because the read may have moved a
    // number out of range to a real page.
    page = read.result.page;
}

QCoro::Task<> PosProductGrid::loadUnderFlag(int pageNumber)
{
    // Not read again, but it must live to the end of the coroutine: the loading flag stays up as
    // long as this ticket exists.
    const LoadTicket flag = m_flaggedLoads.begin();
    co_await guard(
        &m_owner, [this, pageNumber] { return loadProducts(pageNumber); }, posTitle());
}

QCoro::Task<> PosProductGrid::search(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == searchText.value()) {
        co_return;
    }
    // Set before the load, which takes its filter from this property. Page 1 is loaded because the
    // old page number belonged to another result.
    searchText = trimmed;
    co_await loadUnderFlag(1);
}

QCoro::Task<> PosProductGrid::goToProductPage(int pageNumber)
{
    co_await loadUnderFlag(pageNumber);
}

QCoro::Task<> PosProductGrid::selectCategory(std::optional<QString> categoryId)
{
    // A selected chip is not a toggle: choosing it again keeps the page as it is.
    if (categoryId == category.value()) {
        co_return;
    }
    category = std::move(categoryId);
    co_await loadUnderFlag(1);
}

QCoro::Task<> PosProductGrid::onScan(QString code)
{
    if (const Router* router = services().find<Router>()) {
        const QString current = router->currentPath();
        // Scans on other screens are ignored. With no router, or while its path is still empty,
        // the scan is accepted.
        if (!current.isEmpty() && current != kPosRoute) {
            co_return;
        }
    }
    searchFieldText = code;
    // The grid follows the code while it is looked up; both run at once. The look-up is queued
    // on the database first, so that the cart line never waits for the grid's page.
    QCoro::Task<bool> scanning = guard(
        &m_owner, [this, code] { return scanSteps(code); }, scanTitle());
    // If the same code is scanned twice, search returns at once because the text has not changed,
    // but the look-up already started still adds to the cart.
    co_await search(code);
    // A QCoro task starts when it is called, so this only waits for the look-up to end.
    co_await std::move(scanning);
}

QCoro::Task<> PosProductGrid::scanSteps(QString code)
{
    QPointer<QObject> self(&m_owner);
    const ScanMatch match = co_await m_products.db().run(
        [code](Connection& c) { return PosCatalogue::findScanMatch(c, code); });
    if (!stillAlive(self)) {
        co_return;
    }
    switch (match.kind) {
    case ScanMatch::Kind::product:
        if (match.needsOptions) {
            co_await openOptions(match.product);
        } else {
            m_cart.addProductQty1(match.product);
        }
        break;
    case ScanMatch::Kind::variant:
        if (match.needsOptions) {
            // The groups and the variant found by the scan are handed on, so the request is built
            // around the variant that was scanned.
            co_await openOptions(match.product, match.groups, match.variant);
        } else {
            m_cart.addProduct(match.product, 1, match.variant);
        }
        break;
    case ScanMatch::Kind::nothing:
        notifyInfo(scanTitle(), trKey(u"pos.msg.noProductForBarcode"_s, {{u"code"_s, code}}));
        break;
    }
}

QCoro::Task<> PosProductGrid::openOptions(
    Product product, std::optional<QList<AddonGroup>> groups, std::optional<ProductVariant> variant)
{
    if (m_optionsDialogOpen) {
        co_return;
    }
    m_optionsDialogOpen = true;
    QPointer<QObject> self(&m_owner);
    // Clears the flag on each way out, including the early returns and exceptions. The owner is
    // checked because the coroutine may end after the till is gone, when the member can no longer
    // be written.
    const auto reopen = qScopeGuard([this, self] {
        if (self) {
            m_optionsDialogOpen = false;
        }
    });
    std::optional<QString> variantId;
    if (variant) {
        variantId = variant->id;
    }
    auto build = [db = &m_products.db(), product, groups, variantId] {
        return db->run([product, groups, variantId](Connection& c) {
            return PosCatalogue::buildOptionsRequest(c, product, groups, variantId);
        });
    };
    const std::optional<ProductOptionsRequest> request = co_await guard(&m_owner, build, posTitle());
    if (!stillAlive(self) || !request) {
        co_return;
    }
    // The request can turn out to hold no choices, and then a dialog would have nothing to ask.
    if (!request->needsVariant() && request->addonGroups.isEmpty()) {
        m_cart.addProductQty1(product);
        co_return;
    }
    if (!m_showOptions) {
        qWarning() << "PosController.openOptions: no options dialog to show";
        co_return;
    }
    // The callable is copied, so setShowProductOptions can replace m_showOptions while the dialog
    // is open.
    auto show = [show = m_showOptions, request = *request] { return show(request); };
    const std::optional<std::optional<ProductOptionsResult>> shown
        = co_await guard(&m_owner, show, posTitle());
    // There are two layers: the outer one is empty when guard caught a failure, the inner one when
    // the dialog was dismissed. Neither adds a line.
    if (!stillAlive(self) || !shown || !*shown) {
        co_return;
    }
    const ProductOptionsResult& result = **shown;
    m_cart.addProduct(product, result.quantity, result.variant, result.addons);
}

QCoro::Task<bool> PosProductGrid::productHasAddons(Product product)
{
    co_return co_await m_addons.db().run(
        [product](Connection& c) { return PosCatalogue::productHasAddons(c, product); });
}

std::optional<bool> PosProductGrid::productNeedsOptions(const Product& product) const
{
    if (product.hasVariants) {
        return true;
    }
    // This comes before the marks: with no add-on group at all the answer is known without one.
    if (!m_addonGroupsExist) {
        return false;
    }
    const auto mark = m_addonMarks.constFind(product.id);
    // No entry means unknown, not false, which is what sends onProductTap to the database.
    if (mark == m_addonMarks.cend()) {
        return std::nullopt;
    }
    return *mark;
}

bool PosProductGrid::showsOptionsMark(const Product& product) const
{
    // An unknown mark counts as false here, so a product may show no mark and still open the
    // dialog when tapped.
    return product.hasVariants || m_addonMarks.value(product.id, false);
}

QCoro::Task<> PosProductGrid::onProductTap(Product product)
{
    std::optional<bool> needs = productNeedsOptions(product);
    // An empty optional does not equal false, so an unknown answer goes on to the query below and
    // only a definite no adds at once.
    if (needs == false) {
        m_cart.addProductQty1(product);
        co_return;
    }
    QPointer<QObject> self(&m_owner);
    if (!needs) {
        needs = co_await guard(
            &m_owner, [this, product] { return productHasAddons(product); }, posTitle());
        // Still empty means that the query failed, and the product is not added without its
        // possible choices.
        if (!stillAlive(self) || !needs) {
            co_return;
        }
    }
    if (*needs) {
        co_await openOptions(product);
    } else {
        m_cart.addProductQty1(product);
    }
}

} // namespace zavod
