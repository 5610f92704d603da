#pragma once

#include "core/errors.h"
#include "data/base_repository.h"
#include "purchases/supplier.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A refusal of the supplier account whose text is shown translated: `key()` is the translation
// key, `message()` the English text a screen falls back to. Raised by cores that read no
// translation table.
class SupplierLedgerRefusal : public ValidationException {
public:
    SupplierLedgerRefusal(QString key, QString englishText);
    const QString& key() const noexcept { return m_key; }

    // "Payment exceeds the outstanding balance owed"
    static SupplierLedgerRefusal amountExceeds();
    // "Payment amount must be greater than zero"
    static SupplierLedgerRefusal amountPositive();

private:
    QString m_key;
};

// One entry a caller books on a supplier's account. amount is signed minor units: above 0 the
// shop owes more. type is "purchase_credit", "payment" or "adjustment"; the table refuses any
// other.
struct SupplierEntryDraft {
    QString supplierId;
    QString type;
    qint64 amount = 0;
    std::optional<QString> notes{};
    std::optional<QString> referenceType{}; // "purchase" for an entry of a purchase
    std::optional<QString> referenceId{};
    // A negative amount that would take the balance below 0 is cut to the balance instead of
    // refused.
    bool clampToZero = false;
};

// One purchase that a supplier payment paid, in the order they were paid.
struct SupplierPaymentPart {
    QString purchaseId;
    QString purchaseNo;
    qint64 applied = 0;
};

// The suppliers table and each supplier's account (supplier_transactions). balance changes only
// through `addTransaction`, which writes one entry with the balance after it and never takes a
// balance below 0. Suppliers are never deleted. Cores run on the database thread (a write inside
// the caller's transaction: rows only); the async forms run one job, and a write then its audit
// entry and its events. No state; every owner makes its own.
class SupplierRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- reads: database thread, any connection or the caller's transaction ---
    // NotFoundException "Supplier <id> not found" when there is no row.
    static qint64 balanceOf(Connection& c, const QString& supplierId);
    // Active suppliers by name whose name (ASCII letters in any case) or phone begins with the
    // trimmed `search` (none or blank: every one); `owedOnly` keeps those with a balance above 0.
    static PagedResult<Supplier> listSuppliers(
        Connection& c, int page, int pageSize, bool owedOnly, const std::optional<QString>& search);
    // Newest first; entries written at the same time in the reverse of their writing order.
    static PagedResult<SupplierTransaction> listTransactions(
        Connection& c, const QString& supplierId, int page, int pageSize);
    static std::optional<Supplier> getById(Connection& c, const QString& id);

    // --- write cores: inside the caller's transaction; rows only ---
    // Books the entry and returns the amount applied: 0 (nothing written, the supplier row
    // untouched) for an amount of 0 or a clamped entry on a balance of 0 or less. A negative
    // amount beyond the balance throws `SupplierLedgerRefusal::amountExceeds` unless clamped.
    // NotFoundException "Supplier <id> not found". The entry is the actor's when that is a till
    // user. Never opens a transaction, audits or announces: its callers do.
    static qint64 addTransaction(
        Connection& tx, const SupplierEntryDraft& draft, const Actor& actor, QString now);
    // Stores the supplier under its id (a new one when empty) with the name trimmed, blank texts
    // as none, balance 0, active, both times `now`. Returns the stored record.
    static Supplier createSupplier(Connection& tx, const Supplier& supplier, const Actor& actor, QString now);
    // Writes name, phone, email, address and notes as given, and updated_at; nothing else.
    // NotFoundException "Record <id> not found in suppliers".
    static void updateSupplier(Connection& tx, const Supplier& supplier, const Actor& actor, QString now);
    // is_active = 0; balance and entries stay. NotFoundException as `updateSupplier`.
    static void deactivateSupplier(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Spreads `amount` over the supplier's open received purchases, the earliest received first
    // (then by creation, then by writing order), one "payment" entry per purchase paid with the
    // note, " · " and its number (the number alone without a note), and books what is left as one
    // entry without reference. `SupplierLedgerRefusal::amountPositive` for an amount below 1
    // before anything is read; `SupplierLedgerRefusal::amountExceeds` for an amount above the
    // balance, with nothing written.
    static QList<SupplierPaymentPart> applyPayment(Connection& tx, const QString& supplierId, qint64 amount,
        const QString& notes, const Actor& actor, QString now);

    // --- reads as jobs ---
    QCoro::Task<qint64> balanceOf(QString supplierId) const;
    QCoro::Task<PagedResult<Supplier>> listSuppliers(
        int page, int pageSize, bool owedOnly = false, std::optional<QString> search = std::nullopt) const;
    QCoro::Task<PagedResult<SupplierTransaction>> listTransactions(
        QString supplierId, int page, int pageSize) const;
    QCoro::Task<std::optional<Supplier>> getById(QString id) const;

    // --- writes, each by itself: one transaction, then the audit entry, then the events ---
    // "supplier.create" and "suppliers".
    QCoro::Task<Supplier> createSupplier(Supplier supplier) const;
    // "supplier.update" and "suppliers".
    QCoro::Task<> updateSupplier(Supplier supplier) const;
    // "supplier.deactivate" and "suppliers".
    QCoro::Task<> deactivateSupplier(QString id) const;
    // "supplier.payment", then "suppliers", and "purchases" when a purchase was paid.
    QCoro::Task<QList<SupplierPaymentPart>> applyPayment(
        QString supplierId, qint64 amount, QString notes) const;
};

} // namespace zavod
