/*
 * Loads a page of customers and the selected customer's details into observable properties, and
 * carries out the writes on customers, their accounts and their points. A load copies what it
 * needs before it waits, and stores its result only after checking that the controller still
 * lives. The writes share one path: a permission pre-check, checks on the input if it needs them,
 * the repository call inside guard with the permission checked again, then a success notice. The
 * subscription made by open keeps the shown data current until close ends it. Statements are built
 * from a full read of the account.
 */
#include "customers/customers_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_form_rules.h"
#include "customers/customer_statement_pdf.h"
#include "customers/statement_delivery.h"
#include "customers/statement_ledger.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Gives the created and updated stamps of a customer record; the statement's own time is read from
// the clock directly, without the change to UTC.
QDateTime nowUtc()
{
    return Clock::current().now().toUTC();
}

// The permission as the session holds it when the write starts: the screen's pre-check ran
// before the user typed or confirmed, and the session may have changed since.
void requireManager()
{
    // Having no session counts as having no permission: both end in an exception, thrown inside
    // the guard around the write, so the write does not happen and the action gives false.
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::manageCustomers));
    }
    session->requirePermission(Permission::manageCustomers);
}

QString withName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

// Isolated, so that a minus sign stays before its digits inside right-to-left text.
QString money(qint64 amount)
{
    return ltrIsolate(formatMoney(amount));
}

// What a load ended with; a task cannot carry an exception_ptr as its value.
struct LoadOutcome {
    // Null when the load ended normally; fetchDetails tests it to tell success from failure.
    std::exception_ptr failure;
};

// The failure `task` ends with, caught: the parallel detail loads are all awaited before any of
// their failures is passed on.
QCoro::Task<LoadOutcome> outcomeOf(QCoro::Task<> task)
{
    LoadOutcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        // Holding the exception instead of letting it out is what allows fetchDetails to go on
        // awaiting the other loads after one has failed.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Runs a load that has no guard of its own: a failure is logged and shows nothing.
QCoro::Task<> logged(QString what, QCoro::Task<> task)
{
    // Unlike outcomeOf, this drops the failure after logging it, so the awaiting caller goes on as
    // if the load had ended. That lets refresh try the sales even when the entries could not be
    // read.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << what + u" failed: "_s + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << what + u" failed: unknown error"_s;
    }
}

} // namespace

CustomersController::CustomersController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageCustomers, Permission::manageCustomers);
}

CustomersController::~CustomersController() = default;

void CustomersController::open()
{
    // Following the changes comes before the first load, so that a change made while page 1 is
    // loading still leads to a refresh.
    m_changes.follow(this, {DataDomain::customers, DataDomain::sales}, u"CustomersController.refresh"_s,
        [this] { return refresh(); });
    runDetached(u"CustomersController.loadPage"_s, loadPage(1));
}

void CustomersController::close()
{
    m_changes.stop();
    // Tickets handed out before this point stop being current, so a detail load that ends later
    // fails its check and stores nothing. The properties keep their last values; only
    // clearSelection empties the details.
    m_pages.invalidate();
    m_transactionLoads.invalidate();
    m_saleLoads.invalidate();
    m_recordLoads.invalidate();
}

// Reads the search and filter once, lets the paged loader run the fetch, and stores rows, total
// and page together from the same result.
QCoro::Task<> CustomersController::loadPage(int pageNumber)
{
    QPointer<CustomersController> self(this);
    std::optional<QString> search;
    // An empty search text is passed as no search at all.
    if (!searchText.value().isEmpty()) {
        search = searchText.value();
    }
    // The filters are captured by value, so if the loader has to fetch again for the last page, it
    // asks with the same search and filter as the first time, even when the user has typed since.
    auto fetch = [repository = m_customers, search, owing = owingOnly.value()](
                     int number) { return repository.listCustomers(kPageSize, number, search, owing); };
    const std::optional<PagedResult<Customer>> result
        = co_await m_pages.load(this, pageNumber, fetch, trKey(u"customers.errCustomers"_s));
    // No result means there is nothing to show for this call, so the rows, total and page stay as
    // they were.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    customers = result->items;
    total = result->total;
    // The page comes from the result, not from the argument, because the loader may have stepped
    // back. With 50 to a page and 101 customers, page 3 holds one row; once that customer is
    // deactivated, asking for page 3 ends on page 2, and page becomes 2.
    page = result->page;
}

