#pragma once

#include "data/base_repository.h"
#include "products/product_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zavod {

// Setting an item to a counted quantity.
struct CountAdjustment {
    QString productId;
    std::optional<QString> variantId;
    double counted = 0;
    // The stock the item was shown with: used only when its row has gone from the stock items.
    double shownStock = 0;
    std::optional<QString> reason; // trimmed; none for blank
};

// Goods moved between two named places of one item; the item's stock ends where it began.
struct StockTransfer {
    QString productId;
    std::optional<QString> variantId;
    double qty = 0; // above 0
    QString from; // trimmed
    QString to; // trimmed
    QString notes; // trimmed; may be empty
};

// The two journal rows of one transfer, out first.
using TransferResult = std::pair<StockChangeResult, StockChangeResult>;

// The hand-made stock actions that take more than one step over `ProductRepository::changeStock`,
// each as one transaction so that nothing lands between its steps: the count adjustment (read,
// then change) and the transfer (out, then in). No state.
class StockActionRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Changes the stock by counted − the stock read now (negatives allowed), as an "adjustment".
    // None, with nothing written, when the item already holds exactly the count.
    static std::optional<StockChangeResult> adjustToCount(
        Connection& tx, const CountAdjustment& adjustment, const Actor& actor, QString now);
    // Two "transfer" rows under one new reference id: −qty with "Transfer out: A → B", then +qty
    // with "Transfer in: A → B", each followed by " — notes" when there are notes.
    static TransferResult transfer(
        Connection& tx, const StockTransfer& transfer, const Actor& actor, QString now);

    // --- each by itself: one transaction, then a "stock.adjust" audit entry and the stock and
    // products events per journal row written ---
    QCoro::Task<std::optional<StockMovement>> adjustToCount(CountAdjustment adjustment) const;
    QCoro::Task<std::pair<StockMovement, StockMovement>> transfer(StockTransfer transfer) const;
};

} // namespace zavod
