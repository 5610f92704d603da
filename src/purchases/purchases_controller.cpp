/*
 * Feeds the purchases screen and carries out its actions. The filter setters store a value and
 * call `loadPage`; data changes arrive through `onDataChanged`; both end in `reload`, which reads
 * in the background and then writes the observable fields. Tickets let only the newest load write
 * its part, and `close` makes all of them stale. Repository calls run inside `guard`, so a failed
 * read comes back as an empty value and a failed action as false or nothing. Recording, paying and
 * cancelling check the permission first and do not reload: the events of the write refresh the
 * list.
 */
#include "purchases/purchases_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString errorTitle()
{
    return trKey(u"purchases.errorTitle"_s);
}

// Without a session service the answer is no, so the write actions are refused.
bool holdsManagePurchases()
{
    const SessionService* session = findSessionService();
    return session && session->hasPermission(Permission::managePurchases);
}

void refuse(const QString& messageKey)
{
    notifyError(errorTitle(), trKey(messageKey));
}

// The purchase and its lines as `PurchaseRepository::create` takes them: amounts worked out from
// the draft's lines, the number left to the repository.
std::pair<Purchase, QList<PurchaseItem>> purchaseFromDraft(const PurchaseDraft& draft, const QString& userId)
{
    // One instant serves the purchase and its lines. The repository replaces the created and
    // updated times with its own when it stores them; `receivedAt` goes through as set here.
    const QDateTime now = Clock::current().now().toUTC();
    Purchase purchase;
    purchase.id = newId();
    purchase.supplierId = draft.supplierId;
    purchase.userId = userId;
    purchase.status = u"received"_s;
    purchase.invoiceRef = draft.invoiceRef;
    purchase.notes = draft.notes;
    purchase.discountAmount = draft.discount;
    purchase.paidAmount = draft.paidAmount;
    purchase.subtotal = draft.subtotal();
    purchase.taxAmount = 0;
    purchase.total = draft.total();
    // A purchase bought wholly on credit keeps no payment method, as nothing has been paid yet.
    if (draft.paidAmount >= 1) {
        purchase.paymentMethod = draft.paymentMethod;
    }
    purchase.receivedAt = now;
    purchase.createdAt = now;
    purchase.updatedAt = now;

    QList<PurchaseItem> lines;
    lines.reserve(draft.lines.size());
    for (const PurchaseLineDraft& source : draft.lines) {
        PurchaseItem line;
        // The repository fills in only empty ids, so the ids made here are the ones stored.
        line.id = newId();
        line.purchaseId = purchase.id;
        line.productId = source.productId;
        line.qty = source.qty;
        line.unitCost = source.unitCost;
        line.lineTotal = source.lineTotal();
        line.createdAt = now;
        line.variantId = source.variantId;
        line.variantName = source.variantName;
        lines.append(line);
    }
    return {purchase, lines};
}

// Everything is taken by value: the coroutine must own its data, since it goes on after the call
// that started it has returned.
QCoro::Task<Purchase> storeDraft(PurchaseRepository repository, PurchaseDraft draft, QString userId)
{
    // Built inside the guard: a line whose amount cannot be worked out is refused like any other.
    auto [purchase, lines] = purchaseFromDraft(draft, userId);
    co_return co_await repository.create(std::move(lines), std::move(purchase));
}

} // namespace

// Narrows rows already in memory, by a part of the number or of the supplier's invoice reference,
// letter case aside. Blank text keeps all rows.
QList<Purchase> searchPurchaseRows(const QList<Purchase>& rows, const QString& text)
{
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) {
        return rows;
    }
    QList<Purchase> kept;
    for (const Purchase& purchase : rows) {
        if (purchase.purchaseNo.toLower().contains(needle)
            || purchase.invoiceRef.value_or(QString()).toLower().contains(needle)) {
            kept.append(purchase);
        }
    }
    return kept;
}

PurchasesController::PurchasesController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManagePurchases, Permission::managePurchases);
}

PurchasesController::~PurchasesController() = default;

void PurchasesController::open()
{
    // Set up before the first load starts, so that a change made while it runs triggers another
    // read.
    m_changes.followEvents(this,
        {DataDomain::purchases, DataDomain::stock, DataDomain::suppliers, DataDomain::products},
        u"PurchasesController.onDataChanged"_s,
        [this](const DataChangeEvent& event) { return onDataChanged(event.domain); });
    runDetached(u"PurchasesController.load"_s, load());
}

// Reads may still be under way. They are not stopped, but their tickets are no longer current, so
// they end without touching the fields.
void PurchasesController::close()
{
    m_changes.stop();
    m_pageLoads.invalidate();
    m_supplierLoads.invalidate();
    m_overlay.invalidate();
}

