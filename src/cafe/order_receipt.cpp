/*
 * Builds the printable bill of an order from its stored lines and the app settings. The short
 * overload finds the cashier's name and passes on to the long one, which fills in the store, lines
 * and sums and takes the café block from receiptOrderInfo.
 */
#include "cafe/order_receipt.h"

#include "cafe/order.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/session_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> setting(const QHash<QString, QString>& settings, const QString& key)
{
    const auto it = settings.constFind(key);
    if (it == settings.cend()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace

ReceiptOrderInfo receiptOrderInfo(const Order& order)
{
    ReceiptOrderInfo info;
    info.orderType = order.orderType;
    info.orderLabel = shortOrderNumber(order.orderNo);
    info.tableName = order.tableName;
    info.waiterName = order.waiterName;
    info.guests = order.guests;
    info.phone = order.customerPhone;
    info.address = order.deliveryAddress;
    info.notes = order.notes;
    return info;
}

Receipt billReceiptForOrder(const Order& order, const QHash<QString, QString>& settings,
    const QString& cashierName, const QString& defaultStoreName)
{
    Receipt receipt;
    // A missing name and one of only spaces both fall back to the default.
    const QString storeName = setting(settings, u"store_name"_s).value_or(QString()).trimmed();
    receipt.storeName = storeName.isEmpty() ? defaultStoreName : storeName;
    receipt.storeAddress = setting(settings, u"store_address"_s);
    receipt.storePhone = setting(settings, u"store_phone"_s);

    for (const OrderItem& item : order.items) {
        ReceiptLine line;
        line.name = item.productName;
        if (item.notes && !item.notes->isEmpty()) {
            line.name += u" ("_s + *item.notes + u')';
        }
        line.qty = item.qty;
        // Add-ons are part of the printed unit price, so price times quantity matches the line's
        // gross total.
        line.unitPrice = item.unitPrice + sumAddonPrices(item.addons);
        line.total = item.grossAmount();
        line.variantName = item.variantName;
        line.addons = item.addons;
        // Lines count gross and discounts are collected apart: 5000 gross with 500 off gives
        // subtotal 5000 and discount 500. The order's own subtotal is already net of line
        // discounts.
        receipt.subtotal += line.total;
        receipt.discount += item.discountAmount;
        receipt.lines.append(std::move(line));
    }
    receipt.total = order.total;

    receipt.number = order.orderNo;
    receipt.barcodeText = order.orderNo;
    receipt.date = Clock::current().now();
    receipt.cashierName = cashierName;
    receipt.customerName = order.customerName;
    receipt.isBill = true;
    receipt.orderInfo = receiptOrderInfo(order);
    return receipt;
}

Receipt billReceiptForOrder(const Order& order, const QHash<QString, QString>& settings)
{
    QString cashier;
    if (const SessionService* session = services().find<SessionService>()) {
        if (const std::optional<User> user = session->currentUser()) {
            cashier = user->fullName;
        }
    }
    // Reached without a session service, without a signed-in user, or with a user whose full name
    // is empty.
    if (cashier.isEmpty()) {
        cashier = trKey(u"pos.receipt.defaultCashier"_s);
    }
    return billReceiptForOrder(order, settings, cashier, trKey(u"pos.receipt.defaultStore"_s));
}

} // namespace zavod
