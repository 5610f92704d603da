/*
 * Drives the inventory screen by loading the categories and whichever tab is current, and by
 * reloading them when related data changes. Opening subscribes to changes and starts a guarded
 * first load; later loads come from a tab switch or a change notice and end in the same per-tab
 * dispatch. The work of each tab lies in member objects built on the same database service. Loads
 * are coroutines that can outlive the screen, so they check that the controller still exists
 * before touching it after a wait.
 */
#include "inventory/inventory_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "users/controller_session.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

// Gives a product only for the "adjust" action with a product id that is not empty. The name may
// be missing: action "adjust" with id "p1" alone gives "p1" and an empty name.
std::optional<std::pair<QString, QString>> adjustProductOf(const QVariantMap& arguments)
{
    const QString productId = arguments.value(u"productId"_s).toString();
    if (arguments.value(u"action"_s).toString() != u"adjust"_s || productId.isEmpty()) {
        return std::nullopt;
    }
    return std::pair(productId, arguments.value(u"productName"_s).toString());
}

InventoryController::InventoryController(QObject* parent)
    : InventoryController(DatabaseService::instance(), parent)
{
}

InventoryController::InventoryController(DatabaseService& db, QObject* parent)
    : QObject(parent)
    , journal(db)
    , actions(db, busy)
    , counts(db, busy)
    , stockValuation(db)
    , lowStock(db)
    , m_categories(db)
{
    bindPermission(canManageInventory, Permission::manageInventory);
}

InventoryController::~InventoryController() = default;

void InventoryController::open()
{
    // Changes are followed before the first load starts, so one that arrives during the load
    // already has a listener.
    m_changes.follow(this,
        {DataDomain::stock, DataDomain::products, DataDomain::categories, DataDomain::suppliers},
        u"InventoryController.reloadOnChange"_s, [this] { return reloadOnChange(); });
    runDetached(u"InventoryController.loadInitial"_s, loadInitial());
}

void InventoryController::open(const QVariantMap& arguments)
{
    const std::optional<std::pair<QString, QString>> product = adjustProductOf(arguments);
    if (product) {
        // Set before open(), whose load reads the current tab, and set directly because selectTab
        // would start a load of its own.
        currentTab = InventoryTab::adjustment;
    }
    open();
    if (product) {
        runDetached(u"StockActionsController.lookUpAdjustment"_s,
            actions.lookUpAdjustment(product->first, product->second));
    }
}

void InventoryController::close()
{
    // Stopped first, so that no change notice starts a reload on the parts being closed below.
    m_changes.stop();
    journal.close();
    counts.close();
    stockValuation.close();
    lowStock.close();
}

QCoro::Task<> InventoryController::loadCategories()
{
    QPointer<InventoryController> self(this);
    QList<Category> active = co_await m_categories.listActive();
    if (stillAlive(self)) {
        categories = std::move(active);
    }
}

QCoro::Task<> InventoryController::loadCategoriesAndTab()
{
    QPointer<InventoryController> self(this);
    co_await loadCategories();
    if (stillAlive(self)) {
        // The tab is read after the categories have arrived, so a switch made in the meantime
        // decides what is loaded.
        co_await loadTab(currentTab.value());
    }
}

QCoro::Task<> InventoryController::loadInitial()
{
    co_await guard(
        this, [this] { return loadStart(); }, trKey(u"inventory.notify.inventory"_s), &busy);
}

QCoro::Task<> InventoryController::loadStart()
{
    QPointer<InventoryController> self(this);
    // Whichever tab opens first, a count already in progress is known before another can start.
    if (currentTab.value() != InventoryTab::audit) {
        co_await counts.loadCurrentAudit();
        if (!stillAlive(self)) {
            co_return;
        }
    }
    co_await loadCategoriesAndTab();
}

QCoro::Task<> InventoryController::reloadOnChange()
{
    // A new value each time, so whatever observes the property is notified on every reload.
    actions.refreshTick = actions.refreshTick.value() + 1;
    // A purchase received since shows on the next load.
    lowStock.forgetLastSuppliers();
    // Unlike the first load and a tab switch, this passes no busy flag, so a background reload
    // does not mark the screen as busy.
    co_await guard(
        this, [this] { return loadCategoriesAndTab(); }, trKey(u"inventory.notify.inventory"_s));
}

QCoro::Task<> InventoryController::selectTab(InventoryTab tab)
{
    // Choosing the tab already shown does not load it again.
    if (tab == currentTab.value()) {
        co_return;
    }
    currentTab = tab;
    co_await guard(
        this, [this, tab] { return loadTab(tab); }, trKey(u"inventory.notify.inventory"_s), &busy);
}

QCoro::Task<> InventoryController::loadTab(InventoryTab tab)
{
    switch (tab) {
    case InventoryTab::movements:
        co_await journal.reload();
        break;
    case InventoryTab::audit:
        co_await counts.loadAudits();
        break;
    case InventoryTab::valuation:
        co_await stockValuation.loadValuation();
        break;
    case InventoryTab::lowStock:
        co_await lowStock.reload();
        break;
    case InventoryTab::adjustment:
    case InventoryTab::transfer:
    case InventoryTab::damage:
        // The action forms load their own item; the valuation and low-stock tabs bring their
        // loads with them.
        break;
    }
}

} // namespace zavod