PurchasesController::PageQuery PurchasesController::pageQuery(int pageNumber) const
{
    // Copies the filters as they stand when a load starts. The search text travels along, so the
    // rows are later narrowed by the text of that load even if the user has typed on. Page numbers
    // below 1 become 1.
    return {std::max(pageNumber, 1), supplierFilter.value(), statusFilter.value(), fromDate.value(),
        toDate.value(), search.value().trimmed()};
}

QCoro::Task<PurchasesController::ScreenRead> PurchasesController::readScreen(
    PurchaseRepository purchases, SupplierRepository suppliers, bool withSuppliers, PageQuery query)
{
    // `suppliers` stays unset unless it was asked for, which lets `reload` tell "not read" from
    // "no suppliers".
    ScreenRead read;
    if (withSuppliers) {
        read.suppliers = (co_await suppliers.listSuppliers(1, kSupplierOptions)).items;
    }
    auto fetch = [purchases, query](int number) {
        return purchases.listPurchases(
            number, kPageSize, query.supplierId, query.status, query.from, query.to);
    };
    read.page = co_await fetchPageOrLast<PagedResult<Purchase>>(std::move(fetch), query.page, kPageSize);
    co_return read;
}

// The list and the lookup come from the same read and must be set together, or labels and filter
// choices would disagree.
void PurchasesController::applySuppliers(const QList<Supplier>& options)
{
    QHash<QString, Supplier> byId;
    for (const Supplier& supplier : options) {
        byId.insert(supplier.id, supplier);
    }
    suppliers = options;
    suppliersById = byId;
}

// Reads one page, and the suppliers if asked, then publishes what is still wanted. The tickets,
// the wanted page and the query are all taken before the first wait, so they describe the moment
// of the call. A `loud` load also takes a ticket for the overlay; reloads caused by data changes
// stay quiet.
QCoro::Task<> PurchasesController::reload(bool withSuppliers, int pageNumber, bool loud)
{
    QPointer<PurchasesController> self(this);
    std::optional<LoadTicket> overlay;
    if (loud) {
        overlay = m_overlay.begin();
    }
    std::optional<LoadTicket> supplierTicket;
    // Suppliers have a sequence of their own, because a later load often reads only the page. If
    // the user searches during the first load, that load's page is dropped but its suppliers are
    // still used.
    if (withSuppliers) {
        supplierTicket = m_supplierLoads.begin();
    }
    const LoadTicket pageTicket = m_pageLoads.begin();
    const PageQuery query = pageQuery(pageNumber);
    // Set before the answer is there: if a data change arrives while page 3 is loading, the reload
    // asks for page 3 and not for the page still shown.
    m_wantedPage = query.page;
    // The lambda copies the repositories and the query and does not hold `this`, so the read does
    // not depend on the controller staying alive.
    const std::optional<ScreenRead> read = co_await guard(
        this,
        [purchasesRepository = m_purchases, suppliersRepository = m_suppliers, withSuppliers, query] {
            return readScreen(purchasesRepository, suppliersRepository, withSuppliers, query);
        },
        errorTitle());
    // Whether the controller still exists is tested first, since everything below uses its
    // members. After a failed read the rows shown before stay.
    if (!stillAlive(self) || !read) {
        co_return;
    }
    // Must come before the page's ticket is tested, as that test returns early and would drop
    // suppliers that are still current.
    if (supplierTicket && supplierTicket->isCurrent() && read->suppliers) {
        applySuppliers(*read->suppliers);
    }
    if (!pageTicket.isCurrent()) {
        co_return;
    }
    // The number comes from the result, because the page delivered may be another than the one
    // asked for, for instance when the list has become shorter.
    m_wantedPage = read->page.page;
    // The text narrows only the rows of this page, while `total` counts what matches the other
    // filters. If 2 of the page's rows match, 2 are shown and the total stays the same.
    purchases = searchPurchaseRows(read->page.items, query.search);
    total = read->page.total;
    page = read->page.page;
}

QCoro::Task<> PurchasesController::loadPage(int pageNumber)
{
    co_await reload(false, pageNumber, true);
}

QCoro::Task<> PurchasesController::load()
{
    co_await reload(true, 1, true);
}

// The page is read again for every followed domain, the supplier options only when suppliers
// changed.
QCoro::Task<> PurchasesController::onDataChanged(DataDomain domain)
{
    co_await reload(domain == DataDomain::suppliers, m_wantedPage, false);
}

QCoro::Task<> PurchasesController::setSearch(QString text)
{
    search = std::move(text);
    co_await loadPage(1);
}

QCoro::Task<> PurchasesController::goToPage(int pageNumber)
{
    co_await loadPage(pageNumber);
}

QCoro::Task<> PurchasesController::setStatusFilter(std::optional<QString> status)
{
    statusFilter = std::move(status);
    // Back to the first page, since the old page number may not exist under the new filter.
    co_await loadPage(1);
}

