#pragma once

#include "data/base_repository.h"
#include "sales/sale_return.h"
#include "sales/sale_return_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What a return's transaction wrote besides its rows.
struct CreatedReturn {
    SaleReturn ret; // as read back from its row
    QList<SaleReturnItem> items; // as inserted
    bool restocked = false; // at least one line went back into stock
    std::optional<QString> creditedCustomerId; // the account the refund was booked on
};

// The returns and return_items tables: the one writer of returns and the queries over them.
// Cores run on the database thread; the async forms run one job, and a write then its audit
// entry and its events. No state; every owner makes its own.
class ReturnRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // "RET-<yyyyMMdd>-<n>": the local date of `now` (UTC ISO text) and that day's count of return
    // numbers plus one, at least four digits. Inside the transaction that inserts it.
    static QString nextReturnNo(Connection& tx, const QString& now);

    // Inside the caller's transaction: rows only. Checks the sale and then every item in order
    // (quantity left on the line, refund left on the line), writes the return with its number and
    // time `now`, its items, the lines' returned quantities, a "return" stock movement for each
    // restocked item, the sale's new status and, for a credit refund, the "return_credit" entry.
    // Refunds are stored as given as long as no line is refunded more than it was charged.
    // ValidationException, NotFoundException or ConflictException for a refused return; the stock
    // and customer operations' errors.
    static CreatedReturn createReturn(
        Connection& tx, QList<SaleReturnItem> items, SaleReturn ret, const Actor& actor, QString now);

    // --- reads: database thread, any connection ---
    // "sale_id = ?" when given, then the created_at range (both bounds included); newest first.
    static PagedResult<SaleReturn> listReturns(Connection& c, int pageSize, int page,
        const std::optional<QString>& saleId = std::nullopt,
        const std::optional<QDateTime>& from = std::nullopt,
        const std::optional<QDateTime>& to = std::nullopt);
    // In stored order: by created_at, ties in the order of writing.
    static QList<SaleReturnItem> itemsOfReturn(Connection& c, const QString& returnId);

    QCoro::Task<PagedResult<SaleReturn>> listReturns(int pageSize, int page,
        std::optional<QString> saleId = std::nullopt, std::optional<QDateTime> from = std::nullopt,
        std::optional<QDateTime> to = std::nullopt) const;
    QCoro::Task<QList<SaleReturnItem>> itemsOfReturn(QString returnId) const;

    // By itself: one transaction, then the audit entry "sale.return", then the events "returns",
    // "sales", "stock" when a line was restocked and "customers" when the refund went on the
    // account. Returns the stored return.
    QCoro::Task<SaleReturn> createReturn(QList<SaleReturnItem> items, SaleReturn ret) const;
};

} // namespace zavod
