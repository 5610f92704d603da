/*
 * Accepts call reports, merges repeats and runs the rest one after another. acceptReport() returns
 * a PendingCallId at once, and runReport() settles it after the report ahead has settled, which
 * makes the pending objects a chain ending in m_tail. Two indexes, by number and by client id,
 * point to the same pending objects, so repeats share one outcome; a failed report is removed from
 * both and can be sent again. reportCall() does the database work and emits the signal.
 */
#include "cafe/incoming_call_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

void PendingCallId::resolve(const QString& id)
{
    if (isSettled()) {
        return;
    }
    // The id is stored before the signal because waiters resume on it and read the result through
    // take(). The first outcome stands; later ones are ignored.
    m_id = id;
    Q_EMIT settled();
}

void PendingCallId::fail(std::exception_ptr error)
{
    if (isSettled()) {
        return;
    }
    m_error = std::move(error);
    Q_EMIT settled();
}

QString PendingCallId::take() const
{
    if (m_error) {
        std::rethrow_exception(m_error);
    }
    return m_id.value_or(QString());
}

QCoro::Task<QString> awaitCallId(std::shared_ptr<PendingCallId> pending)
{
    // The signal comes only once, so waiting on an already settled report would never end.
    if (!pending->isSettled()) {
        co_await qCoro(pending.get(), &PendingCallId::settled);
    }
    co_return pending->take();
}

IncomingCallService::IncomingCallService()
    : m_tail(std::make_shared<PendingCallId>())
{
    // The chain starts with a settled link, so the first report needs no special case.
    m_tail->resolve(QString());
}

IncomingCallService::~IncomingCallService() = default;

QCoro::Task<IncomingCallService*> IncomingCallService::init()
{
    co_return this;
}

void IncomingCallService::close()
{
    m_closed = true;
}

std::shared_ptr<PendingCallId> IncomingCallService::acceptReport(const std::optional<QString>& clientCallId,
    const std::optional<QString>& deviceName, const QString& phone)
{
    if (clientCallId && m_byClientId.contains(*clientCallId)) {
        return m_byClientId.value(*clientCallId);
    }
    const QString stored = collapseSpaces(phone);
    // A number for which phoneKey() gives no key is compared by its stored text.
    const QString key = phoneKey(stored).value_or(stored);
    const qint64 now = Clock::current().monotonicMs();
    for (auto it = m_byNumber.begin(); it != m_byNumber.end();) {
        // A report taken at 1,000 ms still matches at 11,000 and is dropped at 11,001. Repeats do
        // not renew takenAtMs, so the window runs from the first report.
        it = now - it->takenAtMs > kRepeatWindowMs ? m_byNumber.erase(it) : std::next(it);
    }
    if (const auto found = m_byNumber.constFind(key); found != m_byNumber.constEnd()) {
        std::shared_ptr<PendingCallId> pending = found->pending;
        // The repeat's own client id is tied to the first report as well, so a resend under that
        // id is recognised after the number's window has passed.
        rememberClientCallId(clientCallId, pending);
        return pending;
    }
    auto pending = std::make_shared<PendingCallId>();
    std::shared_ptr<PendingCallId> previous = m_tail;
    // The tail and both indexes are updated before runReport() is called, since the task starts
    // running at once and a failure must find its entries to remove them.
    m_tail = pending;
    m_byNumber.insert(key, {pending, now});
    rememberClientCallId(clientCallId, pending);
    runDetached(u"IncomingCallService.reportCall"_s, runReport(previous, pending, key, stored, deviceName));
    return pending;
}

QCoro::Task<> IncomingCallService::runReport(std::shared_ptr<PendingCallId> previous,
    std::shared_ptr<PendingCallId> pending, QString key, QString phone, std::optional<QString> deviceName)
{
    QPointer<IncomingCallService> self(this);
    // Failing settles a report just as resolving does, so one failed report does not hold up those
    // behind it.
    if (!previous->isSettled()) {
        co_await qCoro(previous.get(), &PendingCallId::settled);
    }
    if (!self) {
        // Settling with an error releases the callers and the next report in the chain, which
        // would otherwise wait forever.
        pending->fail(std::make_exception_ptr(std::logic_error("IncomingCallService is not registered")));
        co_return;
    }
    std::exception_ptr error;
    try {
        const QString id = co_await reportCall(phone, deviceName);
        pending->resolve(id);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        // The entries go before the failure is announced, so a caller that resumes and reports
        // again gets a new report, not the failed one.
        forget(key, pending);
    }
    pending->fail(error);
}

