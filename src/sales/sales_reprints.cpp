/*
 * Rebuilds the receipt of a stored sale or return and prints it. Each reprint first reads a
 * ReprintSource, then a static builder turns it and the stored record into a Receipt, which goes
 * to the printer service. Both kinds share the header fields. The read and the print run inside
 * one guard, so a failure in either is reported the same way.
 */
#include "sales/sales_reprints.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "printing/printer_service.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

Receipt commonReceipt(const ReprintSource& source)
{
    Receipt receipt;
    // "POS" stands in only when no name is present; a name that is present but empty is printed as
    // it is.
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
        // The discount is added back to the line: a line total of 900 after a discount of 100
        // prints as 1000. saleReceipt shows the sale's discount in a row of its own.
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
        // Rows are matched by label, not by method, so methods that share a label share a row.
        // Cash 500, card 200 and cash 300 give cash 800, then card 200. The plain search keeps the
        // order of first appearance.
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
    : m_sources(db)
{
}

Receipt SalesReprints::saleReceipt(const Sale& sale, const ReprintSource& source)
{
    Receipt receipt = commonReceipt(source);
    receipt.number = sale.invoiceNo;
    receipt.date = sale.createdAt;
    receipt.lines = receiptLinesOf(source.saleItems);
    receipt.payments = receiptPaymentsOf(source.payments, &salesHistoryMethodLabel);
    // Tax has no row of its own here and goes into the subtotal: 1000 with 120 tax prints 1120.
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
    // Points into source.saleItems instead of copying the lines; this holds because source
    // outlives the map and is not changed here.
    QHash<QString, const SaleItem*> saleLines;
    for (const SaleItem& item : source.saleItems) {
        saleLines.insert(item.id, &item);
    }
    for (const SaleReturnItem& item : source.returnItems) {
        // An id that is not in the map gives a null pointer. Name, variant and add-ons come from
        // the sale line, but quantity and amounts from the returned one: 1 taken back out of 3
        // sold prints as 1 with its own refund.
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
    // A return has a single payment row, the whole refund under its method, so the row equals the
    // total.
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

// Takes the receipt by value because the coroutine still needs it after the caller's expression
// has suspended. Without a printer service it throws, so the guard around a reprint reports that
// like a failed print.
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
    // This lambda is itself a coroutine and reads its captures after waiting, so they are copies
    // and the closure has to live until the print ends. It is moved into guard, which is awaited
    // below.
    auto print = [sources = m_sources, sale, shown = std::move(shown),
                     cashiers = std::move(cashiers)]() -> QCoro::Task<> {
        const ReprintSource source = co_await sources.readSale(sale, shown, cashiers);
        co_await printOnReceiptPrinter(saleReceipt(sale, source));
    };
    co_return co_await guard(
        u"SalesReprints"_s, std::move(print), trKey(u"salesHistory.errReprintReceipt"_s));
}

QCoro::Task<bool> SalesReprints::reprintReturn(SaleReturn ret, QList<CashierOption> cashiers) const
{
    auto print = [sources = m_sources, ret, cashiers = std::move(cashiers)]() -> QCoro::Task<> {
        const ReprintSource source = co_await sources.readReturn(ret, cashiers);
        co_await printOnReceiptPrinter(returnReceipt(ret, source));
    };
    co_return co_await guard(
        u"SalesReprints"_s, std::move(print), trKey(u"salesHistory.errReprintReturnReceipt"_s));
}

} // namespace zavod
