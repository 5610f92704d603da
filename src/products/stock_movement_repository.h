#pragma once

#include "data/base_repository.h"
#include "products/stock_movement.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The filters of the stock journal list; each is left out when not given.
struct MovementFilter {
    std::optional<QString> productId;
    std::optional<QString> variantId;
    std::optional<QString> type;
    std::optional<QDateTime> from; // inclusive
    std::optional<QDateTime> to; // inclusive
};

// The two statements of one journal page: the rows (LIMIT and OFFSET bound last) and their total.
struct MovementListSql {
    QString select;
    SqlArgs selectArgs;
    QString count;
    SqlArgs countArgs;
};

// A page of the journal with the names of the products its rows belong to, read in one job so that
// the names always go with the rows they come with.
struct MovementsPage {
    PagedResult<StockMovement> page;
    QHash<QString, QString> productNames; // product id -> name
};

// The stock journal stock_movements. Rows are only ever written by the stock change of
// `ProductRepository`; this reads them back page by page, newest first. No state.
class StockMovementRepository : public BaseRepository {
public:
    static constexpr int kPageSize = 50;

    using BaseRepository::BaseRepository;

    // Database thread, inside the caller's transaction. `now` is not used for the row, which
    // carries its own time; it keeps the write-core shape.
    static void insertMovement(Connection& tx, const StockMovement& movement, const QString& now);
    // One page of 50, newest first, each movement of a variant with the variant's name (none when
    // the variant row is gone).
    static PagedResult<StockMovement> listMovements(Connection& c, int page, const MovementFilter& filter);
    // The statements behind `listMovements`, each served by one journal index: a variant filter
    // by the variant index, a product filter by the product index, a type filter by the type
    // index, and no filter by one arm of the type index per movement type, merged on
    // (created_at, rowid). Nothing sorts more than an index range gives.
    static MovementListSql listMovementsSql(int page, const MovementFilter& filter);

    // `listMovements` with `ProductRepository::productNamesById` of its rows.
    static MovementsPage listMovementsWithNames(Connection& c, int page, const MovementFilter& filter);

    QCoro::Task<PagedResult<StockMovement>> listMovements(int page, MovementFilter filter = {}) const;
    QCoro::Task<MovementsPage> listMovementsWithNames(int page, MovementFilter filter = {}) const;
};

} // namespace zavod
