/*
 * Loads a page of suppliers, keeps one of them selected with its entries and purchases, and runs
 * the writes on them. A load a user asks for raises a busy flag and runs a fetch method under
 * `guard`; the fetch takes a ticket before it suspends and publishes its answer only while that
 * ticket is current. The writes check the permission, call the repository and announce success.
 * They do not reload the lists: the rows change through the events that `open` subscribes to,
 * which run the same fetch methods by way of `reload`.
 */
#include "purchases/suppliers_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The permission as the session holds it when the write starts: the form was opened, and the
// user may have changed, before the user pressed save.
void requireManager()
{
    // Without a session service there is nobody to ask, so the write is refused the same way as
    // for a user who lacks the permission.
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::manageSuppliers));
    }
    session->requirePermission(Permission::manageSuppliers);
}

QString withName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

// A stored value replaced only by a text that is not blank.
void replaceUnlessBlank(std::optional<QString>& stored, const QString& typed)
{
    if (std::optional<QString> value = emptyToNull(typed)) {
        stored = std::move(value);
    }
}

// The refusals the ledger raises on the database thread carry their key; they reach the user in
// the interface language.
QCoro::Task<QList<SupplierPaymentPart>> applyTranslated(
    SupplierRepository repository, QString supplierId, qint64 amount, QString note)
{
    // Only a ledger refusal is caught; other exceptions pass on to the caller unchanged. A success
    // returns from inside the `try`, so the `throw` at the end is reached only with a refusal's
    // text. The parameters are values because the coroutine must own them while it is suspended.
    QString refusal;
    try {
        co_return co_await repository.applyPayment(std::move(supplierId), amount, std::move(note));
    } catch (const SupplierLedgerRefusal& error) {
        refusal = trOr(error.key(), error.message());
    }
    throw ValidationException(refusal);
}

// Runs a load that has no guard of its own: a failure is logged and shows nothing.
QCoro::Task<> logged(QString what, QCoro::Task<> task)
{
    // After a failure this still ends normally, so a caller that awaits it carries on with its
    // other loads.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << what + u" failed: "_s + QString::fromUtf8(e.what());
    }
}

} // namespace

void sortSupplierPage(QList<Supplier>& rows, SupplierSort sort, bool ascending)
{
    // Names compare by lower-cased characters, not by the rules of a language.
    const auto before = [sort](const Supplier& a, const Supplier& b) {
        if (sort == SupplierSort::balance) {
            return a.balance < b.balance;
        }
        return a.name.toLower() < b.name.toLower();
    };
    // Descending swaps the arguments instead of negating the result: a negated "less than" would
    // be true for equal keys, which `std::stable_sort` does not allow. With A 100, B 300 and C
    // 100, ascending gives A, C, B and descending gives B, A, C, so A stays ahead of C both ways.
    std::stable_sort(rows.begin(), rows.end(), [&before, ascending](const Supplier& a, const Supplier& b) {
        return ascending ? before(a, b) : before(b, a);
    });
}

SuppliersController::SuppliersController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageSuppliers, Permission::manageSuppliers);
}

SuppliersController::~SuppliersController() = default;

void SuppliersController::open()
{
    // Subscribed before the first load starts, so a change that arrives while page 1 is being read
    // is followed too.
    m_changes.follow(this, {DataDomain::suppliers, DataDomain::purchases}, u"SuppliersController.reload"_s,
        [this] { return reload(); });
    runDetached(u"SuppliersController.loadSuppliers"_s, loadSuppliers(1));
}

void SuppliersController::close()
{
    m_changes.stop();
    // A fetch that resumes after this fails its `isCurrent` check and leaves the properties alone.
    // The alive check would not stop it, since the controller can outlive the call to `close`.
    for (LoadSequence* loads : {&m_listAnswers, &m_recordAnswers, &m_transactionAnswers, &m_purchaseAnswers,
             &m_listBusy, &m_transactionsBusy, &m_purchasesBusy}) {
        loads->invalidate();
    }
}

