#include "sales/sales_reprints.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "customer_accounts/customer_repository.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "printing/printer_service.h"
#include "sales/return_repository.h"
#include "sales/sale_repository.h"
#include "users/user_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> trimmedSetting(const QHash<QString, QString>& settings, const QString& key)
{
    const auto found = settings.constFind(key);
    if (found == settings.constEnd() || found->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return found->trimmed();
}

// Store details, cashier and customer: the part both receipts share.
ReprintSource readCommon(Connection& c, const QString& userId, const std::optional<QString>& customerId,
    const QList<CashierOption>& cashiers)
{
    ReprintSource source;
    const QHash<QString, QString> settings = SettingsRepository::getAll(c);
    if (const auto name = settings.constFind(u"store_name"_s); name != settings.constEnd()) {
        source.storeName = *name;
    }
    source.storeAddress = trimmedSetting(settings, u"store_address"_s);
    source.storePhone = trimmedSetting(settings, u"store_phone"_s);

    const auto known = std::find_if(cashiers.cbegin(), cashiers.cend(),
        [&userId](const CashierOption& option) { return option.userId == userId; });
    if (known != cashiers.cend()) {
        source.cashierName = known->fullName;
    } else if (const auto user = UserRepository::findById(c, userId)) {
        source.cashierName = user->fullName;
    } else {
        source.cashierName = userId;
    }
    if (customerId) {
        if (const auto customer = CustomerRepository::getById(c, *customerId)) {
            source.customerName = customer->name;
        }
    }
    return source;
}

Receipt commonReceipt(const ReprintSource& source)
{
    Receipt receipt;
    receipt.storeName = source.storeName.value_or(u"POS"_s);
    receipt.storeAddress = source.storeAddress;
    receipt.storePhone = source.storePhone;
    receipt.cashierName = source.cashierName;
    receipt.customerName = source.customerName;
    return receipt;
}

ReceiptLine receiptLine(const QString& name, double qty, qint64 unitPrice, qint64 total,
    const std::optional<QString>& variantName, const QList<LineAddon>& addons)
{
    return ReceiptLine{.name = name,
        .qty = qty,
        .unitPrice = unitPrice,
        .total = total,
        .variantName = variantName,
        .addons = addons};
}

} // namespace

QList<ReceiptLine> receiptLinesOf(const QList<SaleItem>& items)
{
    QList<ReceiptLine> lines;
    for (const SaleItem& item : items) {
        lines.append(receiptLine(item.productName, item.qty, item.unitPrice,
            item.lineTotal + item.discountAmount, item.variantName, item.addons));
    }
    return lines;
}

ReceiptPayments receiptPaymentsOf(
    const QList<SalePayment>& payments, const std::function<QString(const QString&)>& labelOf)
{
    ReceiptPayments rows;
    for (const SalePayment& payment : payments) {
        const QString label = labelOf(payment.method);
        const auto row = std::find_if(
            rows.begin(), rows.end(), [&label](const auto& entry) { return entry.first == label; });
        if (row == rows.end()) {
            rows.append({label, payment.amount});
        } else {
            row->second += payment.amount;
        }
    }
    return rows;
}

SalesReprints::SalesReprints(DatabaseService& db)
    : m_db(db)
{
}

ReprintSource SalesReprints::readSale(Connection& c, const Sale& sale, const std::optional<ShownSale>& shown,
    const QList<CashierOption>& cashiers)
{
    ReprintSource source = readCommon(c, sale.userId, sale.customerId, cashiers);
    if (shown && shown->saleId == sale.id) {
        source.saleItems = shown->items;
        source.payments = shown->payments;
    } else {
        source.saleItems = SaleRepository::itemsOfSale(c, sale.id);
        source.payments = SaleRepository::paymentsOfSale(c, sale.id);
    }
    return source;
}

