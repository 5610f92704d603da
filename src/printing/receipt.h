#pragma once

#include "printing/line_addon.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zavod {

struct PrinterConfig;

// One row of a receipt's item table. Amounts are minor units.
struct ReceiptLine {
    QString name;
    double qty = 0.0;
    qint64 unitPrice = 0; // the add-on prices included
    qint64 total = 0; // quantity × unit price, rounded, before any discount
    std::optional<QString> variantName;
    QList<LineAddon> addons;

    bool operator==(const ReceiptLine&) const = default;
};

// The café order block of a receipt.
struct ReceiptOrderInfo {
    QString orderType; // "dine_in", "takeaway" or "delivery"
    QString orderLabel; // the short order number
    std::optional<QString> tableName;
    std::optional<QString> waiterName;
    int guests = 0;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> notes;

    bool operator==(const ReceiptOrderInfo&) const = default;
};

// Label texts and amounts of one payment row, in the order they print.
using ReceiptPayments = QList<std::pair<QString, qint64>>;

// A document the printer service prints as a receipt: a sale, a return, a reprint or a café bill.
// A value: a changed receipt is a changed copy.
struct Receipt {
    QString storeName;
    std::optional<QString> storeAddress;
    std::optional<QString> storePhone;
    QString number; // invoice, return or order number
    QDateTime date;
    QString cashierName;
    std::optional<QString> customerName;
    QList<ReceiptLine> lines;
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;
    ReceiptPayments payments; // empty for bills
    qint64 change = 0;
    std::optional<QString> header; // blank: the printer's header
    std::optional<QString> footer; // blank: the printer's footer
    std::optional<QString> barcodeText; // blank: the number
    bool isReturn = false;
    std::optional<ReceiptOrderInfo> orderInfo; // café orders only
    bool isBill = false;

    bool operator==(const Receipt&) const = default;

    // The barcode text trimmed, or the number trimmed when that is empty.
    QString barcodeValue() const;
    // The printer's header and footer where the receipt's own are blank.
    Receipt withPrinterDefaults(const PrinterConfig& config) const;
};

// The fixed texts of a receipt layout: English for the printer's own fonts, translated for the
// picture layout.
struct ReceiptLabels {
    QString invoice;
    QString date;
    QString cashier;
    QString customer;
    QString item;
    QString qty;
    QString price;
    QString lineTotal;
    QString subtotal;
    QString discount;
    QString total;
    QString refund;
    QString change;
    QString tel;
    QString returnReceipt;
    QString dineIn;
    QString takeaway;
    QString delivery;
    QString order;
    QString waiter;
    QString guests;
    QString phone;
    QString address;
    QString notes;
    QString billTitle;

    bool operator==(const ReceiptLabels&) const = default;

    static ReceiptLabels english();
    // In the current interface language.
    static ReceiptLabels translated();

    // Dine-in (with " · " and the table when it has one), delivery, else takeaway.
    QString orderTypeTitle(const ReceiptOrderInfo& info) const;
};

} // namespace zavod
