#pragma once

#include "sales/return_repository.h"
#include "sales/sales_fixture.h"

#include <QList>
#include <QString>

#include <ostream>

namespace zavod::test {

// Everything a return or a void may write, summed over the whole database: a refused one must
// leave it unchanged.
struct ReturnState {
    WrittenState written;
    int returns = 0;
    int returnItems = 0;
    double returnedQty = 0.0;
    QString statuses; // every sale's status, in rowid order
    QString notes;
    int audit = 0;

    bool operator==(const ReturnState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ReturnState& state);

// A sales database with a returns repository and builders for returns as the till makes them.
class ReturnsTest : public SalesTest {
public:
    // One returned line of `line`: its product, unit price and variant, the given refund.
    static SaleReturnItem returnOf(const SaleItem& line, double qty, qint64 refund, bool restock = true);
    // A return against `sale` by the cashier, total = the sum of the items' refunds.
    SaleReturn returnFor(const Sale& sale, const QList<SaleReturnItem>& items,
        const QString& refundMethod = QStringLiteral("cash")) const;
    // By itself, through the async form.
    SaleReturn returnGoods(const Sale& sale, const QList<SaleReturnItem>& items,
        const QString& refundMethod = QStringLiteral("cash"));
    // The stored lines of a sale.
    QList<SaleItem> linesOf(const Sale& sale);

    ReturnState returnState();

    ReturnRepository returnRepo;
};

} // namespace zavod::test