ReprintSource SalesReprints::readReturn(
    Connection& c, const SaleReturn& ret, const QList<CashierOption>& cashiers)
{
    ReprintSource source = readCommon(c, ret.userId, ret.customerId, cashiers);
    if (const auto sale = SaleRepository::getById(c, ret.saleId)) {
        source.originalInvoiceNo = sale->invoiceNo;
    }
    source.returnItems = ReturnRepository::itemsOfReturn(c, ret.id);
    source.saleItems = SaleRepository::itemsOfSale(c, ret.saleId);
    return source;
}

Receipt SalesReprints::saleReceipt(const Sale& sale, const ReprintSource& source)
{
    Receipt receipt = commonReceipt(source);
    receipt.number = sale.invoiceNo;
    receipt.date = sale.createdAt;
    receipt.lines = receiptLinesOf(source.saleItems);
    receipt.payments = receiptPaymentsOf(source.payments, &salesHistoryMethodLabel);
    receipt.subtotal = sale.subtotal + sale.taxAmount;
    receipt.discount = sale.discountAmount;
    receipt.total = sale.total;
    receipt.change = sale.changeAmount;
    receipt.barcodeText = sale.invoiceNo;
    return receipt;
}

Receipt SalesReprints::returnReceipt(const SaleReturn& ret, const ReprintSource& source)
{
    Receipt receipt = commonReceipt(source);
    receipt.number = ret.returnNo;
    receipt.date = ret.createdAt;
    QHash<QString, const SaleItem*> saleLines;
    for (const SaleItem& item : source.saleItems) {
        saleLines.insert(item.id, &item);
    }
    for (const SaleReturnItem& item : source.returnItems) {
        if (const SaleItem* line = saleLines.value(item.saleItemId)) {
            receipt.lines.append(receiptLine(line->productName, item.qty, item.unitPrice, item.lineTotal,
                line->variantName, line->addons));
        } else {
            receipt.lines.append(receiptLine(trKey(u"salesHistory.receiptItemFallback"_s), item.qty,
                item.unitPrice, item.lineTotal, std::nullopt, {}));
        }
    }
    receipt.subtotal = ret.subtotal + ret.taxAmount;
    receipt.discount = 0;
    receipt.total = ret.total;
    receipt.payments = {{salesHistoryMethodLabel(ret.refundMethod), ret.total}};
    receipt.change = 0;
    if (source.originalInvoiceNo) {
        receipt.footer
            = trKey(u"salesHistory.receiptOriginalInvoice"_s, {{u"invoice"_s, *source.originalInvoiceNo}});
    }
    receipt.barcodeText = ret.returnNo;
    receipt.isReturn = true;
    return receipt;
}

namespace {

QCoro::Task<> printOnReceiptPrinter(Receipt receipt)
{
    PrinterService* printer = findPrinterService();
    if (printer == nullptr) {
        throw AppException(u"Printer service is not available"_s);
    }
    co_await printer->printReceipt(std::move(receipt));
}

} // namespace

QCoro::Task<bool> SalesReprints::reprintSale(
    Sale sale, std::optional<ShownSale> shown, QList<CashierOption> cashiers) const
{
    DatabaseService& db = m_db;
    auto print = [&db, sale, shown = std::move(shown), cashiers = std::move(cashiers)]() -> QCoro::Task<> {
        const ReprintSource source = co_await db.run(
            [sale, shown, cashiers](Connection& c) { return readSale(c, sale, shown, cashiers); });
        co_await printOnReceiptPrinter(saleReceipt(sale, source));
    };
    co_return co_await guard(
        u"SalesReprints"_s, std::move(print), trKey(u"salesHistory.errReprintReceipt"_s));
}

QCoro::Task<bool> SalesReprints::reprintReturn(SaleReturn ret, QList<CashierOption> cashiers) const
{
    DatabaseService& db = m_db;
    auto print = [&db, ret, cashiers = std::move(cashiers)]() -> QCoro::Task<> {
        const ReprintSource source
            = co_await db.run([ret, cashiers](Connection& c) { return readReturn(c, ret, cashiers); });
        co_await printOnReceiptPrinter(returnReceipt(ret, source));
    };
    co_return co_await guard(
        u"SalesReprints"_s, std::move(print), trKey(u"salesHistory.errReprintReturnReceipt"_s));
}

} // namespace zavod
