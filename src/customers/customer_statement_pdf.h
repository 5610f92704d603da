#pragma once

#include "customer_accounts/customer.h"
#include "customer_accounts/customer_transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// Everything one statement shows; amounts in minor units.
struct CustomerStatementInput {
    Customer customer;
    QDateTime from; // the period as chosen; its days are shown
    QDateTime to;
    QList<CustomerTransaction> entries; // the period's entries, oldest first
    qint64 opening = 0;
    qint64 closing = 0;
    QString storeName;
    std::optional<QString> storeAddress;
    std::optional<QString> storePhone;
    QString userName; // who made it
    QDateTime madeAt;
    // Right to left lays the page out mirrored: blocks, columns and alignments.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The statement as an A4 PDF: the store, the customer, the entries table between the opening and
// the closing balance, and a summary box, flowing over as many pages as the entries need, with
// the title repeated from page 2 and "page X of Y" on every page. Texts are in the interface
// language and drawn in the fonts of `loadPdfFonts`, embedded. UI thread (fonts).
QByteArray buildCustomerStatementPdf(const CustomerStatementInput& input);

} // namespace zavod
