#pragma once

#include "cafe/order.h"
#include "cafe/order_draft.h"
#include "cafe/order_errors.h"
#include "cafe/order_item.h"
#include "data/base_repository.h"
#include "sales/cart_line.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace zavod {

// The changes `updateDetails` is asked for; each is left alone when not given.
struct OrderDetailsChange {
    std::optional<QString> orderType;
    std::optional<QString> notes;
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> deliveryAddress;
    std::optional<int> guests;
    bool clearCustomer = false; // wins over a customer id given
};

// The changes `updateItem` is asked for; blank notes clear them.
struct OrderItemChange {
    std::optional<double> qty;
    std::optional<QString> notes;
    std::optional<qint64> discountAmount;
    std::optional<qint64> unitPrice;
};

// One line as a phone describes it: a product, its variant and add-ons by id.
struct ProductLineRequest {
    QString productId;
    std::optional<QString> variantId;
    double qty = 1.0;
    QStringList addonIds;
    std::optional<QString> notes;
};

// What a write core hands its async form: the order re-read after the change and the texts its
// audit entry needs.
struct OrderWrite {
    Order order;
    QString details;
};

// What a café sale pays: a saved order (with the revision the cashier loaded, none to skip the
// check) or a cart never saved (its header and lines). Exactly one of `orderId` and `draft`.
struct CheckoutTarget {
    std::optional<QString> orderId;
    std::optional<qint64> expectedRevision;
    std::optional<OrderDraft> draft;
    QList<CartLine> lines;
};

// What a café sale wrote: its order, closed and re-read with its lines, and the stored sale.
struct OrderCheckout {
    Order order;
    Sale sale;
};

// The café orders and their lines (orders, order_items), short of payment. Every write checks the
// order is still open, changes its row only through `updateOrderRow` (which raises the revision),
// and by itself runs checks, rows and the re-read in one transaction, then writes the audit entry
// of the entity "order" (under the waiter's name for a waiter), then announces orders and, for a
// dine-in order, tables. Stock never moves here. No state; every owner makes its own.
class OrderRepository : public BaseRepository {
public:
    static constexpr int kMaxItems = 300;
    static constexpr double kMaxProductQty = 9999;
    static constexpr int kBoardPageSize = 50;

    using BaseRepository::BaseRepository;

    // --- rules, before the database is touched; ValidationException at the first fault ---
    static void validateDraft(const OrderDraft& draft);
    // Each line: quantity above 0, unit price not negative, discount from 0 to the gross amount.
    static void validateLines(const QList<CartLine>& lines);
    // "Table <name>" (trimmed), "Delivery" or "Takeaway": how audit texts name an order.
    static QString orderLabel(const Order& order);

    // --- reads: database thread ---
    // With the joined table name, waiter name and line counts; its lines when `withItems`.
    static std::optional<Order> getOrder(Connection& c, const QString& id, bool withItems = true);
    // By position, ties in the order written; at most kMaxItems.
    static QList<OrderItem> listItems(Connection& c, const QString& orderId);
    // NotFoundException "orders.error.itemNotFound" when the order has no such line.
    static OrderItem findItem(Connection& c, const QString& orderId, const QString& itemId);
    // Every open order, newest opened first, without lines.
    static QList<Order> listOpenOrders(Connection& c);
    // One page of kBoardPageSize orders without lines, newest opened first and, among those opened
    // at the same moment, the later written first. `statusGroup` "active" (open, bill requested,
    // billed), "done" (closed and cancelled), "closed" or "cancelled"; any other text leaves the
    // status alone. The search (trimmed; none when blank) finds an order number containing it,
    // a customer name starting with it and, when it holds a phone key, the orders whose own phone
    // or whose customer's phone has that key.
    static PagedResult<Order> pageOrders(Connection& c, const std::optional<QString>& orderType, int page,
        const std::optional<QString>& search, const QString& statusGroup);
    // A caller's open takeaway and delivery orders (open, bill requested or billed), by the customer
    // or by the phone key of `phone`, newest opened first, at most kCallerOrderLimit, without lines.
    // Empty without a customer and without a key. Dine-in orders never appear.
    static QList<Order> openOrdersForCaller(
        Connection& c, const std::optional<QString>& customerId, const QString& phone);
    static constexpr int kCallerOrderLimit = 20;