// Reloads step by step and checks after each wait that the controller is alive, since the next
// step reads its members. The page numbers are read just before use, so a user who is on page 3 of
// the entries stays there.
QCoro::Task<> CustomersController::refresh()
{
    QPointer<CustomersController> self(this);
    co_await loadPage(page.value());
    // The selection is looked at only after the list has loaded, because it may have been cleared
    // or changed during that wait.
    if (!stillAlive(self) || !selectedCustomer.value()) {
        co_return;
    }
    co_await refreshSelected(selectedCustomer.value()->id);
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadTransactions(transactionsPage.value());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadSales(salesPage.value());
}

QCoro::Task<> CustomersController::setSearch(QString text)
{
    searchText = text.trimmed();
    // A new search can give fewer pages than the old one, so the old page number has no meaning
    // for it.
    co_await loadPage(1);
}

QCoro::Task<> CustomersController::setOwingOnly(bool owing)
{
    owingOnly = owing;
    co_await loadPage(1);
}

// Compares ids, not whole records, so a customer whose balance or name was reloaded meanwhile
// still counts as the selected one.
bool CustomersController::isSelected(const QString& id) const
{
    const std::optional<Customer>& selected = selectedCustomer.value();
    return selected && selected->id == id;
}

QCoro::Task<> CustomersController::selectCustomer(Customer customer)
{
    // The id is copied before the record is moved into the property, since customer must not be
    // read after the move.
    const QString id = customer.id;
    selectedCustomer = std::move(customer);
    // Both page numbers go back to 1 before any wait, so a refresh that runs meanwhile does not
    // ask for a page the previous customer was on.
    transactionsPage = 1;
    salesPage = 1;
    // The lambda only starts fetchDetails, which takes the id by value; the running load therefore
    // owns its copy and does not depend on the lambda living on. The busy flag is the one
    // generateStatement uses too.
    co_await guard(
        this, [this, id] { return fetchDetails(id); }, trKey(u"customers.errCustomer"_s), &detailBusy);
}

// Works on the selection that selectCustomer has just set: the fetches of entries and sales read
// the id from there, while the record is fetched by the id given.
QCoro::Task<> CustomersController::fetchDetails(QString id)
{
    // Started together; each checks on its own that the customer is still the selected one.
    QCoro::Task<LoadOutcome> entries = outcomeOf(fetchTransactions(1));
    QCoro::Task<LoadOutcome> bought = outcomeOf(fetchSales(1));
    QCoro::Task<LoadOutcome> record = outcomeOf(fetchSelected(id));
    // Waiting for one after the other costs no extra time, because a QCoro task starts running
    // when it is called, not when it is awaited. No member is touched from here on, so no check
    // for a living controller is needed.
    const LoadOutcome entriesOutcome = co_await std::move(entries);
    const LoadOutcome salesOutcome = co_await std::move(bought);
    const LoadOutcome recordOutcome = co_await std::move(record);
    // The order of this list decides which failure is reported. If the sales and the record both
    // fail, the sales failure is rethrown and the other is dropped.
    for (const LoadOutcome& outcome : {entriesOutcome, salesOutcome, recordOutcome}) {
        if (outcome.failure) {
            std::rethrow_exception(outcome.failure);
        }
    }
}

// A detail load still under way needs no cancelling here: without a selection isSelected gives
// false, so its result is dropped. The page numbers are left alone, as selectCustomer sets them.
void CustomersController::clearSelection()
{
    selectedCustomer = std::nullopt;
    transactions = QList<CustomerTransaction>();
    sales = QList<Sale>();
    transactionsTotal = 0;
    salesTotal = 0;
}

