/*
 * Keeps an opened purchase in step with its stored state and runs payment, cancel and print for
 * it. The open call subscribes to changes and starts reading the lines; after a successful payment
 * or cancel the purchase is read again rather than patched in place. The actions are coroutines
 * that may outlive the dialog, so they hold a QPointer to the state and test it after a wait
 * before touching members. They share the busy flag, and each returns at once while it is set.
 */
#include "purchases/purchase_details_state.h"

#include "core/async.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "purchases/purchases_controller.h"
#include "users/controller_session.h"
#include "users/permission.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A key that is missing and a value of blanks both give none, so the caller can put a default in
// place with value_or. Other text comes back trimmed.
std::optional<QString> settingText(const QHash<QString, QString>& settings, const QString& key)
{
    const QString value = settings.value(key).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

} // namespace

// The controller is held by a QPointer, which does not keep it alive and turns null when it is
// destroyed; that is why the methods test it before use. An empty `print` is replaced here, so
// printWith always has a function to call.
PurchaseDetailsDialogState::PurchaseDetailsDialogState(PurchasesController& controller, Purchase shown,
    AskPaymentAmount askAmount, PrintDocument print, QObject* parent)
    : QObject(parent)
    , purchase(std::move(shown))
    , m_controller(&controller)
    , m_askAmount(std::move(askAmount))
    , m_print(print ? std::move(print) : PrintDocument(&savePurchasePdf))
{
    bindPermission(canManage, Permission::managePurchases);
}

PurchaseDetailsDialogState::~PurchaseDetailsDialogState() = default;

void PurchaseDetailsDialogState::open()
{
    // A change event reads the purchase again but not its lines, which are loaded by the detached
    // call below. That call is not waited for, so open returns while loading is still true.
    m_changes.follow(this, {DataDomain::purchases, DataDomain::suppliers},
        u"PurchaseDetailsDialogState.reloadPurchase"_s, [this] { return reloadPurchase(); });
    runDetached(u"PurchaseDetailsDialogState.loadLines"_s, loadLines());
}

void PurchaseDetailsDialogState::close()
{
    m_changes.stop();
}

// Both properties are read through value(), so a property binding that calls this is evaluated
// again when either one changes.
bool PurchaseDetailsDialogState::offersWriteActions() const
{
    return canManage.value() && purchase.value().status != u"cancelled"_s;
}

// Looks at the amounts alone. Permission and the cancelled status are answered by
// offersWriteActions, so a caller that needs all of it asks both.
bool PurchaseDetailsDialogState::canPay() const
{
    return purchase.value().total - purchase.value().paidAmount > 0;
}

// Built from `products` on each call, so it is empty until loadLines has finished, and line labels
// show the fallback until then.
QHash<QString, QString> PurchaseDetailsDialogState::productNames() const
{
    QHash<QString, QString> names;
    const QHash<QString, Product> known = products.value();
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        names.insert(it.key(), it->name);
    }
    return names;
}

QString PurchaseDetailsDialogState::lineLabel(const PurchaseItem& line) const
{
    return purchaseLineLabel(line, productNames());
}

QCoro::Task<> PurchaseDetailsDialogState::loadLines()
{
    QPointer<PurchaseDetailsDialogState> self(this);
    QPointer<PurchasesController> controller = m_controller;
    if (!controller) {
        co_return;
    }
    const QList<PurchaseItem> read = co_await controller->loadPurchaseItems(purchase.value().id);
    // The controller is tested again because the next call uses it. After the second wait only
    // this object's own members are touched, so testing the state is enough.
    if (!stillAlive(self) || !controller) {
        co_return;
    }
    const QHash<QString, Product> found = co_await controller->loadLineProducts(read);
    if (!stillAlive(self)) {
        co_return;
    }
    // Loading is cleared last, so a view that waits for it finds both the lines and their products
    // in place.
    lines = read;
    products = found;
    loading = false;
}

QCoro::Task<> PurchaseDetailsDialogState::reloadPurchase()
{
    QPointer<PurchaseDetailsDialogState> self(this);
    QPointer<PurchasesController> controller = m_controller;
    if (!controller) {
        co_return;
    }
    const std::optional<Purchase> stored = co_await controller->loadPurchase(purchase.value().id);
    // When no stored purchase comes back, the one on screen stays as it was.
    if (stillAlive(self) && stored) {
        purchase = *stored;
    }
}