QCoro::Task<> PurchasesController::setSupplierFilter(std::optional<QString> supplierId)
{
    supplierFilter = std::move(supplierId);
    co_await loadPage(1);
}

// Both bounds are included when listing, so they are set to the start of the first day and the end
// of the last. Choosing the same day twice therefore covers that whole day, in local time.
QCoro::Task<> PurchasesController::setDateRange(QDate start, QDate end)
{
    fromDate = startOfDay(QDateTime(start, QTime(0, 0)));
    toDate = endOfDay(QDateTime(end, QTime(0, 0)));
    co_await loadPage(1);
}

QCoro::Task<> PurchasesController::pickDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    const int year = Clock::current().now().toLocalTime().date().year();
    DateRangeRequest request;
    // In 2024 the dialog offers 1 January 2019 to 1 January 2025.
    request.first = QDate(year - 5, 1, 1);
    request.last = QDate(year + 1, 1, 1);
    // Only a complete range is offered as the starting choice. The bounds are turned into local
    // dates so that the dialog shows the days the user picked.
    if (fromDate.value() && toDate.value()) {
        request.initial = {fromDate.value()->toLocalTime().date(), toDate.value()->toLocalTime().date()};
    }
    QPointer<PurchasesController> self(this);
    const std::optional<DateRange> range = co_await dialogs->pickDateRange(std::move(request));
    // A dismissed dialog leaves the filters as they are and loads nothing. The controller may have
    // gone while the dialog was open.
    if (!range || !stillAlive(self)) {
        co_return;
    }
    co_await setDateRange(range->start, range->end);
}

// Sets the fields directly and loads once; going through the setters would start a load for each
// filter.
QCoro::Task<> PurchasesController::clearFilters()
{
    supplierFilter = std::nullopt;
    statusFilter = std::nullopt;
    fromDate = std::nullopt;
    toDate = std::nullopt;
    search = QString();
    co_await loadPage(1);
}

bool PurchasesController::hasActiveFilters() const
{
    return supplierFilter.value() || statusFilter.value() || fromDate.value() || toDate.value()
        || !search.value().isEmpty();
}

// No supplier means a cash purchase. An id missing from the lookup is normal too: only one page of
// suppliers is read, and none before the first load has finished. Such a purchase gets a general
// text.
QString PurchasesController::supplierLabel(const std::optional<QString>& supplierId) const
{
    if (!supplierId) {
        return trKey(u"purchases.walkInCash"_s);
    }
    const QHash<QString, Supplier> byId = suppliersById.value();
    const auto found = byId.constFind(*supplierId);
    return found != byId.constEnd() ? found->name : trKey(u"purchases.unknownSupplier"_s);
}

// Returns the stored purchase, or nothing when it was refused or failed; the user has been told by
// then. The permission comes first, then the user whose id goes on the purchase, then the lines.
QCoro::Task<std::optional<Purchase>> PurchasesController::recordPurchase(PurchaseDraft draft)
{
    if (!holdsManagePurchases()) {
        refuse(u"purchases.notifyNoManagePermission"_s);
        co_return std::nullopt;
    }
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        refuse(u"purchases.notifyNoSession"_s);
        co_return std::nullopt;
    }
    // The repository refuses an empty purchase as well; testing here gives a translated message
    // and starts no job.
    if (draft.lines.isEmpty()) {
        refuse(u"purchases.addAtLeastOneLine"_s);
        co_return std::nullopt;
    }
    const std::optional<Purchase> stored = co_await guard(
        this,
        [repository = m_purchases, draft = std::move(draft), userId = user->id] {
            return storeDraft(repository, draft, userId);
        },
        trKey(u"purchases.errorTitleRecordPurchase"_s));
    if (stored) {
        notifySuccess(trKey(u"purchases.notifyRecordedTitle"_s),
            trKey(u"purchases.notifyRecordedBody"_s, {{u"purchaseNo"_s, stored->purchaseNo}}));
    }
    co_return stored;
}

// True only once the payment is stored. The limits on the amount are left to the repository, whose
// exceptions `guard` reports under the given title.
QCoro::Task<bool> PurchasesController::recordPayment(QString purchaseId, qint64 amount)
{
    if (!holdsManagePurchases()) {
        refuse(u"purchases.notifyNoPaymentPermission"_s);
        co_return false;
    }
    const bool paid = co_await guard(
        this,
        [repository = m_purchases, purchaseId = std::move(purchaseId), amount] {
            return repository.recordPayment(purchaseId, amount);
        },
        trKey(u"purchases.errorTitleRecordPayment"_s));
    if (paid) {
        notifySuccess(trKey(u"purchases.notifyPaymentRecordedTitle"_s),
            trKey(u"purchases.notifyPaymentRecordedBody"_s));
    }
    co_return paid;
}

