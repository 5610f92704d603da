#pragma once

#include "purchases/purchase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A name with the address and phone printed under it: the store or the supplier of a purchase.
struct PurchasePdfParty {
    QString name;
    std::optional<QString> address{};
    std::optional<QString> phone{};
};

// The purchase as an A4 PDF in the interface language: the store and the title (with a cancelled
// badge), the supplier and the purchase's data, its lines in order, the totals and the notes,
// flowing over as many pages as the lines need with "page X of Y" under each. A walk-in purchase
// (no supplier id) names "purchases.walkInCash" as its supplier, without address or phone,
// whatever `supplier` holds; so does an empty supplier name. The page runs right to left when
// the translated title holds Arabic script. `productNames` maps product ids to names
// (`purchaseLineLabel`). UI thread (fonts).
QByteArray buildPurchasePdf(const QList<PurchaseItem>& lines, const QHash<QString, QString>& productNames,
    const Purchase& purchase, const PurchasePdfParty& store, const PurchasePdfParty& supplier);

// `buildPurchasePdf` handed to the print dialog of the registered `DialogService` as the job
// "Purchase_<number>", whatever page format the dialog settles on. True when it printed, false
// when the dialog was cancelled. Errors of building or printing are passed on to the caller;
// std::logic_error without a dialog service.
QCoro::Task<bool> savePurchasePdf(QList<PurchaseItem> lines, QHash<QString, QString> productNames,
    Purchase purchase, PurchasePdfParty store, PurchasePdfParty supplier);

} // namespace zavod
