#pragma once

#include "data/base_repository.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// Work a caller adds to the transaction of a new sale, run last with the saved sale (the café
// checkout closes its order there). Database thread; a throw rolls the whole sale back.
using SaleTransactionHook = std::function<void(Connection& tx, const Sale& sale)>;

// A sale and its lines with tax removed.
struct TaxFreeSale {
    Sale sale;
    QList<SaleItem> items;
};

// What a sale's transaction wrote.
struct CreatedSale {
    Sale sale; // as stored in its row
    QList<SaleItem> items; // as inserted
    QList<SalePayment> payments; // as inserted
    qint64 creditAmount = 0; // booked on the customer's account
    qint64 loyaltyPoints = 0; // added to the customer
};

// A committed sale whose audit entry and events are still to come (`announceStoredSale`).
struct StoredSale {
    CreatedSale created;
    std::optional<QString> auditUsername; // the writing actor's, for the entry
};

// What a void changed besides the sale: the customer whose account or points it touched.
struct VoidedSale {
    Sale sale; // as stored after the void
    std::optional<QString> changedCustomerId;
};

// The filters of the sales list; each one only when given. Times are instants, compared as UTC
// text against created_at, both bounds included.
struct SaleQuery {
    std::optional<QString> customerId{};
    std::optional<QString>
        invoiceSearch{}; // trimmed; a prefix of invoice_no, ASCII case-blind; blank is none
    std::optional<QDateTime> from{};
    std::optional<QDateTime> to{};
    std::optional<QString> status{};
    std::optional<QString> userId{};
};

// The WHERE text (empty for none), its values and the ORDER BY text of one sales list query.
struct SaleQuerySql {
    QString where;
    SqlArgs args;
    QString orderBy;
};

// Tax is always 0 once stored: a sale's tax leaves its total, a line's tax its line total.
TaxFreeSale stripTax(const Sale& sale, const QList<SaleItem>& items);

// The only writer of new sales: the sale, its lines and payments, the stock of every line, the
// customer's credit entry and loyalty points, all in one transaction; also the void of a sale and
// the read side of stored sales. Cores run on the database
// thread; the async form runs one transaction, then the audit entry, then the events. No state;
// every owner makes its own.
class SaleRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The checks of a new sale in order; the first failure throws ValidationException. Returns the
    // sale and lines with tax removed, as they will be stored.
    static TaxFreeSale validateSale(
        const QList<SaleItem>& items, const QList<SalePayment>& payments, const Sale& sale);

    // "<prefix>-<yyyyMMdd>-<n>": the "invoice_prefix" setting as stored ("INV" without one), the
    // local date of `now` (UTC ISO text) and the count of that day's invoice numbers plus one, at
    // least four digits. Inside the transaction that inserts it.
    static QString nextInvoiceNo(Connection& tx, const QString& now);
    // The points a sale total earns under the current settings; see `loyaltyPointsFor`.
    static qint64 loyaltyPointsFor(Connection& c, qint64 total);

    // Inside the caller's transaction: rows only. Validates, then writes the sale with its invoice
    // number and times `now`, its lines (each with a "sale" stock movement), its payments, the
    // "credit_sale" entry of the credit part and the loyalty points, then runs `inTransaction`.
    // Ids left empty get new ones; given ones are kept. ValidationException for a refused sale, the
    // stock and customer operations' errors, or the database's own.
    static CreatedSale createSale(Connection& tx, QList<SaleItem> items, QList<SalePayment> payments,
        Sale sale, const Actor& actor, QString now, const SaleTransactionHook& inTransaction = {});

    // Inside the caller's transaction: rows only. Puts every line's quantity back into stock ("in",
    // negatives allowed), takes the credit part off the customer's account ("adjustment") and the
    // points the sale total earns at today's rate off their points (never below 0), and marks the
    // sale "cancelled" with "Voided: <reason>" added to its notes. NotFoundException for an unknown
    // sale; ConflictException for a cancelled one or one with any return.
    static VoidedSale voidSale(
        Connection& tx, const QString& saleId, const QString& reason, const Actor& actor, QString now);

    // --- reads: database thread, any connection ---
    // Conditions in this order: status (with a unary plus beside a customer, cashier or search, so
    // that their index leads), customer, cashier, invoice prefix, from, to; newest first.
    // The invoice prefix is read through idx_sales_invoice: the LIKE decides, and before it stands
    // an OR of ranges over every upper/lower-case form of the search text's leading ASCII part.
    static SaleQuerySql listSalesSql(const SaleQuery& query);
    static PagedResult<Sale> listSales(Connection& c, const SaleQuery& query, int pageSize, int page = 1);
    static std::optional<Sale> getById(Connection& c, const QString& id);
    // In stored order: by created_at, ties in the order of writing.
    static QList<SaleItem> itemsOfSale(Connection& c, const QString& saleId);
    static QList<SalePayment> paymentsOfSale(Connection& c, const QString& saleId);

    QCoro::Task<PagedResult<Sale>> listSales(SaleQuery query, int pageSize, int page = 1) const;
    QCoro::Task<std::optional<Sale>> getById(QString id) const;
    QCoro::Task<QList<SaleItem>> itemsOfSale(QString saleId) const;
    QCoro::Task<QList<SalePayment>> paymentsOfSale(QString saleId) const;

    // By itself: the checks before anything is queued, one transaction, then the audit entry
    // "sale.create" and the "sales" and "stock" events, and "customers" when credit was booked or
    // points added. Returns the stored sale.
    QCoro::Task<Sale> createSale(QList<SaleItem> items, QList<SalePayment> payments, Sale sale,
        SaleTransactionHook inTransaction = {}) const;
    // `createSale` in two steps, for a caller that acts between the commit and the announcement
    // (the till takes the next customer's lines before the audit entry is written): the
    // transaction, then `announceStoredSale`, which the caller must await in every case.
    QCoro::Task<StoredSale> storeSale(QList<SaleItem> items, QList<SalePayment> payments, Sale sale,
        SaleTransactionHook inTransaction = {}) const;
    static QCoro::Task<> announceStoredSale(StoredSale stored);
    // What a committed sale announces: the audit entry "sale.create", then "sales" and "stock",
    // and "customers" when credit was booked or points added. For a caller that writes the sale
    // inside its own transaction.
    static WriteNotice createdSaleNotice(const CreatedSale& done);
    // By itself: one transaction, then the audit entry "sale.void" and the "sales" and "stock"
    // events, and "customers" when the account or the points changed. Returns the voided sale.
    QCoro::Task<Sale> voidSale(QString saleId, QString reason) const;
};

} // namespace zavod