QCoro::Task<bool> PurchasesController::cancelPurchase(QString purchaseId)
{
    if (!holdsManagePurchases()) {
        refuse(u"purchases.notifyNoCancelPermission"_s);
        co_return false;
    }
    const bool cancelled = co_await guard(
        this,
        [repository = m_purchases, purchaseId = std::move(purchaseId)] {
            return repository.cancel(purchaseId);
        },
        trKey(u"purchases.errorTitleCancelPurchase"_s));
    if (cancelled) {
        notifySuccess(trKey(u"purchases.notifyCancelledTitle"_s), trKey(u"purchases.notifyCancelledBody"_s));
    }
    co_return cancelled;
}

QCoro::Task<std::optional<Purchase>> PurchasesController::loadPurchase(QString id)
{
    // The outer optional is empty when the read failed, the inner one when there is no such
    // purchase. The caller gets nothing in both cases.
    const std::optional<std::optional<Purchase>> read = co_await guard(
        this, [repository = m_purchases, id = std::move(id)] { return repository.getById(id); },
        errorTitle());
    co_return read.value_or(std::nullopt);
}

QCoro::Task<QList<PurchaseItem>> PurchasesController::loadPurchaseItems(QString purchaseId)
{
    const std::optional<QList<PurchaseItem>> read = co_await guard(
        this,
        [repository = m_purchases, purchaseId = std::move(purchaseId)] {
            return repository.listItems(purchaseId);
        },
        errorTitle());
    // A failed read gives the same empty list as a purchase without lines, so callers cannot tell
    // them apart.
    co_return read.value_or(QList<PurchaseItem>());
}

// Reads the products of the lines one after another and returns them by id. A product that was not
// found or could not be read is left out, so callers must expect missing keys.
QCoro::Task<QHash<QString, Product>> PurchasesController::loadLineProducts(QList<PurchaseItem> items)
{
    QPointer<PurchasesController> self(this);
    QHash<QString, Product> products;
    // Kept apart from the results so that a product that failed is not asked for again. Three
    // lines with variants of one product cause a single read.
    QSet<QString> asked;
    for (const PurchaseItem& item : items) {
        if (asked.contains(item.productId)) {
            continue;
        }
        asked.insert(item.productId);
        const std::optional<std::optional<Product>> read = co_await guard(
            self ? self.data() : nullptr,
            [repository = m_products, id = item.productId] { return repository.getById(id); }, errorTitle());
        if (read && *read) {
            products.insert(item.productId, **read);
        }
        // Once the controller is gone the remaining reads are skipped, and what was read so far is
        // returned.
        if (!stillAlive(self)) {
            break;
        }
    }
    co_return products;
}

QCoro::Task<QList<ProductVariant>> PurchasesController::loadPurchaseVariants(QString productId)
{
    const std::optional<QList<ProductVariant>> read = co_await guard(
        this,
        [repository = m_variants, productId = std::move(productId)] {
            return repository.listForProduct(productId);
        },
        errorTitle());
    co_return read.value_or(QList<ProductVariant>());
}

QCoro::Task<QList<Product>> PurchasesController::searchPurchaseProducts(QString text)
{
    const QString trimmed = text.trimmed();
    // Blank text gives no results, whereas an empty search passed to the query might list products
    // at random to the user's intent.
    if (trimmed.isEmpty()) {
        co_return {};
    }
    ProductQuery query;
    query.search = trimmed;
    const std::optional<PagedResult<Product>> found = co_await guard(
        this, [repository = m_products, query] { return repository.findPage(kProductSearchSize, 1, query); },
        errorTitle());
    co_return found ? found->items : QList<Product>();
}

// Looks for a variant with exactly this barcode, then for products, and joins the results. The
// variant goes in front because the picker's Enter takes the first result, so a scanned barcode
// picks the exact variant.
QCoro::Task<QList<PurchasePickItem>> PurchasesController::searchPurchaseItems(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return {};
    }
    QPointer<PurchasesController> self(this);
    const std::optional<std::optional<VariantBarcodeMatch>> match = co_await guard(
        this, [repository = m_variants, trimmed] { return repository.findByBarcode(trimmed); }, errorTitle());
    QList<PurchasePickItem> items;
    // Skipped when the lookup failed and when no variant has this barcode; the product search
    // follows in both cases.
    if (match && *match) {
        items.append({(*match)->product, (*match)->variant});
    }
    // The product search is a member function, so it must not be started once the controller is
    // gone.
    if (!stillAlive(self)) {
        co_return items;
    }
    const QList<Product> products = co_await searchPurchaseProducts(trimmed);
    for (const Product& product : products) {
        // No variant is set here, which tells the receiver of the item that only the product was
        // picked.
        items.append({product, std::nullopt});
    }
    co_return items;
}

} // namespace zavod
