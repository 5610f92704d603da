/*
 * Fills in what a receipt leaves blank and supplies its fixed texts. The barcode falls back to the
 * receipt number, and header and footer fall back to the printer's settings in a changed copy, so
 * the receipt itself stays as it was. The label sets are built by position, which ties both of
 * them to the field order of `ReceiptLabels`.
 */
#include "printing/receipt.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/translations.h"
#include "printing/printer_config.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Text made only of spaces counts as missing, just like no text.
bool isPresent(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

// The result is empty when both the barcode text and the number are blank.
QString Receipt::barcodeValue() const
{
    const QString own = barcodeText.value_or(QString()).trimmed();
    return own.isEmpty() ? number.trimmed() : own;
}

// Header and footer are decided separately, so a receipt can keep its own header and take the
// printer's footer. When the printer has no text either, the field stays as it is.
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

// The values follow the declaration order of the fields. All are strings, so the compiler would
// not notice a swap: the eighth, "Total", is the column heading `lineTotal`, and the eleventh,
// "TOTAL", is the sum.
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

// Must list its keys in the same field order as `english`. The result holds plain strings, so a
// set already built does not follow a later language change.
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

// With the English labels, "dine_in" at table "5" gives "DINE-IN · 5". A type that is neither
// dine-in nor delivery, even an empty one, is shown as takeaway.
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