bool SuppliersController::isSelected(const QString& id) const
{
    const std::optional<Supplier>& current = selected.value();
    return current && current->id == id;
}

QCoro::Task<> SuppliersController::loadSuppliers(int pageNumber)
{
    // Held as a local until the guarded fetch has ended, so it is released on failure as well as
    // on success.
    const LoadTicket busy = m_listBusy.begin();
    co_await guard(
        this, [this, pageNumber] { return fetchSuppliers(pageNumber); },
        trKey(u"suppliers.guardSuppliers"_s));
}

QCoro::Task<> SuppliersController::fetchSuppliers(int pageNumber)
{
    QPointer<SuppliersController> self(this);
    // Taken before the suspension, so a later call makes this ticket stale. If page 2 is asked for
    // and then page 3, and the answer for page 2 comes last, it is dropped.
    const LoadTicket ticket = m_listAnswers.begin();
    std::optional<QString> text;
    if (!search.value().isEmpty()) {
        text = search.value();
    }
    const SupplierSort key = sort.value();
    const bool ascending = sortAscending.value();
    // The filter is captured by value because `fetchPageOrLast` may call this again for another
    // page, and both calls must ask for the same list even if the user has typed on meanwhile.
    auto fetch = [repository = m_suppliers, text, owed = owedOnly.value()](
                     int number) { return repository.listSuppliers(number, kPageSize, owed, text); };
    PagedResult<Supplier> result
        = co_await fetchPageOrLast<PagedResult<Supplier>>(fetch, pageNumber, kPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // The repository is not told the sort key, so sorting only reorders the rows of this page; it
    // never moves a supplier to another page.
    sortSupplierPage(result.items, key, ascending);
    suppliers = result.items;
    total = result.total;
    // The page that was really loaded, which can be lower than the one asked for. With 101
    // suppliers page 3 holds one row; once that one is deactivated, asking for page 3 again shows
    // page 2.
    page = result.page;
}

QCoro::Task<> SuppliersController::setSearch(QString text)
{
    search = std::move(text);
    co_await loadSuppliers(1);
}

QCoro::Task<> SuppliersController::setOwedOnly(bool owed)
{
    owedOnly = owed;
    co_await loadSuppliers(1);
}

QCoro::Task<> SuppliersController::toggleSort(SupplierSort key)
{
    if (sort.value() == key) {
        sortAscending = !sortAscending.value();
    } else {
        sort = key;
        sortAscending = true;
    }
    co_await loadSuppliers(1);
}

QCoro::Task<> SuppliersController::selectSupplier(Supplier supplier)
{
    // Copied now because `supplier` is moved from below.
    const QString id = supplier.id;
    // Selecting the same supplier again keeps its rows on show until the new ones arrive.
    if (!isSelected(id)) {
        // Another supplier's rows must not stand under this one's header while its own load.
        transactions = QList<SupplierTransaction>();
        purchases = QList<Purchase>();
        transactionsTotal = 0;
        purchasesTotal = 0;
    }
    // Must be set before the loads start: they read the selection to know whose rows to ask for,
    // and drop answers for a supplier that is not selected.
    selected = std::move(supplier);
    transactionsPage = 1;
    purchasesPage = 1;
    // Started together: a task runs as soon as it is made.
    // The record has no guard of its own: the panel shows the row as listed when it fails.
    QCoro::Task<> record = logged(u"SuppliersController.fetchSelected"_s, fetchSelected(id));
    QCoro::Task<> entries = loadStatement(1);
    QCoro::Task<> bought = loadPurchaseHistory(1);
    // All three are already running, so awaiting them in turn does not make them run in turn. No
    // member is touched after the first await, so no alive check is needed here.
    co_await std::move(record);
    co_await std::move(entries);
    co_await std::move(bought);
}

void SuppliersController::clearSelection()
{
    // Detail loads under way need no cancelling: their supplier no longer passes `isSelected`, and
    // selecting it again takes newer tickets.
    selected = std::nullopt;
    transactions = QList<SupplierTransaction>();
    purchases = QList<Purchase>();
    transactionsTotal = 0;
    purchasesTotal = 0;
}

QCoro::Task<> SuppliersController::fetchSelected(QString id)
{
    QPointer<SuppliersController> self(this);
    const LoadTicket ticket = m_recordAnswers.begin();
    const std::optional<Supplier> fresh = co_await m_suppliers.getById(id);
    // The alive check comes first because `isSelected` reads a member. When no record is found,
    // the one on show stays.
    if (!stillAlive(self) || !ticket.isCurrent() || !fresh || !isSelected(id)) {
        co_return;
    }
    selected = fresh;
}

QCoro::Task<> SuppliersController::loadStatement(int pageNumber)
{
    // Tested before the busy ticket is taken, so the flag is not raised for nothing.
    if (!selected.value()) {
        co_return;
    }
    const LoadTicket busy = m_transactionsBusy.begin();
    co_await guard(
        this, [this, pageNumber] { return fetchTransactions(pageNumber); },
        trKey(u"suppliers.guardStatement"_s));
}

QCoro::Task<> SuppliersController::fetchTransactions(int pageNumber)
{
    // Checked again here because `reload` calls this without going through `loadStatement`.
    const std::optional<Supplier> current = selected.value();
    if (!current) {
        co_return;
    }
    QPointer<SuppliersController> self(this);
    const LoadTicket ticket = m_transactionAnswers.begin();
    const QString id = current->id;
    const PagedResult<SupplierTransaction> result
        = co_await m_suppliers.listTransactions(id, pageNumber, kDetailPageSize);
    if (!stillAlive(self) || !ticket.isCurrent() || !isSelected(id)) {
        co_return;
    }
    transactions = result.items;
    transactionsTotal = result.total;
    transactionsPage = result.page;
}

QCoro::Task<> SuppliersController::loadPurchaseHistory(int pageNumber)
{
    if (!selected.value()) {
        co_return;
    }
    const LoadTicket busy = m_purchasesBusy.begin();
    co_await guard(
        this, [this, pageNumber] { return fetchPurchases(pageNumber); },
        trKey(u"suppliers.guardPurchaseHistory"_s));
}

QCoro::Task<> SuppliersController::fetchPurchases(int pageNumber)
{
    const std::optional<Supplier> current = selected.value();
    if (!current) {
        co_return;
    }
    QPointer<SuppliersController> self(this);
    // Purchases have their own sequence, so turning their page does not make a pending answer for
    // the account entries stale.
    const LoadTicket ticket = m_purchaseAnswers.begin();
    const QString id = current->id;
    // No status filter: cancelled purchases are listed too.
    const PagedResult<Purchase> result = co_await m_purchases.listPurchases(pageNumber, kDetailPageSize, id);
    if (!stillAlive(self) || !ticket.isCurrent() || !isSelected(id)) {
        co_return;
    }
    purchases = result.items;
    purchasesTotal = result.total;
    purchasesPage = result.page;
}

QCoro::Task<> SuppliersController::reload()
{
    QPointer<SuppliersController> self(this);
    co_await fetchSuppliers(page.value());
    // The selection is read only after the list has loaded, since the user may have changed it
    // meanwhile. Each later step needs its own alive check before it touches a member. An
    // exception from one fetch ends the reload and skips the steps after it.
    if (!stillAlive(self) || !selected.value()) {
        co_return;
    }
    co_await fetchSelected(selected.value()->id);
    if (!stillAlive(self)) {
        co_return;
    }
    co_await fetchTransactions(transactionsPage.value());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await fetchPurchases(purchasesPage.value());
}

QCoro::Task<bool> SuppliersController::addSupplier(
    QString name, QString phone, QString email, QString address, QString notes)
{
    Supplier supplier;
    supplier.id = newId();
    supplier.name = name.trimmed();
    supplier.phone = emptyToNull(phone);
    supplier.email = emptyToNull(email);
    supplier.address = emptyToNull(address);
    supplier.notes = emptyToNull(notes);
    supplier.balance = 0;
    supplier.isActive = true;
    supplier.createdAt = Clock::current().now().toUTC();
    // Copied rather than read from the clock again, so both times of a new supplier are equal.
    supplier.updatedAt = supplier.createdAt;
    auto write = [repository = m_suppliers, supplier] {
        // Called inside the write, so that `guard` reports a refusal like any other failure.
        requireManager();
        return repository.createSupplier(supplier);
    };
    if (!co_await guard(this, write, trKey(u"suppliers.guardAddSupplier"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"suppliers.notifySupplier"_s), withName(u"suppliers.notifyAdded"_s, supplier.name));
    co_return true;
}

QCoro::Task<bool> SuppliersController::editSupplier(
    Supplier stored, QString name, QString phone, QString email, QString address, QString notes)
{
    // The repository writes the five texts only: a balance that moved while the form was open
    // stays as stored, whatever this copy holds.
    Supplier edited = std::move(stored);
    edited.name = name.trimmed();
    replaceUnlessBlank(edited.phone, phone);
    replaceUnlessBlank(edited.email, email);
    replaceUnlessBlank(edited.address, address);
    replaceUnlessBlank(edited.notes, notes);
    QPointer<SuppliersController> self(this);
    auto write = [repository = m_suppliers, edited] {
        requireManager();
        return repository.updateSupplier(edited);
    };
    if (!co_await guard(this, write, trKey(u"suppliers.guardEditSupplier"_s))) {
        co_return false;
    }
    // Shows the new texts without waiting for the reload. The user may have selected another
    // supplier while the write ran, and that selection must stay.
    if (stillAlive(self) && isSelected(edited.id)) {
        selected = edited;
    }
    notifySuccess(trKey(u"suppliers.notifySupplier"_s), withName(u"suppliers.notifyUpdated"_s, edited.name));
    co_return true;
}

QCoro::Task<bool> SuppliersController::deactivateSupplier(Supplier supplier)
{
    QPointer<SuppliersController> self(this);
    auto write = [repository = m_suppliers, id = supplier.id] {
        requireManager();
        return repository.deactivateSupplier(id);
    };
    if (!co_await guard(this, write, trKey(u"suppliers.guardDeactivateSupplier"_s))) {
        co_return false;
    }
    // Only the deactivated supplier's panel is closed, not one the user opened meanwhile.
    if (stillAlive(self) && isSelected(supplier.id)) {
        clearSelection();
    }
    notifySuccess(
        trKey(u"suppliers.notifySupplier"_s), withName(u"suppliers.notifyDeactivated"_s, supplier.name));
    co_return true;
}

QCoro::Task<bool> SuppliersController::paySupplier(Supplier supplier, qint64 amount, QString notes)
{
    auto write = [repository = m_suppliers, supplier, amount, notes] {
        requireManager();
        // With a balance of 5000, an amount of 0 is refused here, 5001 by the next check, and 5000
        // passes both. A balance of 0 or less refuses every amount. Both checks throw before
        // anything is booked.
        if (amount < 1) {
            throw ValidationException(trKey(u"suppliers.validationAmountPositive"_s));
        }
        if (amount > supplier.balance) {
            throw ValidationException(trKey(u"suppliers.validationAmountExceeds"_s));
        }
        // Read when the payment is booked, so its entries keep the language the shop used then.
        const QString note = emptyToNull(notes).value_or(trKey(u"suppliers.defaultPaymentNote"_s));
        return applyTranslated(repository, supplier.id, amount, note);
    };
    const std::optional<QList<SupplierPaymentPart>> paid
        = co_await guard(this, write, trKey(u"suppliers.guardPaySupplier"_s));
    // An empty optional means the payment was refused; a list means it was booked, whatever its
    // length.
    if (!paid) {
        co_return false;
    }
    // The plural form follows the number of parts the payment was split into, not the amount.
    notifySuccess(trKey(u"suppliers.notifySupplier"_s),
        trPlural(u"suppliers.notifyPaymentApplied"_s, paid->size(), {{u"name"_s, supplier.name}}));
    co_return true;
}

} // namespace zavod
