#include "pos/pos_controller.h"

#include "cafe/order_receipt.h"
#include "cafe/pos_open_request.h"
#include "cafe/pos_session_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "pos/cart_edits.h"
#include "pos/cart_product.h"
#include "pos/checkout_sale.h"
#include "pos/pos_controller_parts.h"
#include "printing/printer_service.h"
#include "sales/sales_reprints.h"
#include "settings/settings_rules.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using till::checkoutTitle;
using till::failureMessage;
using till::settingOf;

const QString kPosRoute = u"/pos"_s;

QString posTitle()
{
    return trKey(u"pos.notify.posTitle"_s);
}

QString scanTitle()
{
    return trKey(u"pos.notify.scanTitle"_s);
}

CartProduct cartProductOf(const Product& product)
{
    CartProduct out;
    out.id = product.id;
    out.name = product.name;
    out.barcode = product.barcode;
    out.salePrice = product.salePrice;
    out.costPrice = product.costPrice;
    out.unit = product.unit;
    out.hasVariants = product.hasVariants;
    out.expiryDate = product.expiryDate;
    out.expired = product.isExpiredOn(Clock::current().now());
    return out;
}

std::optional<CartVariant> cartVariantOf(const std::optional<ProductVariant>& variant)
{
    if (!variant) {
        return std::nullopt;
    }
    return CartVariant{variant->id, variant->productId, variant->name, variant->barcode, variant->salePrice,
        variant->costPrice, variant->isActive};
}

} // namespace

PosController::PosController(PosSessionState& session, ShowProductOptions showProductOptions, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_showOptions(std::move(showProductOptions))
{
}

PosController::~PosController() = default;

int PosController::unsavedCartLineCount() const
{
    return currentOrder.value() ? 0 : int(cart.value().size());
}

void PosController::onInit()
{
    m_changes.follow(this,
        {DataDomain::products, DataDomain::categories, DataDomain::stock, DataDomain::settings,
            DataDomain::heldOrders, DataDomain::customers, DataDomain::shifts, DataDomain::orders,
            DataDomain::tables, DataDomain::waiters},
        u"PosController.reloadOnEvent"_s, [this] { return reloadOnEvent(); });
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
    if (!m_session.lines.isEmpty()) {
        cart = m_session.lines;
    }
    saleDiscount = m_session.saleDiscount;
    customer = m_session.customer;
    currentOrder = m_session.currentOrder;
    deliveryDetails = m_session.deliveryDetails;
    pendingCall = m_session.pendingCall;
    if (m_session.orderType) {
        orderType = *m_session.orderType;
    }
    runDetached(u"PosController.reload"_s, reload());
}

void PosController::storeSession()
{
    m_session.lines = cart.value();
    m_session.saleDiscount = saleDiscount.value();
    m_session.customer = customer.value();
    m_session.currentOrder = currentOrder.value();
    m_session.orderType = orderType.value();
    m_session.deliveryDetails = deliveryDetails.value();
    m_session.pendingCall = pendingCall.value();
}

void PosController::onClose()
{
    storeSession();
    m_changes.stop();
    disconnect(m_scanner);
    m_handOff = QPropertyNotifier();
    m_productLoads.invalidate();
}

QCoro::Task<> PosController::reload()
{
    QPointer<PosController> self(this);
    {
        const LoadTicket flag = m_flaggedLoads.begin();
        co_await guard(
            this, [this] { return loadingSteps(); }, posTitle());
    }
    if (stillAlive(self)) {
        co_await applyOpenRequest();
    }
}

QCoro::Task<> PosController::reloadOnEvent()
{
    co_await guard(
        this, [this] { return loadingSteps(); }, posTitle());
}

QCoro::Task<> PosController::loadingSteps()
{
    QPointer<PosController> self(this);
    co_await loadCheckoutMode();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadSettings();
    if (!stillAlive(self)) {
        co_return;
    }
    const QList<Category> active = co_await m_categories.listActive();
    if (!stillAlive(self)) {
        co_return;
    }
    categories = active;
    co_await refreshShift();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await reloadHeldOrders();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await refreshCustomer();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await checkAddonGroups();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadProducts(page.value());
}

QCoro::Task<> PosController::loadCheckoutMode()
{
    QPointer<PosController> self(this);
    const std::optional<QString> stored = co_await m_settings.get(u"checkout_mode"_s);
    if (stillAlive(self)) {
        checkoutMode = parseCheckoutMode(stored);
    }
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
    m_defaultOrderType = parseDefaultOrderType(settingOf(settings, u"default_order_type"_s));
    if (m_session.orderType) {
        m_orderTypeChosen = true;
    }
    if (!m_orderTypeChosen && !currentOrder.value() && cart.value().isEmpty()) {
        orderType = m_defaultOrderType;
    }
    if (!isCafeMode() && currentOrder.value()) {
        resetSale();
    }
    co_await loadCafeSettings();
}

QCoro::Task<> PosController::refreshShift()
{
    QPointer<PosController> self(this);
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        shift = std::nullopt;
        co_return;
    }
    const std::optional<Shift> open = co_await m_shifts.findOpenShift(user->id);
    if (stillAlive(self)) {
        shift = open;
    }
}