    // --- shared steps: inside an operation's transaction ---
    // Without lines. NotFoundException "orders.error.notFound"; OrderClosedException when final.
    static Order loadOpenOrder(Connection& tx, const QString& id);
    // The one UPDATE of an order row: the columns in order, then revision + 1 and updated_at.
    static void updateOrderRow(Connection& tx, const QString& id,
        const QList<std::pair<QString, QVariant>>& columns, const QString& now);
    // subtotal = total = the sum of the line totals, discount 0; with `reopen` status "open".
    static void recomputeTotals(Connection& tx, const QString& id, const QString& now, bool reopen = false,
        const std::optional<QString>& waiterId = std::nullopt);
    // "ORD-<local yyyyMMdd of now>-<the day's count + 1, four digits at least>".
    static QString nextOrderNumber(Connection& tx, const QString& now);
    // The row of a new "open" order of the draft, numbered now, opened and created by the actor.
    static QVariantMap newOrderRow(
        Connection& tx, const QString& id, const OrderDraft& draft, const Actor& actor, const QString& now);
    // NotFoundException "orders.error.tableNotFound" for a missing or inactive table,
    // TableOccupiedException when it has an open order.
    static void ensureTableFree(Connection& tx, const QString& tableId);
    // Merges each line into an undiscounted line of equal key and price, else inserts it after
    // the highest position. ValidationException "orders.error.tooManyItems" past kMaxItems.
    static void upsertItems(Connection& tx, const QString& orderId, const QList<CartLine>& lines,
        const Actor& actor, const QString& now);
    // The cart line of an active product (and its active variant) with the chosen add-ons.
    static CartLine resolveProductLine(Connection& c, const ProductLineRequest& request,
        const std::optional<QString>& language = std::nullopt);

    // --- write cores: inside the caller's transaction; rows and the re-read only ---
    static OrderWrite createOrder(Connection& tx, const OrderDraft& draft, const QList<CartLine>& lines,
        const Actor& actor, QString now);
    static OrderWrite addItems(Connection& tx, const QString& orderId, const QList<CartLine>& lines,
        const Actor& actor, QString now);
    static OrderWrite addProductItem(Connection& tx, const QString& orderId,
        const ProductLineRequest& request, const Actor& actor, QString now);
    static OrderWrite updateItem(Connection& tx, const QString& orderId, const QString& itemId,
        const OrderItemChange& change, const Actor& actor, QString now);
    static OrderWrite removeItem(
        Connection& tx, const QString& orderId, const QString& itemId, const Actor& actor, QString now);
    static OrderWrite updateDetails(Connection& tx, const QString& orderId, const OrderDetailsChange& change,
        const Actor& actor, QString now);
    // `timeColumn` is "bill_requested_at" or "billed_at". With `expectedRevision`,
    // OrderChangedException unless the order still has that revision.
    static OrderWrite setBillStatus(Connection& tx, const QString& orderId, const QString& status,
        const QString& timeColumn, const Actor& actor, QString now,
        std::optional<qint64> expectedRevision = std::nullopt);
    static OrderWrite transferOrder(
        Connection& tx, const QString& orderId, const QString& tableId, const Actor& actor, QString now);
    // None clears the waiter.
    static OrderWrite assignWaiter(Connection& tx, const QString& orderId,
        const std::optional<QString>& waiterId, const Actor& actor, QString now);
    // The order as it was before; its lines stay.
    static OrderWrite cancelOrder(Connection& tx, const QString& orderId, const QString& reason,
        bool requireEmpty, const Actor& actor, QString now);