void IncomingCallService::forget(const QString& key, const std::shared_ptr<PendingCallId>& pending)
{
    // The number's entry may have expired and been replaced by a newer report, which must stay,
    // hence the comparison of the pending object.
    if (const auto found = m_byNumber.constFind(key);
        found != m_byNumber.constEnd() && found->pending == pending) {
        m_byNumber.erase(found);
    }
    // Several client ids can point to one report, so the whole index is searched.
    for (auto it = m_byClientId.begin(); it != m_byClientId.end();) {
        if (it.value() == pending) {
            m_clientIdOrder.removeOne(it.key());
            it = m_byClientId.erase(it);
        } else {
            ++it;
        }
    }
}

void IncomingCallService::rememberClientCallId(
    const std::optional<QString>& clientCallId, const std::shared_ptr<PendingCallId>& pending)
{
    if (!clientCallId || clientCallId->isEmpty()) {
        return;
    }
    if (!m_byClientId.contains(*clientCallId)) {
        m_clientIdOrder.append(*clientCallId);
    }
    m_byClientId.insert(*clientCallId, pending);
    while (m_clientIdOrder.size() > kClientCallIdCap) {
        // The 501st id pushes out the first; order list and index shrink together.
        m_byClientId.remove(m_clientIdOrder.takeFirst());
    }
}

QCoro::Task<QString> IncomingCallService::reportCall(QString phone, std::optional<QString> deviceName)
{
    QPointer<IncomingCallService> self(this);
    const std::optional<Customer> customer = co_await m_customers.findCustomerByPhone(phone);
    if (!self) {
        throw std::logic_error("IncomingCallService is not registered");
    }
    const CallLog log = co_await m_callLog.insertRinging(
        customer ? std::optional<QString>(customer->id) : std::nullopt, deviceName, phone);
    if (!self) {
        // The row is already written, so its id is still the report's result.
        co_return log.id;
    }
    IncomingCall call;
    call.id = log.id;
    call.phone = log.phone;
    call.receivedAt = log.createdAt;
    call.deviceName = deviceName;
    call.customer = customer;
    QString failure;
    try {
        // `call` is assigned only on success, so after a failure it still holds the logged values
        // published below.
        call = co_await enrichCall(call);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        qWarning().noquote() << u"Incoming call lookup failed: "_s + failure;
    }
    if (self && !m_closed) {
        Q_EMIT incomingCall(call);
    }
    co_return log.id;
}

QCoro::Task<IncomingCall> IncomingCallService::enrichCall(IncomingCall call) const
{
    std::optional<Customer> customer = call.customer;
    if (customer) {
        if (std::optional<Customer> again = co_await m_customers.getById(customer->id)) {
            customer = std::move(again);
        }
    } else {
        customer = co_await m_customers.findCustomerByPhone(call.phone);
    }
    int salesCount = 0;
    QList<Sale> recentSales;
    if (customer) {
        QString failure;
        try {
            SaleQuery query;
            query.customerId = customer->id;
            const PagedResult<Sale> sales = co_await m_sales.listSales(query, kRecentSalesLimit, 1);
            recentSales = sales.items;
            // The count covers more than the fetched page: with 12 sales it is 12 while the list
            // holds 5.
            salesCount = sales.total;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty()) {
            qWarning().noquote() << u"Incoming call history lookup failed: "_s + failure;
        }
    }
    const QList<Order> openOrders = co_await m_orders.openOrdersForCaller(
        customer ? std::optional<QString>(customer->id) : std::nullopt, call.phone);
    IncomingCall enriched;
    enriched.id = call.id;
    enriched.phone = call.phone;
    enriched.receivedAt = call.receivedAt;
    enriched.deviceName = call.deviceName;
    enriched.customer = std::move(customer);
    enriched.salesCount = salesCount;
    enriched.recentSales = std::move(recentSales);
    enriched.openOrders = openOrders;
    co_return enriched;
}

QCoro::Task<QString> reportIncomingCall(
    std::optional<QString> clientCallId, std::optional<QString> deviceName, QString phone)
{
    IncomingCallService* service = services().find<IncomingCallService>();
    if (!service) {
        throw std::logic_error("IncomingCallService is not registered");
    }
    co_return co_await awaitCallId(service->acceptReport(clientCallId, deviceName, phone));
}

} // namespace zavod