QCoro::Task<> PosController::reloadHeldOrders()
{
    QPointer<PosController> self(this);
    const QList<HeldOrder> held = co_await m_heldOrders.list();
    if (stillAlive(self)) {
        heldOrders = held;
    }
}

QCoro::Task<> PosController::refreshCustomer()
{
    const std::optional<Customer> chosen = customer.value();
    if (!chosen) {
        co_return;
    }
    QPointer<PosController> self(this);
    const std::optional<Customer> fresh = co_await m_customers.getById(chosen->id);
    // The cashier may have chosen another customer while the record was read.
    if (stillAlive(self) && fresh && customer.value() && customer.value()->id == chosen->id) {
        customer = fresh;
    }
}

QCoro::Task<> PosController::checkAddonGroups()
{
    QPointer<PosController> self(this);
    const bool exist
        = co_await m_addons.db().run([](Connection& c) { return PosCatalogue::addonGroupsExist(c); });
    if (stillAlive(self)) {
        m_addonGroupsExist = exist;
    }
}

QCoro::Task<> PosController::loadProducts(int pageNumber)
{
    QPointer<PosController> self(this);
    const LoadTicket ticket = m_productLoads.begin();
    PosProductFilter filter;
    if (!searchText.value().isEmpty()) {
        filter.search = searchText.value();
    }
    filter.categoryId = category.value();
    const QDateTime now = Clock::current().now();
    const PosProductPage read
        = co_await m_products.db().run([pageNumber, filter, groups = m_addonGroupsExist, now](Connection& c) {
              return PosCatalogue::readProductPage(c, pageNumber, filter, groups, now);
          });
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    m_addonMarks = read.addonMarks;
    products = read.result.items;
    productTotal = read.result.total;
    page = read.result.page;
}

QCoro::Task<> PosController::loadUnderFlag(int pageNumber)
{
    const LoadTicket flag = m_flaggedLoads.begin();
    co_await guard(
        this, [this, pageNumber] { return loadProducts(pageNumber); }, posTitle());
}

QCoro::Task<> PosController::search(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == searchText.value()) {
        co_return;
    }
    searchText = trimmed;
    co_await loadUnderFlag(1);
}

QCoro::Task<> PosController::goToProductPage(int pageNumber)
{
    co_await loadUnderFlag(pageNumber);
}

QCoro::Task<> PosController::selectCategory(std::optional<QString> categoryId)
{
    // A selected chip is not a toggle: choosing it again keeps the page as it is.
    if (categoryId == category.value()) {
        co_return;
    }
    category = std::move(categoryId);
    co_await loadUnderFlag(1);
}

QCoro::Task<> PosController::onScan(QString code)
{
    if (const Router* router = services().find<Router>()) {
        const QString current = router->currentPath();
        if (!current.isEmpty() && current != kPosRoute) {
            co_return;
        }
    }
    searchFieldText = code;
    // The grid follows the code while it is looked up; both run at once. The look-up is queued
    // on the database first, so that the cart line never waits for the grid's page.
    QCoro::Task<bool> scanning = guard(
        this, [this, code] { return scanSteps(code); }, scanTitle());
    co_await search(code);
    co_await std::move(scanning);
}

QCoro::Task<> PosController::scanSteps(QString code)
{
    QPointer<PosController> self(this);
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
            addProductQty1(match.product);
        }
        break;
    case ScanMatch::Kind::variant:
        if (match.needsOptions) {
            co_await openOptions(match.product, match.groups, match.variant);
        } else {
            addProduct(match.product, 1, match.variant);
        }
        break;
    case ScanMatch::Kind::nothing:
        notifyInfo(scanTitle(), trKey(u"pos.msg.noProductForBarcode"_s, {{u"code"_s, code}}));
        break;
    }
}