    // --- reads as jobs ---
    QCoro::Task<std::optional<Order>> getOrder(QString id, bool withItems = true) const;
    QCoro::Task<QList<OrderItem>> listItems(QString orderId) const;
    QCoro::Task<QList<Order>> listOpenOrders() const;
    QCoro::Task<QList<Order>> openOrdersForCaller(std::optional<QString> customerId, QString phone) const;
    QCoro::Task<PagedResult<Order>> pageOrders(
        std::optional<QString> orderType, int page, std::optional<QString> search, QString statusGroup) const;
    QCoro::Task<CartLine> resolveProductLine(
        ProductLineRequest request, std::optional<QString> language = std::nullopt) const;

    // --- writes, each by itself ---
    QCoro::Task<Order> createOrder(Actor actor, OrderDraft draft, QList<CartLine> lines = {}) const;
    // A dine-in order on the table, from the waiter app when the actor is a waiter.
    QCoro::Task<Order> openTableOrder(Actor actor, QString tableId, QList<CartLine> lines = {},
        std::optional<QString> waiterId = std::nullopt, std::optional<QString> notes = std::nullopt,
        int guests = 0) const;
    QCoro::Task<Order> addItems(QString orderId, QList<CartLine> lines, Actor actor) const;
    QCoro::Task<Order> addProductItem(QString orderId, Actor actor, ProductLineRequest request) const;
    QCoro::Task<Order> updateItem(QString orderId, QString itemId, Actor actor, OrderItemChange change) const;
    QCoro::Task<Order> removeItem(QString orderId, QString itemId, Actor actor) const;
    QCoro::Task<Order> updateDetails(QString orderId, Actor actor, OrderDetailsChange change) const;
    QCoro::Task<Order> setBillStatus(QString orderId, QString status, QString timeColumn, Actor actor,
        QString action, std::optional<qint64> expectedRevision = std::nullopt) const;
    QCoro::Task<Order> requestBill(QString orderId, Actor actor) const;
    // With `printedRevision` (the revision of the order the bill was made from),
    // OrderChangedException and nothing written when the order changed since.
    QCoro::Task<Order> markBillPrinted(
        QString orderId, Actor actor, std::optional<qint64> printedRevision = std::nullopt) const;
    QCoro::Task<Order> transferOrder(QString orderId, QString tableId, Actor actor) const;
    QCoro::Task<Order> assignWaiter(QString orderId, std::optional<QString> waiterId, Actor actor) const;
    QCoro::Task<> cancelOrder(QString orderId, Actor actor, QString reason, bool requireEmpty = false) const;

    // --- what follows a committed write ---
    // One audit row of the entity "order", then orders with the order id and, for a dine-in
    // order, tables with its table id.
    static WriteNotice orderNotice(const QString& action, const QString& details, const Order& order);
    // The same for the result of a write core, as `write` takes it.
    static std::function<WriteNotice(const OrderWrite&)> orderNotice(const QString& action);

    // --- payment: the sale and its order in one transaction ---
    // Inside the sale's transaction, with the stored sale: closes the open order `orderId` (its
    // revision checked when one is expected) or writes the never-saved cart as a closed order of
    // that id, then copies the sale's totals onto it. OrderChangedException, OrderClosedException,
    // NotFoundException, TableOccupiedException; the sale rolls back with it.
    static void closeForSale(Connection& tx, const QString& orderId, const CheckoutTarget& target,
        const Sale& stored, const Actor& actor);
    // subtotal = the sum of the line totals, discount = the sale's discount beyond the lines'
    // own (never below 0), total = the sale's; revision and updated_at stay.
    static void applySaleTotals(Connection& tx, const QString& orderId, const Sale& stored);
    // One transaction of the sale's core (under the signed-in cashier) and `closeForSale` (under
    // `actor`), then the sale's audit entry and events and the audit entry "order.close" and the
    // order's events. std::invalid_argument unless exactly one of an order id and a draft is
    // given; the draft and its lines are checked before anything is queued.
    QCoro::Task<OrderCheckout> checkout(Actor actor, CheckoutTarget target, QList<SalePayment> payments,
        Sale sale, QList<SaleItem> items) const;

private:
    // Runs `core` in one transaction, then audits and announces what it returned under `action`.
};

} // namespace zavod