QCoro::Task<> CustomersController::fetchTransactions(int pageNumber)
{
    // A copy, not a reference into the property, whose value may be replaced while the load waits.
    const std::optional<Customer> selected = selectedCustomer.value();
    if (!selected) {
        co_return;
    }
    QPointer<CustomersController> self(this);
    // Beginning a load makes the earlier tickets of this sequence outdated. Entries, sales and the
    // record have a sequence each, so turning a page of one does not discard a load of another.
    const LoadTicket ticket = m_transactionLoads.begin();
    const QString id = selected->id;
    const PagedResult<CustomerTransaction> result
        = co_await m_customers.listTransactions(id, kDetailPageSize, pageNumber);
    // The order matters: stillAlive comes first because isSelected reads a member. The other two
    // tests catch different cases. Going from customer A to B is caught by the id; going quickly
    // from page 2 to 3 of the same customer, or from A to B and back to A, is caught by the
    // ticket.
    if (!stillAlive(self) || !ticket.isCurrent() || !isSelected(id)) {
        co_return;
    }
    transactions = result.items;
    transactionsTotal = result.total;
    transactionsPage = result.page;
}

QCoro::Task<> CustomersController::fetchSales(int pageNumber)
{
    const std::optional<Customer> selected = selectedCustomer.value();
    if (!selected) {
        co_return;
    }
    QPointer<CustomersController> self(this);
    const LoadTicket ticket = m_saleLoads.begin();
    const QString id = selected->id;
    SaleQuery query;
    // The customer is the only filter set here; the other fields of the query keep their defaults.
    query.customerId = id;
    const PagedResult<Sale> result = co_await m_sales.listSales(query, kDetailPageSize, pageNumber);
    if (!stillAlive(self) || !ticket.isCurrent() || !isSelected(id)) {
        co_return;
    }
    sales = result.items;
    salesTotal = result.total;
    salesPage = result.page;
}

QCoro::Task<> CustomersController::fetchSelected(QString id)
{
    if (!selectedCustomer.value()) {
        co_return;
    }
    QPointer<CustomersController> self(this);
    const LoadTicket ticket = m_recordLoads.begin();
    const std::optional<Customer> fresh = co_await m_customers.getById(id);
    // When the repository finds no such customer, the record already shown is kept instead of
    // being cleared.
    if (!stillAlive(self) || !ticket.isCurrent() || !fresh || !isSelected(id)) {
        co_return;
    }
    // Only the record is replaced. The page numbers and rows stay, which is why a refresh does not
    // go through selectCustomer.
    selectedCustomer = fresh;
}

QCoro::Task<> CustomersController::loadTransactions(int pageNumber)
{
    co_await logged(u"CustomersController.loadTransactions"_s, fetchTransactions(pageNumber));
}

QCoro::Task<> CustomersController::loadSales(int pageNumber)
{
    co_await logged(u"CustomersController.loadSales"_s, fetchSales(pageNumber));
}

QCoro::Task<> CustomersController::refreshSelected(QString id)
{
    co_await logged(u"CustomersController.refreshSelected"_s, fetchSelected(std::move(id)));
}

// This check is for telling the user early, before any input is looked at. It does not replace
// requireManager, which runs again when the write starts.
bool CustomersController::canManage() const
{
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageCustomers)) {
        return true;
    }
    notifyError(trKey(u"customers.permissionTitle"_s), trKey(u"customers.cannotManage"_s));
    return false;
}

