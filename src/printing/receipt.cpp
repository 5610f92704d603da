#include "printing/receipt.h"

#include "cafe/order.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "printing/printer_config.h"
#include "users/session_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

bool isPresent(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

std::optional<QString> setting(const QHash<QString, QString>& settings, const QString& key)
{
    const auto it = settings.constFind(key);
    if (it == settings.cend()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace

ReceiptOrderInfo ReceiptOrderInfo::fromOrder(const Order& order)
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

QString Receipt::barcodeValue() const
{
    const QString own = barcodeText.value_or(QString()).trimmed();
    return own.isEmpty() ? number.trimmed() : own;
}

Receipt Receipt::withPrinterDefaults(const PrinterConfig& config) const
{
    const bool takeHeader = !isPresent(header) && !config.receiptHeader.isEmpty();
    const bool takeFooter = !isPresent(footer) && !config.receiptFooter.isEmpty();
    if (!takeHeader && !takeFooter) {
        return *this;
    }
    Receipt copy = *this;
    if (takeHeader) {
        copy.header = config.receiptHeader;
    }
    if (takeFooter) {
        copy.footer = config.receiptFooter;
    }
    return copy;
}

Receipt Receipt::fromOrder(const Order& order, const QHash<QString, QString>& settings,
    const QString& cashierName, const QString& defaultStoreName)
{
    Receipt receipt;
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
        line.unitPrice = item.unitPrice + sumAddonPrices(item.addons);
        line.total = item.grossAmount();
        line.variantName = item.variantName;
        line.addons = item.addons;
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
    receipt.orderInfo = ReceiptOrderInfo::fromOrder(order);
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
    if (cashier.isEmpty()) {
        cashier = trKey(u"pos.receipt.defaultCashier"_s);
    }
    return Receipt::fromOrder(order, settings, cashier, trKey(u"pos.receipt.defaultStore"_s));
}

ReceiptLabels ReceiptLabels::english()
{
    return {
        u"Invoice"_s,
        u"Date"_s,
        u"Cashier"_s,
        u"Customer"_s,
        u"Item"_s,
        u"Qty"_s,
        u"Price"_s,
        u"Total"_s,
        u"Subtotal"_s,
        u"Discount"_s,
        u"TOTAL"_s,
        u"REFUND"_s,
        u"Change"_s,
        u"Tel"_s,
        u"*** RETURN RECEIPT ***"_s,
        u"DINE-IN"_s,
        u"TAKEAWAY"_s,
        u"DELIVERY"_s,
        u"Order"_s,
        u"Waiter"_s,
        u"Guests"_s,
        u"Phone"_s,
        u"Address"_s,
        u"Notes"_s,
        u"*** BILL \u2014 NOT PAID ***"_s,
    };
}

ReceiptLabels ReceiptLabels::translated()
{
    return {
        trKey(u"core.receipt.invoice"_s),
        trKey(u"core.receipt.date"_s),
        trKey(u"core.receipt.cashier"_s),
        trKey(u"core.receipt.customer"_s),
        trKey(u"core.receipt.item"_s),
        trKey(u"core.receipt.qty"_s),
        trKey(u"core.receipt.price"_s),
        trKey(u"core.receipt.lineTotal"_s),
        trKey(u"core.receipt.subtotal"_s),
        trKey(u"core.receipt.discount"_s),
        trKey(u"core.receipt.total"_s),
        trKey(u"core.receipt.refund"_s),
        trKey(u"core.receipt.change"_s),
        trKey(u"core.receipt.tel"_s),
        trKey(u"core.receipt.returnReceipt"_s),
        trKey(u"cafe.receipt.dineIn"_s),
        trKey(u"cafe.receipt.takeaway"_s),
        trKey(u"cafe.receipt.delivery"_s),
        trKey(u"cafe.receipt.order"_s),
        trKey(u"cafe.receipt.waiter"_s),
        trKey(u"cafe.receipt.guests"_s),
        trKey(u"cafe.receipt.phone"_s),
        trKey(u"cafe.receipt.address"_s),
        trKey(u"cafe.receipt.notes"_s),
        trKey(u"cafe.receipt.billTitle"_s),
    };
}

QString ReceiptLabels::orderTypeTitle(const ReceiptOrderInfo& info) const
{
    if (info.orderType == u"dine_in"_s) {
        const QString table = info.tableName.value_or(QString());
        return table.isEmpty() ? dineIn : dineIn + u" \u00B7 "_s + table;
    }
    if (info.orderType == u"delivery"_s) {
        return delivery;
    }
    return takeaway;
}

} // namespace zavod
