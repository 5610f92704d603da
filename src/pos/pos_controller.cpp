/*
 * Joins the till's parts (sale state, café session, cart, grid, held orders, customers, checkout)
 * into one controller and exposes their properties as its own. `onInit` connects data changes, the
 * scanner and open requests, restores the session's sale and starts `reload`; `onClose` stores the
 * sale and undoes the connections. `reload` and `reloadOnEvent` share `loadingSteps`, which runs
 * the reads one after another and stops once the controller is gone. The parts use this object as
 * their owner, so their coroutines watch its lifetime.
 */
#include "pos/pos_controller.h"

#include "cafe/pos_open_request.h"
#include "core/async.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "pos/pos_controller_parts.h"
#include "settings/settings_rules.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using till::settingOf;

QString posTitle()
{
    return trKey(u"pos.notify.posTitle"_s);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here. `m_sale`
// has to be declared before the parts that take it, and the parts before the properties taken from
// them.
PosController::PosController(PosSessionState& session, ShowProductOptions showProductOptions, QObject* parent)
    : QObject(parent)
    , m_sale(session)
    , m_cafe(*this, m_sale)
    , m_cart(m_sale, m_cafe)
    , m_grid(*this, m_cart, std::move(showProductOptions))
    , m_held(*this, m_sale)
    , m_customers(*this, m_sale, m_cafe)
    , m_checkout(*this, m_sale, m_cafe)
    , loading(m_grid.loading)
    , products(m_grid.products)
    , productTotal(m_grid.productTotal)
    , page(m_grid.page)
    , searchText(m_grid.searchText)
    , category(m_grid.category)
    , categories(m_grid.categories)
    , cart(m_sale.cart)
    , customer(m_sale.customer)
    , saleDiscount(m_sale.saleDiscount)
    , shift(m_sale.shift)
    , checkoutBusy(m_sale.checkoutBusy)
    , heldOrders(m_held.heldOrders)
    , checkoutMode(m_sale.checkoutMode)
    , businessMode(m_sale.businessMode)
    , orderType(m_sale.orderType)
    , currentOrder(m_sale.currentOrder)
    , deliveryDetails(m_sale.deliveryDetails)
    , searchFieldText(m_grid.searchFieldText)
    , pendingCall(m_sale.pendingCall)
    , openOrders(m_cafe.openOrders)
    , waiters(m_cafe.waiters)
    , tables(m_cafe.tables)
{
}

PosController::~PosController() = default;

int PosController::unsavedCartLineCount() const
{
    // Lines of an open order do not count: three lines give 3 without a current order and 0 with
    // one.
    return currentOrder.value() ? 0 : int(cart.value().size());
}

void PosController::setShowPaymentDialog(ShowPaymentDialog show)
{
    // An empty callback must stay empty. Wrapped in the lambda it would look set, and the check in
    // `PosCheckout` that logs a missing dialog would let the call through. The other setters below
    // keep to the same rule.
    PosCheckout::ShowPaymentDialog shown;
    if (show) {
        shown = [this, show = std::move(show)] { return show(*this); };
    }
    m_checkout.setShowPaymentDialog(std::move(shown));
}

void PosController::setAskOpenShift(AskOpenShift ask)
{
    PosCheckout::AskOpenShift asked;
    if (ask) {
        asked = [this, ask = std::move(ask)] { return ask(*this); };
    }
    m_checkout.setAskOpenShift(std::move(asked));
}

void PosController::setShowTableChooser(ShowTableChooser show)
{
    PosCafeSession::ShowTableChooser shown;
    if (show) {
        shown = [this, show = std::move(show)](bool move) { return show(*this, move); };
    }
    m_cafe.setShowTableChooser(std::move(shown));
}

void PosController::setShowDeliveryDetails(ShowDeliveryDetails show)
{
    PosCafeSession::ShowDeliveryDetails shown;
    if (show) {
        shown = [this, show = std::move(show)](bool requirePhone) { return show(*this, requirePhone); };
    }
    m_cafe.setShowDeliveryDetails(std::move(shown));
}

void PosController::onInit()
{
    m_changes.follow(this,
        {DataDomain::products, DataDomain::categories, DataDomain::stock, DataDomain::settings,
            DataDomain::heldOrders, DataDomain::customers, DataDomain::shifts, DataDomain::orders,
            DataDomain::tables, DataDomain::waiters},
        u"PosController.reloadOnEvent"_s, [this] { return reloadOnEvent(); });
    // The scanner service is optional; without it the till runs on without scans. The connection
    // is kept so that `onClose` can cut it.
    if (ScannerInputService* scanner = services().find<ScannerInputService>()) {
        m_scanner = connect(scanner, &ScannerInputService::codeScanned, this,
            [this](const QString& code) { runDetached(u"PosController.onScan"_s, onScan(code)); });
    }
    m_handOff = pendingPosOpenRequest().addNotifier([this] {
        // Taken after the notification: the request is cleared by writing the same property.
        if (pendingPosOpenRequest().value()) {
            QMetaObject::invokeMethod(
                this, [this] { runDetached(u"PosController.applyOpenRequest"_s, applyOpenRequest()); },
                Qt::QueuedConnection);
        }
    });
    // Restored before the reload starts, because `loadSettings` looks at the cart and current
    // order to decide whether it may change the order type.
    m_sale.restore();
    runDetached(u"PosController.reload"_s, reload());
}

void PosController::onClose()
{
    // Stored first, while the sale is intact; then the sources of new work are cut. Assigning an
    // empty notifier ends the watch on open requests.
    m_sale.store();
    m_changes.stop();
    disconnect(m_scanner);
    m_handOff = QPropertyNotifier();
    m_grid.dropPageLoads();
}

QCoro::Task<> PosController::reload()
{
    QPointer<PosController> self(this);
    {
        // The ticket lives to the end of this block, so the flagged load is over before an open
        // request is applied, which may wait for the user.
        const LoadTicket flag = m_grid.beginFlaggedLoad();
        co_await guard(
            this, [this] { return loadingSteps(); }, posTitle());
    }
    if (stillAlive(self)) {
        co_await applyOpenRequest();
    }
}

QCoro::Task<> PosController::reloadOnEvent()
{
    // The same steps as `reload`, but without the loading flag and without taking an open request,
    // as this can run in the middle of a sale.
    co_await guard(
        this, [this] { return loadingSteps(); }, posTitle());
}

QCoro::Task<> PosController::loadingSteps()
{
    // The order matters: settings come before the product page, and the add-on group check just
    // before it, since the page's marks depend on its answer. A step that throws skips the rest,
    // and the caller's guard reports it once.
    QPointer<PosController> self(this);
    co_await m_checkout.loadCheckoutMode();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadSettings();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_grid.loadCategories();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_checkout.refreshShift();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_held.reloadHeldOrders();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_customers.refreshCustomer();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await m_grid.checkAddonGroups();
    if (!stillAlive(self)) {
        co_return;
    }
    // Stays on the current page; if the list has become shorter, the catalogue read falls back to
    // the last page.
    co_await m_grid.loadProducts(page.value());
}

QCoro::Task<> PosController::loadSettings()
{
    QPointer<PosController> self(this);
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    if (!stillAlive(self)) {
        co_return;
    }
    // Without the service the program runs as a shop: the setting alone does not turn the café on.
    businessMode = services().isRegistered<BusinessModeService>()
        ? parseBusinessMode(settingOf(settings, u"business_mode"_s))
        : u"retail"_s;
    m_sale.setDefaultOrderType(parseDefaultOrderType(settingOf(settings, u"default_order_type"_s)));
    if (m_sale.sessionKeepsOrderType()) {
        m_sale.setOrderTypeChosen(true);
    }
    // The default applies to an untouched sale only. This also runs on data events, and a settings
    // change must not switch the type of a sale that has lines, an order or a type already chosen.
    if (!m_sale.orderTypeChosen() && !currentOrder.value() && cart.value().isEmpty()) {
        orderType = m_sale.defaultOrderType();
    }
    // An open order has no place in shop mode, so switching the café off drops it from the till.
    if (!isCafeMode() && currentOrder.value()) {
        resetSale();
    }
    co_await m_cafe.loadCafeSettings();
}

QCoro::Task<> PosController::applyOpenRequest()
{
    // Taking the request also clears it, so when `reload` and the queued notification both get
    // here, the second finds nothing. In shop mode the request is used up by the notice.
    std::optional<PosOpenRequest> request = takePendingPosOpenRequest();
    if (!request) {
        co_return;
    }
    if (!isCafeMode()) {
        notifyInfo(trKey(u"pos.cafe.title"_s), trKey(u"pos.cafe.modeOff"_s));
        co_return;
    }
    co_await m_cafe.applyCafeRequest(*std::move(request));
}

void PosController::onShortcut(PosShortcut key)
{
    switch (key) {
    case PosShortcut::focusSearch:
        Q_EMIT searchFocusRequested();
        break;
    case PosShortcut::pay:
        if (!cart.value().isEmpty() && !checkoutBusy.value()) {
            runDetached(u"PosController.pay"_s, pay());
        }
        break;
    case PosShortcut::holdOrSave:
        // A café order can be saved with an empty cart when it is already open, whereas holding a
        // shop sale needs lines. The two conditions exclude each other by mode, so one key press
        // starts at most one of them.
        if (isCafeMode() && !checkoutBusy.value() && (!cart.value().isEmpty() || currentOrder.value())) {
            runDetached(u"PosController.saveOrder"_s, saveOrder());
        }
        if (!isCafeMode() && !cart.value().isEmpty() && !checkoutBusy.value()) {
            Q_EMIT holdRequested();
        }
        break;
    }
}

} // namespace zavod
