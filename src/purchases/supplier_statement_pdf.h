#pragma once

#include "purchases/supplier.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace zavod {

// The store a statement is headed with, from the settings.
struct StatementStoreInfo {
    QString name; // "POS" when "store_name" is absent or empty
    QString address;
    QString phone;

    bool operator==(const StatementStoreInfo&) const = default;
};

// What a statement adds up: charges are the entries of 0 or more, payments the entries below 0 as
// a positive sum; the closing balance is the balance after the newest entry (the first), or
// `supplierBalance` without entries. There is no opening balance.
struct SupplierStatementTotals {
    qint64 charges = 0;
    qint64 payments = 0;
    qint64 closing = 0;

    bool operator==(const SupplierStatementTotals&) const = default;
};
SupplierStatementTotals supplierStatementTotals(
    const QList<SupplierTransaction>& entries, qint64 supplierBalance);

// The supplier's statement for the period from `from` to `to` as A4 pages: the store and the
// title with the period and the moment it was made (the clock's now), the supplier box, the
// entries newest first (one "suppliers.pdfNoTransactions" row without any), and the totals at the
// end side. Texts are in the interface language, Arabic script in the font of `loadPdfFont`; the
// page runs right to left, mirrored, when the translated title holds Arabic script. No title,
// author, header, footer or page numbers. UI thread (fonts).
QByteArray buildSupplierStatementPdf(const QDateTime& from, const QList<SupplierTransaction>& entries,
    const StatementStoreInfo& store, const Supplier& supplier, const QDateTime& to);

} // namespace zavod
