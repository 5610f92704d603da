/*
 * Turns bill-request events of the change bus into an alert and, when the settings ask for it, a
 * printed bill. init() connects to the bus, each matching event starts onBillRequested() as a
 * detached task, and that wraps react(), which does the work, so that exceptions end in one place.
 * Nothing queues the tasks, so reactions to several orders can interleave at their awaits. The
 * service may be destroyed during an await, so a QPointer is checked before members are used
 * again.
 */
#include "cafe/bill_request_alert_service.h"

#include "cafe/order_errors.h"
#include "cafe/order_receipt.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "platform/alert_sound.h"
#include "printing/printer_service.h"
#include "printing/receipt.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Shown in place of a blank waiter name in the alert and a blank cashier name on the bill.
const QString kNobody = u"\u2014"_s;

std::optional<User> signedInUser()
{
    const SessionService* session = findSessionService();
    return session ? session->currentUser() : std::nullopt;
}

// A name of spaces only counts as missing, so the alert then shows the short order number instead
// of a blank.
QString tableOrNumber(const Order& order)
{
    const QString table = order.tableName.value_or(QString()).trimmed();
    return table.isEmpty() ? shortOrderNumber(order.orderNo) : table;
}

QString waiterOrNobody(const Order& order)
{
    const QString waiter = order.waiterName.value_or(QString()).trimmed();
    return waiter.isEmpty() ? kNobody : waiter;
}

} // namespace

bool isBillRequestEvent(const DataChangeEvent& event)
{
    return event.domain == DataDomain::orders && event.action == u"order.bill_request"_s;
}

BillRequestAlertService::BillRequestAlertService(std::shared_ptr<AlertSound> sound)
    : m_sound(std::move(sound))
{
}

BillRequestAlertService::~BillRequestAlertService()
{
    close();
}

// Call it once, or close() first: a second connection would overwrite the stored handle, and
// close() could then end only the newer one.
QCoro::Task<BillRequestAlertService*> BillRequestAlertService::init()
{
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_billRequestSubscription
            = connect(bus, &ChangeEventBus::changed, this, [this](const DataChangeEvent& event) {
                  if (isBillRequestEvent(event)) {
                      runDetached(
                          u"BillRequestAlertService.onBillRequested"_s, onBillRequested(event.entityId));
                  }
              });
    }
    co_return this;
}

// Disconnecting an empty handle does nothing, so the destructor may run after an explicit close().
// Reactions already started are not stopped by this.
void BillRequestAlertService::close()
{
    disconnect(m_billRequestSubscription);
    m_billRequestSubscription = {};
}

QCoro::Task<> BillRequestAlertService::onBillRequested(std::optional<QString> orderId)
{
    if (!orderId || orderId->isEmpty() || !cafeFeaturesEnabled()) {
        co_return;
    }
    QPointer<BillRequestAlertService> self(this);
    QString failure;
    try {
        co_await react(*orderId);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = u"unknown error"_s;
    }
    qWarning().noquote() << u"Bill request alert failed: "_s + failure;
    // The user may have signed out during the awaits, so this is asked again now; with nobody
    // signed in the failure is only logged.
    if (self && signedInUser()) {
        notifyError(trKey(u"cafe.alert.billTitle"_s), trKey(u"cafe.alert.billPrintFailed"_s));
    }
}

QCoro::Task<> BillRequestAlertService::react(QString orderId)
{
    QPointer<BillRequestAlertService> self(this);
    const std::optional<Order> order = co_await m_orders.getOrder(orderId, true);
    // The event carries only an id, so the status just read decides: an order no longer waiting
    // for its bill causes neither sound nor print.
    if (!self || !order || order->status != u"bill_requested"_s) {
        co_return;
    }
    // The alert comes before any printing, so a slow or failing printer cannot hold it back.
    if (signedInUser()) {
        if (m_sound) {
            m_sound->play();
        }
        notifyWarning(trKey(u"cafe.alert.billTitle"_s),
            trKey(u"cafe.alert.billRequested"_s,
                {{u"table"_s, tableOrNumber(*order)}, {u"waiter"_s, waiterOrNobody(*order)}}));
    }

    const std::optional<QString> printOnRequest = co_await m_settings.get(u"print_bill_on_request"_s);
    if (!self || printOnRequest != u"1"_s || !findPrinterService()) {
        co_return;
    }
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    // Looked up again because the registry may have changed while the settings were read; the
    // earlier look-up only avoids reading them for nothing.
    PrinterService* printer = findPrinterService();
    if (!self || !printer) {
        co_return;
    }
    const std::optional<User> user = signedInUser();
    const QString cashier = user && !user->fullName.trimmed().isEmpty() ? user->fullName : kNobody;
    co_await printer->printReceipt(
        billReceiptForOrder(*order, settings, cashier, trKey(u"pos.receipt.defaultStore"_s)));
    // Without the service there is no m_orders to write through, so the bill is on paper but the
    // order stays unmarked.
    if (!self) {
        co_return;
    }
    try {
        // The revision is the one read before printing, so a change made in between is detected
        // here. Other exceptions go on to onBillRequested().
        co_await m_orders.markBillPrinted(orderId, currentActor(), order->revision);
    } catch (const OrderChangedException&) {
        // A phone changed the order while its bill printed: the paper lacks that change, so the
        // order stays as it is and its bill is printed again from the order screen.
        qInfo().noquote() << u"Bill of order "_s + order->orderNo
                + u" changed while printing; not marked printed"_s;
    }
}

} // namespace zavod