QCoro::Task<bool> CustomersController::createCustomer(
    QString name, QString phone, QString email, QString address, qint64 creditLimit, QString notes)
{
    if (!canManage()) {
        co_return false;
    }
    Customer customer;
    customer.id = newId();
    customer.name = name.trimmed();
    customer.phone = emptyToNull(phone);
    customer.email = emptyToNull(email);
    customer.address = emptyToNull(address);
    customer.creditLimit = creditLimit;
    customer.notes = emptyToNull(notes);
    customer.isActive = true;
    // The clock is read once and the value reused, so a new customer has equal created and updated
    // times.
    customer.createdAt = nowUtc();
    customer.updatedAt = customer.createdAt;
    // The write holds copies of the repository and the record, so it uses nothing of the
    // controller while it runs. The permission check stands first, so that a refusal throws before
    // the repository is called.
    auto write = [repository = m_customers, customer] {
        requireManager();
        return repository.create(customer);
    };
    // A false result from guard ends the action before the success notice. What follows uses only
    // locals, so the controller need not be alive.
    if (!co_await guard(this, write, trKey(u"customers.errCreateCustomer"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"customers.notifyTitle"_s), withName(u"customers.createdMessage"_s, customer.name));
    co_return true;
}

QCoro::Task<bool> CustomersController::updateCustomer(Customer customer, QString name, QString phone,
    QString email, QString address, qint64 creditLimit, QString notes)
{
    if (!canManage()) {
        co_return false;
    }
    // The repository writes only the form's fields: a balance or points that moved while the
    // form was open stay as stored, whatever this copy holds.
    Customer edited = std::move(customer);
    // Starting from the given record keeps its id, creation time and active state; the fields of
    // the form and the update time are then laid over it.
    edited.name = name.trimmed();
    edited.phone = emptyToNull(phone);
    edited.email = emptyToNull(email);
    edited.address = emptyToNull(address);
    edited.creditLimit = creditLimit;
    edited.notes = emptyToNull(notes);
    edited.updatedAt = nowUtc();
    auto write = [repository = m_customers, edited] {
        requireManager();
        return repository.update(edited);
    };
    if (!co_await guard(this, write, trKey(u"customers.errUpdateCustomer"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"customers.notifyTitle"_s), withName(u"customers.updatedMessage"_s, edited.name));
    co_return true;
}

QCoro::Task<bool> CustomersController::deactivateCustomer(Customer customer)
{
    if (!canManage()) {
        co_return false;
    }
    // Needed here, unlike in the other writes, because the selection is a member and is read after
    // the wait.
    QPointer<CustomersController> self(this);
    auto write = [repository = m_customers, id = customer.id] {
        requireManager();
        return repository.deactivate(id);
    };
    if (!co_await guard(this, write, trKey(u"customers.errDeactivateCustomer"_s))) {
        co_return false;
    }
    notifySuccess(
        trKey(u"customers.notifyTitle"_s), withName(u"customers.deactivatedMessage"_s, customer.name));
    // The user may have selected another customer while the write ran; that selection must stay,
    // so it is cleared only when it is the deactivated customer.
    if (stillAlive(self) && isSelected(customer.id)) {
        clearSelection();
    }
    co_return true;
}

QCoro::Task<bool> CustomersController::confirmDeactivate(Customer customer)
{
    // Without a way to ask, the answer counts as no, and nothing is written.
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "CustomersController: no dialog service to confirm with; nothing changed";
        co_return false;
    }
    QPointer<CustomersController> self(this);
    ConfirmRequest request{trKey(u"customers.deactivateTitle"_s),
        withName(u"customers.deactivateMessage"_s, customer.name), trKey(u"customers.deactivate"_s),
        std::nullopt, true};
    const bool confirmed = co_await dialogs->confirm(std::move(request));
    if (!confirmed || !stillAlive(self)) {
        co_return false;
    }
    // The permission is checked in there, after the answer, so a session that changed while the
    // dialog was open is noticed.
    co_return co_await deactivateCustomer(std::move(customer));
}

QCoro::Task<bool> CustomersController::receivePayment(qint64 amount, Customer customer, QString notes)
{
    if (!canManage()) {
        co_return false;
    }
    const QString title = trKey(u"customers.paymentTitle"_s);
    if (amount <= 0) {
        notifyRefusal(title, trKey(u"customers.enterPositiveAmount"_s), customer_fields::amount);
        co_return false;
    }
    // Paying exactly the balance is allowed. With a balance of 5000, an amount of 5000 passes and
    // 5001 is refused, with both figures in the notice.
    if (amount > customer.creditBalance) {
        notifyRefusal(title,
            trKey(u"customers.paymentExceedsBalance"_s,
                {{u"amount"_s, money(amount)}, {u"balance"_s, money(customer.creditBalance)}}),
            customer_fields::amount);
        co_return false;
    }
    auto write = [repository = m_customers, amount, id = customer.id, notes] {
        requireManager();
        // Read when the payment is booked, so the entry keeps the language the shop used then.
        const QString trimmed = notes.trimmed();
        CustomerTransactionDraft draft;
        draft.customerId = id;
        // Entries carry the sign of what the customer owes, so a payment of 2000 is booked as
        // -2000. The notices use the positive amount.
        draft.amount = -amount;
        draft.type = u"payment"_s;
        draft.notes = trimmed.isEmpty() ? trKey(u"customers.creditPaymentReceived"_s) : trimmed;
        return repository.addTransaction(draft);
    };
    if (!co_await guard(this, write, trKey(u"customers.errReceivePayment"_s))) {
        co_return false;
    }
    notifySuccess(title, trKey(u"customers.receivedAmount"_s, {{u"amount"_s, money(amount)}}));
    co_return true;
}

QCoro::Task<bool> CustomersController::adjustCredit(Customer customer, QString reason, qint64 amount)
{
    if (!canManage()) {
        co_return false;
    }
    const QString title = trKey(u"customers.adjustmentTitle"_s);
    // Either sign is valid here, so only zero is refused, as it would book an entry that changes
    // nothing.
    if (amount == 0) {
        notifyRefusal(title, trKey(u"customers.enterNonZero"_s), customer_fields::amount);
        co_return false;
    }
    const QString trimmed = reason.trimmed();
    // A reason of blanks alone is refused too, because the test is on the trimmed text. A payment
    // is more lenient: it falls back to a standard note.
    if (trimmed.isEmpty()) {
        notifyRefusal(title, trKey(u"customers.reasonRequired"_s), customer_fields::reason);
        co_return false;
    }
    auto write = [repository = m_customers, amount, id = customer.id, trimmed] {
        requireManager();
        CustomerTransactionDraft draft;
        draft.customerId = id;
        draft.amount = amount;
        draft.type = u"adjustment"_s;
        draft.notes = trimmed;
        return repository.addTransaction(draft);
    };
    if (!co_await guard(this, write, trKey(u"customers.errAdjustCredit"_s))) {
        co_return false;
    }
    // The wording carries the direction, so the amount is shown without its sign: -1500 is
    // announced as reduced by 1500, and 1500 as increased by 1500.
    const QString key = amount < 0 ? u"customers.balanceReducedBy"_s : u"customers.balanceIncreasedBy"_s;
    notifySuccess(trKey(u"customers.creditAdjustedTitle"_s),
        trKey(key, {{u"amount"_s, money(amount < 0 ? -amount : amount)}}));
    co_return true;
}

QCoro::Task<bool> CustomersController::addPoints(Customer customer, qint64 points)
{
    return changePoints(std::move(customer.id), points, PointsChange::add);
}

QCoro::Task<bool> CustomersController::redeemPoints(Customer customer, qint64 points)
{
    return changePoints(std::move(customer.id), points, PointsChange::redeem);
}

QCoro::Task<bool> CustomersController::changePoints(QString customerId, qint64 points, PointsChange change)
{
    if (!canManage()) {
        co_return false;
    }
    const QString title = trKey(u"customers.loyaltyNotifyTitle"_s);
    // The direction comes from change, never from the sign, so points must be above 0 for
    // redeeming as well as for adding.
    if (points <= 0) {
        notifyRefusal(title, trKey(u"customers.enterPositivePoints"_s), customer_fields::points);
        co_return false;
    }
    const bool redeem = change == PointsChange::redeem;
    auto write = [repository = m_customers, id = std::move(customerId), points, redeem] {
        requireManager();
        return redeem ? repository.redeemLoyaltyPoints(id, points) : repository.addLoyaltyPoints(id, points);
    };
    if (!co_await guard(
            this, write, trKey(redeem ? u"customers.errRedeemPoints"_s : u"customers.errAddPoints"_s))) {
        co_return false;
    }
    notifySuccess(title,
        trKey(redeem ? u"customers.redeemedPoints"_s : u"customers.addedPoints"_s,
            {{u"points"_s, QString::number(points)}}));
    co_return true;
}

// Runs without guard or log, so a failure reaches the caller as an exception.
QCoro::Task<QList<CustomerTransaction>> CustomersController::allTransactions(QString customerId)
{
    co_return co_await m_customers.allTransactions(std::move(customerId));
}

QCoro::Task<> CustomersController::generateStatement(
    Customer customer, StatementAction action, QDateTime from, QDateTime to)
{
    co_await guard(
        this,
        [this, customer = std::move(customer), action, from, to] {
            // makeStatement takes its arguments by value, so the running task keeps its own
            // customer after this lambda is gone.
            return makeStatement(customer, action, from, to);
        },
        trKey(u"customers.statementTitle"_s), &detailBusy);
}

QCoro::Task<> CustomersController::makeStatement(
    Customer customer, StatementAction action, QDateTime from, QDateTime to)
{
    // Read on the UI thread before any wait: the session may change while the entries load.
    const SessionService* session = findSessionService();
    // The user is copied out, so the session is not needed after the waits.
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    const QString userName = user ? user->fullName : u"system"_s;
    // The limits are widened to whole days, so choosing the same day twice still covers that day.
    // The input below gets from and to as they were given.
    const QDateTime start = startOfDay(from);
    const QDateTime end = endOfDay(to);

    // The repositories are copied so that nothing of the controller is touched after a wait.
    const CustomerRepository repository = m_customers;
    const SettingsRepository settingsRepository = m_settings;
    // The whole account is read, not just the period, because the opening balance comes from the
    // last entry before it.
    QList<CustomerTransaction> entries = co_await repository.allTransactions(customer.id);
    // The repository gives the newest entry first, while the ledger walk needs the oldest first.
    // Unreversed, the opening balance would be taken from the oldest entry of the account and the
    // closing one from the first entry of the period.
    std::reverse(entries.begin(), entries.end());
    const StatementLedger ledger = walkStatementLedger(entries, start, end);
    const QHash<QString, QString> settings = co_await settingsRepository.getAll();

    CustomerStatementInput input;
    input.customer = customer;
    input.from = from;
    input.to = to;
    input.entries = ledger.entries;
    input.opening = ledger.opening;
    input.closing = ledger.closing;
    // The fallback applies only when the setting is absent; a name stored as empty is used as it
    // is.
    input.storeName = settings.value(u"store_name"_s, u"POS"_s);
    if (settings.contains(u"store_address"_s)) {
        input.storeAddress = settings.value(u"store_address"_s);
    }
    if (settings.contains(u"store_phone"_s)) {
        input.storePhone = settings.value(u"store_phone"_s);
    }
    input.userName = userName;
    // Read once and used again for the suggested file name, so the document and its file carry the
    // same time.
    input.madeAt = Clock::current().now();
    input.direction = QGuiApplication::layoutDirection();
    const QByteArray pdf = buildCustomerStatementPdf(input);
    // A failure in either delivery passes through here to the guard in generateStatement, which
    // reports it.
    if (action == StatementAction::print) {
        co_await printCustomerStatement(pdf, customer);
    } else {
        co_await saveCustomerStatement(pdf, customer, input.madeAt);
    }
}

} // namespace zavod
