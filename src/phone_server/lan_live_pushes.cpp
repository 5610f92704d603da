/*
 * Turns changes in orders, tables and waiter accounts into JSON texts for the waiter phones' open
 * sockets. An order push takes the ids gathered in the service, reads each order again, adds a
 * tables snapshot and sends the batch; a call that arrives meanwhile only sets a flag that
 * schedules another round. A waiter event is checked against the stored session and account, and
 * ends in a revocation, a profile update or nothing. The channel can be destroyed during an await,
 * so these coroutines test a `QPointer` to it before they touch members again.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/lan_session_repository.h"
#include "cafe/order_repository.h"
#include "cafe/order_rules.h"
#include "cafe/waiter_repository.h"
#include "core/clock.h"
#include "core/stack_trace.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_json.h"
#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_ptt_peers.h"
#include "phone_server/lan_server_service.h"

#include <QDebug>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Rethrows the exception in flight to learn its type, so call it only inside a catch block: with
// no current exception, `throw;` terminates the program.
QString describeCurrent()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

QString orderMessage(const Order& order)
{
    if (isOrderOpenStatus(order.status)) {
        return lanMessageText({{"type", "order"}, {"order", orderJson(order)}});
    }
    // An order that is not open leaves the phone's list. Only "closed" keeps its own reason; every
    // other such status goes out as "cancelled".
    const char* reason = order.status == u"closed"_s ? "closed" : "cancelled";
    return lanMessageText(
        {{"type", "order.removed"}, {"orderId", order.id.toStdString()}, {"reason", reason}});
}

// Why a waiter's socket ends when his session or account no longer holds.
QString revocationReason(const QString& action, bool waiterUsable)
{
    // Tested before the account's state, so a reset on an inactive waiter still reads
    // "password_reset", not "disabled".
    if (action == u"waiter.password_reset"_s) {
        return u"password_reset"_s;
    }
    if (action == u"waiter.deactivate"_s || !waiterUsable) {
        return u"disabled"_s;
    }
    // What is left is a usable account whose session is missing or no longer active.
    return u"logged_out"_s;
}

} // namespace

bool waiterProfileChanged(const Waiter& before, const Waiter& after)
{
    return before.fullName != after.fullName || before.username != after.username
        || before.permissions != after.permissions;
}

QCoro::Task<QString> LanLiveChannel::tablesSnapshot()
{
    const CafeTableRepository tables;
    const QList<TableWithOrder> rows = co_await tables.listTablesWithOrders();
    Json data = Json::array();
    for (const TableWithOrder& row : rows) {
        data.push_back(tableJson(row));
    }
    Json message;
    message["type"] = "tables";
    message["data"] = std::move(data);
    // Read after the query has returned, so the stamp is never taken before the rows were read.
    message["serverTime"] = nowIso().toStdString();
    co_return lanMessageText(message);
}

QCoro::Task<> LanLiveChannel::sendTablesTo(LanClientPtr client)
{
    QPointer<LanLiveChannel> self(this);
    QString text;
    try {
        text = co_await tablesSnapshot();
    } catch (...) {
        qWarning().noquote() << u"LAN tables snapshot failed: "_s + describeCurrent();
        co_return;
    }
    if (self) {
        sendToLanClient(client, text);
    }
}

QCoro::Task<> LanLiveChannel::pushOrderChanges()
{
    // The pending ids are not touched on this path, so they stay for the round that follows.
    if (m_orderPushRunning) {
        m_orderPushAgain = true;
        co_return;
    }
    // Taken before the socket check: with no waiter connected the ids are dropped, and the list
    // does not grow while nobody listens.
    const QStringList ids = std::exchange(m_service.m_pendingOrderIds, {});
    if (!hasWaiterSocket()) {
        co_return;
    }
    QPointer<LanLiveChannel> self(this);
    m_orderPushRunning = true;
    try {
        const OrderRepository orders;
        QStringList texts;
        for (const QString& id : ids) {
            // Orders are read now rather than when they changed, so several changes to one order
            // go out as its latest state. A missing or non-dine-in order is skipped.
            const std::optional<Order> order = co_await orders.getOrder(id, true);
            if (order && order->isDineIn()) {
                texts.append(orderMessage(*order));
            }
        }
        // Nothing is sent until all the reads have succeeded, and the tables come last, after the
        // orders they refer to.
        texts.append(co_await tablesSnapshot());
        if (!self) {
            co_return;
        }
        for (const QString& text : std::as_const(texts)) {
            sendToWaiterSockets(text);
        }
    } catch (...) {
        qWarning().noquote() << u"LAN realtime push failed: "_s + describeCurrent() + u"\n"_s + stackTrace();
    }
    if (!self) {
        co_return;
    }
    // Cleared before the next push is scheduled, or that push would be turned away as a duplicate.
    // Three calls during one round still lead to a single further one.
    m_orderPushRunning = false;
    if (std::exchange(m_orderPushAgain, false)) {
        m_service.scheduleTablesPush();
    }
}

QCoro::Task<> LanLiveChannel::pushWaiterChange(DataChangeEvent event)
{
    QPointer<LanLiveChannel> self(this);
    QList<LanClientPtr> concerned;
    // An event without an entity id concerns every waiter socket. The matches are collected before
    // the first await, and their shared pointers keep them readable if they close later.
    for (const LanClientPtr& client : clients()) {
        if (client->isWaiter()
            && (!event.entityId || (client->waiter && client->waiter->id == *event.entityId))) {
            concerned.append(client);
        }
    }
    const LanSessionRepository sessions;
    const WaiterRepository waiters;
    for (const LanClientPtr& client : std::as_const(concerned)) {
        try {
            // The stored session and account decide the outcome; the event's action only helps to
            // choose the reason.
            const std::optional<LanSession> session = co_await sessions.getById(client->session.id);
            std::optional<Waiter> waiter;
            if (session && session->waiterId) {
                waiter = co_await waiters.getById(*session->waiterId);
            }
            if (!self) {
                co_return;
            }
            const bool waiterUsable = waiter && waiter->isActive;
            // A session without a waiter id leaves `waiter` empty and so is revoked too.
            if (!session || !session->isActive() || !waiterUsable) {
                const QString reason = revocationReason(event.action, waiterUsable);
                // Sent ahead of the close, since text for a socket that is no longer open is
                // dropped.
                sendToLanClient(
                    client, lanMessageText({{"type", "session.revoked"}, {"reason", reason.toStdString()}}));
                co_await closeLanClient(client, kRevokedCloseCode, reason);
                if (!self) {
                    co_return;
                }
            } else if (!client->waiter || waiterProfileChanged(*client->waiter, *waiter)) {
                // Remembered as the last profile sent, so a later event with the same name, user
                // name and permissions sends nothing.
                client->waiter = waiter;
                sendToLanClient(client,
                    lanMessageText({{"type", "waiter.updated"}, {"waiter", LanApi::meJson(*waiter)}}));
                if (!m_service.isStopping()) {
                    m_peers->schedulePttPeers();
                }
            }
        } catch (...) {
            // Caught per socket, so one failed read does not keep the remaining sockets from being
            // handled.
            qWarning().noquote() << u"LAN waiter refresh failed: "_s + describeCurrent();
        }
        if (!self) {
            co_return;
        }
    }
    m_service.refreshConnectedPhones();
}

} // namespace zavod