QCoro::Task<> PurchaseDetailsDialogState::recordPayment()
{
    const qint64 remaining = purchase.value().total - purchase.value().paidAmount;
    if (remaining <= 0 || !m_askAmount || busy.value()) {
        co_return;
    }
    QPointer<PurchaseDetailsDialogState> self(this);
    // The question gets the balance as it stood before the wait: with a total of 1000 and 400
    // paid, it is asked with 600.
    const std::optional<qint64> amount = co_await m_askAmount(remaining);
    if (!amount || !stillAlive(self) || !m_controller) {
        co_return;
    }
    busy = true;
    const bool paid = co_await m_controller->recordPayment(purchase.value().id, *amount);
    if (paid && stillAlive(self)) {
        // The reload runs while busy is still set, so the actions open up again only after the new
        // balance has been read. It waits as well, hence one more test of the state before busy is
        // cleared.
        co_await reloadPurchase();
    }
    if (stillAlive(self)) {
        busy = false;
    }
}

QCoro::Task<> PurchaseDetailsDialogState::confirmCancel()
{
    DialogService* dialogs = services().find<DialogService>();
    // Without a dialog service the question cannot be asked, and so nothing is cancelled.
    if (!dialogs || busy.value()) {
        co_return;
    }
    QPointer<PurchaseDetailsDialogState> self(this);
    ConfirmRequest request{trKey(u"purchases.confirmCancelTitle"_s),
        trKey(u"purchases.confirmCancelMessage"_s, {{u"purchaseNo"_s, purchase.value().purchaseNo}}),
        trKey(u"purchases.cancelPurchase"_s), trKey(u"purchases.keep"_s), true};
    const bool confirmed = co_await dialogs->confirm(std::move(request));
    if (!confirmed || !stillAlive(self) || !m_controller) {
        co_return;
    }
    busy = true;
    const bool cancelled = co_await m_controller->cancelPurchase(purchase.value().id);
    if (cancelled && stillAlive(self)) {
        co_await reloadPurchase();
    }
    if (stillAlive(self)) {
        busy = false;
    }
}

// A static coroutine that takes everything by value: its frame owns the copies, so it can go on
// reading settings and the supplier without touching the dialog state, even after that is gone.
QCoro::Task<bool> PurchaseDetailsDialogState::printWith(PrintDocument print, SettingsRepository settings,
    SupplierRepository suppliers, QList<PurchaseItem> lines, QHash<QString, QString> names, Purchase purchase)
{
    const QHash<QString, QString> stored = co_await settings.getAll();
    std::optional<Supplier> supplier;
    if (purchase.supplierId) {
        supplier = co_await suppliers.getById(*purchase.supplierId);
    }
    PurchasePdfParty store{
        settingText(stored, u"store_name"_s).value_or(trKey(u"purchases.defaultStoreName"_s)),
        settingText(stored, u"store_address"_s), settingText(stored, u"store_phone"_s)};
    // This label stays for a purchase without a supplier and also when no record is found for the
    // supplier id. Otherwise the supplier's details replace it.
    PurchasePdfParty from{trKey(u"purchases.walkInCash"_s)};
    if (supplier) {
        from = {supplier->name, supplier->address, supplier->phone};
    }
    co_return co_await print(
        std::move(lines), std::move(names), std::move(purchase), std::move(store), std::move(from));
}

QCoro::Task<> PurchaseDetailsDialogState::printPurchase()
{
    if (busy.value()) {
        co_return;
    }
    QPointer<PurchaseDetailsDialogState> self(this);
    busy = true;
    // The lambda copies the purchase, lines and names now, so a reload during printing does not
    // alter the document. It only calls printWith and is no coroutine itself, so the running task
    // does not depend on the captures.
    co_await guard(
        this,
        [print = m_print, settings = m_settings, suppliers = m_suppliers, read = lines.value(),
            names = productNames(),
            shown = purchase.value()] { return printWith(print, settings, suppliers, read, names, shown); },
        trKey(u"purchases.errorTitle"_s));
    if (stillAlive(self)) {
        busy = false;
    }
}

} // namespace zavod