QCoro::Task<> PosController::openOptions(
    Product product, std::optional<QList<AddonGroup>> groups, std::optional<ProductVariant> variant)
{
    if (m_optionsDialogOpen) {
        co_return;
    }
    m_optionsDialogOpen = true;
    QPointer<PosController> self(this);
    const auto reopen = qScopeGuard([self] {
        if (self) {
            self->m_optionsDialogOpen = false;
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
    const std::optional<ProductOptionsRequest> request = co_await guard(this, build, posTitle());
    if (!stillAlive(self) || !request) {
        co_return;
    }
    if (!request->needsVariant() && request->addonGroups.isEmpty()) {
        addProductQty1(product);
        co_return;
    }
    if (!m_showOptions) {
        qWarning() << "PosController.openOptions: no options dialog to show";
        co_return;
    }
    auto show = [show = m_showOptions, request = *request] { return show(request); };
    const std::optional<std::optional<ProductOptionsResult>> shown = co_await guard(this, show, posTitle());
    if (!stillAlive(self) || !shown || !*shown) {
        co_return;
    }
    const ProductOptionsResult& result = **shown;
    addProduct(product, result.quantity, result.variant, result.addons);
}

QCoro::Task<bool> PosController::productHasAddons(Product product)
{
    co_return co_await m_addons.db().run(
        [product](Connection& c) { return PosCatalogue::productHasAddons(c, product); });
}

void PosController::addProduct(const Product& product, double qty,
    const std::optional<ProductVariant>& variant, const QList<LineAddon>& addons)
{
    CartLine line;
    try {
        line = cart::buildLine(cartProductOf(product), qty, cartVariantOf(variant), addons);
    } catch (const AppException& refused) {
        notifyError(posTitle(), refused.message());
        return;
    }
    addToCart(product, line);
}

void PosController::addProductQty1(const Product& product)
{
    addProduct(product, 1);
}

void PosController::addToCart(const Product& product, const CartLine& line)
{
    if (currentOrder.value()) {
        runDetached(u"PosController.addToOrder"_s, addToOrder(product, line));
        return;
    }
    const CartAddition added = cart::addToCart(cart.value(), line);
    cart = added.lines;
    if (added.firstLineOfProduct && product.isExpiredOn(Clock::current().now())) {
        warnIfExpired(product);
    }
}

void PosController::warnIfExpired(const Product& product)
{
    notifyWarning(trKey(u"pos.notify.expiredTitle"_s), cart::expiredProductMessage(cartProductOf(product)));
}

CartTotals PosController::totals() const
{
    return cart::totals(cart.value(), saleDiscount.value());
}

void PosController::resetSale()
{
    cart = QList<CartLine>();
    saleDiscount = 0;
    customer = std::nullopt;
    currentOrder = std::nullopt;
    deliveryDetails = DeliveryDetails();
    orderType = m_defaultOrderType;
    m_orderTypeChosen = false;
    pendingCall = std::nullopt;
    m_session.clear();
}

QCoro::Task<> PosController::applyOpenRequest()
{
    std::optional<PosOpenRequest> request = takePendingPosOpenRequest();
    if (!request) {
        co_return;
    }
    if (!isCafeMode()) {
        notifyInfo(trKey(u"pos.cafe.title"_s), trKey(u"pos.cafe.modeOff"_s));
        co_return;
    }
    co_await applyCafeRequest(*std::move(request));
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
        if (isCafeMode() && !checkoutBusy.value() && (!cart.value().isEmpty() || currentOrder.value())) {
            runDetached(u"PosController.saveOrder"_s, saveOrder());
        }
        if (!isCafeMode() && !cart.value().isEmpty() && !checkoutBusy.value()) {
            Q_EMIT holdRequested();
        }
        break;
    }
}

std::optional<CartLine> PosController::localLineAt(qsizetype index, const char* operation) const
{
    const QList<CartLine>& lines = cart.value();
    if (index < 0 || index >= lines.size()) {
        return std::nullopt;
    }
    if (orderItemIdOf(lines.at(index))) {
        qWarning("PosController.%s: a line of a café order changes through the order", operation);
        return std::nullopt;
    }
    return lines.at(index);
}

void PosController::incrementLine(qsizetype index)
{
    if (queueOrderLineStep(index, OrderLineStep::plus)) {
        return;
    }
    if (localLineAt(index, "incrementLine")) {
        cart = cart::incrementLine(cart.value(), index);
    }
}

void PosController::decrementLine(qsizetype index)
{
    if (queueOrderLineStep(index, OrderLineStep::minus)) {
        return;
    }
    if (localLineAt(index, "decrementLine")) {
        cart = cart::decrementLine(cart.value(), index);
    }
}

void PosController::removeLine(qsizetype index)
{
    if (queueOrderLineStep(index, OrderLineStep::remove)) {
        return;
    }
    if (localLineAt(index, "removeLine")) {
        cart = cart::removeLine(cart.value(), index);
    }
}

qsizetype PosController::lineCount() const
{
    return cart::lineCount(cart.value());
}

double PosController::unitCount() const
{
    return cart::unitCount(cart.value());
}

std::optional<QString> PosController::orderItemIdOf(const CartLine& line) const
{
    if (!currentOrder.value()) {
        return std::nullopt;
    }
    return line.orderItemId;
}

std::optional<bool> PosController::productNeedsOptions(const Product& product) const
{
    if (product.hasVariants) {
        return true;
    }
    if (!m_addonGroupsExist) {
        return false;
    }
    const auto mark = m_addonMarks.constFind(product.id);
    if (mark == m_addonMarks.cend()) {
        return std::nullopt;
    }
    return *mark;
}

bool PosController::showsOptionsMark(const Product& product) const
{
    return product.hasVariants || m_addonMarks.value(product.id, false);
}

QCoro::Task<> PosController::onProductTap(Product product)
{
    std::optional<bool> needs = productNeedsOptions(product);
    if (needs == false) {
        addProductQty1(product);
        co_return;
    }
    QPointer<PosController> self(this);
    if (!needs) {
        needs = co_await guard(
            this, [this, product] { return productHasAddons(product); }, posTitle());
        if (!stillAlive(self) || !needs) {
            co_return;
        }
    }
    if (*needs) {
        co_await openOptions(product);
    } else {
        addProductQty1(product);
    }
}

} // namespace zavod
