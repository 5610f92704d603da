#pragma once

#include "data/base_repository.h"
#include "purchases/purchase.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What recording a purchase wrote.
struct CreatedPurchase {
    Purchase purchase; // as read back from its row
    int lineCount = 0;
    bool supplierCredited = false; // its unpaid part was booked on the supplier's account
};

// A purchase after a payment or a cancellation, and whether the supplier's account changed.
struct ChangedPurchase {
    Purchase purchase; // as stored afterwards
    bool supplierChanged = false;
};

// Numbers, records, pays, cancels and lists purchases. Recording one raises the stock of every
// line, sets the bought product's or variant's cost price to the price paid and books the unpaid
// part on the supplier's account; cancelling takes the stock out again (negatives allowed) and the
// unpaid part off the account without taking it below 0. Stock goes only through
// `ProductRepository::changeStock`, supplier entries only through
// `SupplierRepository::addTransaction`. Cores run on the database thread (a write inside the
// caller's transaction: rows only); the async forms run one transaction, then the audit entry,
// then the events. No state; every owner makes its own.
class PurchaseRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // "PUR-<yyyyMMdd>-<n>": the local date of `now` (UTC ISO text) and the count of that day's
    // purchase numbers plus one, at least four digits. Inside the transaction that inserts it.
    static QString nextPurchaseNo(Connection& tx, const QString& now);
    // The checks of a new purchase that need no database, in order; the first failure throws
    // ValidationException. Returns the purchase as it will be stored: any tax leaves the total.
    static Purchase checkedPurchase(const QList<PurchaseItem>& lines, const Purchase& purchase);

    // --- write cores: inside the caller's transaction; rows only ---
    // Checks, then writes the purchase with its number and times `now`, its lines (each under the
    // purchase's id with a "purchase" stock movement and the cost price it sets) and the
    // "purchase_credit" entry of its unpaid part when it has a supplier. Ids left empty get new
    // ones. ValidationException "Purchase qty must be positive" for a line whose quantity is not
    // a finite number above 0; the stock and ledger operations' errors.
    static CreatedPurchase create(Connection& tx, const QList<PurchaseItem>& lines, const Purchase& purchase,
        const Actor& actor, QString now);
    // Raises paid_amount by `amount` (payment method unchanged) and books a "payment" entry when
    // there is a supplier. ValidationException for an amount below 1 or above what is unpaid;
    // NotFoundException "Purchase <id> not found"; ConflictException for a cancelled purchase;
    // the ledger's refusal when the supplier's balance is below the amount.
    static ChangedPurchase recordPayment(
        Connection& tx, const QString& purchaseId, qint64 amount, const Actor& actor, QString now);
    // Takes every line's quantity out of stock ("out", negatives allowed), books the unpaid part
    // as an "adjustment" clamped to the supplier's balance, and marks the purchase "cancelled"
    // with a line added to its notes. paid_amount and cost prices stay. NotFoundException as
    // `recordPayment`; ConflictException "Purchase is already cancelled".
    static ChangedPurchase cancel(Connection& tx, const QString& purchaseId, const Actor& actor, QString now);

    // --- reads: database thread, any connection ---
    // Conditions in this order: supplier, status, created_at from, created_at to (UTC, both
    // included); newest first, purchases of one instant in the reverse of their writing order.
    static PagedResult<Purchase> listPurchases(Connection& c, int page, int pageSize,
        const std::optional<QString>& supplierId, const std::optional<QString>& status = std::nullopt,
        const std::optional<QDateTime>& from = std::nullopt,
        const std::optional<QDateTime>& to = std::nullopt);
    static std::optional<Purchase> getById(Connection& c, const QString& id);
    // In the order they were written.
    static QList<PurchaseItem> listItems(Connection& c, const QString& purchaseId);

    QCoro::Task<PagedResult<Purchase>> listPurchases(int page, int pageSize,
        std::optional<QString> supplierId, std::optional<QString> status = std::nullopt,
        std::optional<QDateTime> from = std::nullopt, std::optional<QDateTime> to = std::nullopt) const;
    QCoro::Task<std::optional<Purchase>> getById(QString id) const;
    QCoro::Task<QList<PurchaseItem>> listItems(QString purchaseId) const;

    // --- writes, each by itself: the checks before anything is queued, one transaction, then
    // the audit entry, then the events ---
    // "purchase.create"; purchases, stock, products, and suppliers when the supplier was credited.
    QCoro::Task<Purchase> create(QList<PurchaseItem> lines, Purchase purchase) const;
    // "purchase.payment"; purchases, and suppliers when there is a supplier.
    QCoro::Task<> recordPayment(QString purchaseId, qint64 amount) const;
    // "purchase.cancel"; purchases, stock, and suppliers when its account changed.
    QCoro::Task<> cancel(QString purchaseId) const;

    // What each committed write announces, for a caller that runs the core in its own transaction.
    static WriteNotice createdNotice(const CreatedPurchase& done);
    static WriteNotice paymentNotice(const ChangedPurchase& done, qint64 amount);
    static WriteNotice cancelledNotice(const ChangedPurchase& done);
};

} // namespace zavod
