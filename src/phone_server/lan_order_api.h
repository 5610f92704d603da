#pragma once

#include "cafe/cafe_table_repository.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "cafe/waiter.h"
#include "cafe/waiter_permission.h"
#include "core/actor.h"
#include "phone_server/lan_router.h"
#include "phone_server/lan_tables_cache.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class LanApi;
class LanServerService;

// A waiter and the table order he may work on, as `LanOrderApi::checkTableAccess` lets through.
struct LanTableAccess {
    Waiter waiter;
    Order order;
};

// The tables and their orders as waiter phones see and change them. Every change goes through
// `OrderRepository` under the waiter's actor, so that it is checked, audited and announced as
// the till's are; takeaway and delivery orders do not exist for phones. Owned by `LanApi`.
// UI thread.
class LanOrderApi {
public:
    LanOrderApi(LanApi& api, LanServerService& service);

    // GET /api/v1/tables: every active table with the summary of its open order.
    QCoro::Task<> listTables(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/tables/:id/open {"notes"?, "guests"?}: 201 with the new order.
    QCoro::Task<> openTable(std::shared_ptr<LanApiRequest> request);
    // GET /api/v1/orders/:id: any waiter, whoever handles the order.
    QCoro::Task<> getOrder(std::shared_ptr<LanApiRequest> request);
    // PATCH /api/v1/orders/:id {"notes"?, "guests"?}
    QCoro::Task<> updateOrder(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/orders/:id/items {"productId", "variantId"?, "qty"?, "addonIds"?, "notes"?}
    QCoro::Task<> addItems(std::shared_ptr<LanApiRequest> request);
    // PATCH /api/v1/orders/:id/items/:itemId {"qty"?, "notes"?}
    QCoro::Task<> updateItem(std::shared_ptr<LanApiRequest> request);
    // DELETE /api/v1/orders/:id/items/:itemId
    QCoro::Task<> removeItem(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/orders/:id/request-bill: 422 ORDER_EMPTY for an order without lines.
    QCoro::Task<> requestBill(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/orders/:id/transfer {"tableId"}
    QCoro::Task<> transferOrder(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/orders/:id/assign-me: needs "view_all_tables" even for an order nobody handles.
    QCoro::Task<> assignMe(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/orders/:id/cancel: only an order without lines; 422 ORDER_NOT_EMPTY otherwise.
    QCoro::Task<> cancelOrder(std::shared_ptr<LanApiRequest> request);

    // --- gates, in the order they run ---
    // The dine-in order of the path's "id" with its lines; 404 NOT_FOUND for any other.
    QCoro::Task<Order> loadTableOrder(std::shared_ptr<LanApiRequest> request);
    // The waiter with `permission` (403 before any record is read), the table order, and 403
    // "This table is handled by <name>." for an order of another waiter unless he may view all
    // tables.
    QCoro::Task<LanTableAccess> checkTableAccess(
        std::shared_ptr<LanApiRequest> request, WaiterPermission permission);

    // --- body fields; 400 badField for a value of the wrong kind ---
    // Any finite JSON number; nothing when absent or null.
    static std::optional<double> readQty(const nlohmann::ordered_json& body, const QString& language);
    // An integer, or a real without fraction, within the 32-bit range; nothing when absent or null.
    static std::optional<int> readGuests(const nlohmann::ordered_json& body, const QString& language);
    // A list of texts; empty when absent or null.
    static QStringList readAddonIds(const nlohmann::ordered_json& body, const QString& language);
    // Nothing without the key (the notes stay), "" for null or a blank text (they are cleared),
    // else the trimmed text.
    static std::optional<QString> readNotesChange(
        const nlohmann::ordered_json& body, const QString& language);

    static Actor actorOf(const Waiter& waiter);

private:
    // {"order": ...} of the order read again, or 404 when it is gone by now.
    QCoro::Task<> orderReply(std::shared_ptr<LanApiRequest> request, QString orderId, int status = 200);

    LanApi& m_api;
    LanServerService& m_service;
    OrderRepository m_orders;
    LanTablesCache m_floor;
};

} // namespace zavod
