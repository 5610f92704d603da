/*
 * Builds returns against stored sales, sends them through the repository's async call and waits
 * for the result, and condenses what the database holds into one comparable value. A test takes
 * lines from linesOf, turns them into return items with returnOf and passes them to returnGoods,
 * which adds the header through returnFor. Comparing returnState before and after an operation
 * shows whether it changed anything that the state covers.
 */
#include "returns_fixture.h"

#include "core/clock.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

std::ostream& operator<<(std::ostream& out, const ReturnState& s)
{
    return out << "{" << s.written << ", returns " << s.returns << ", return items " << s.returnItems
               << ", returned " << s.returnedQty << ", statuses " << s.statuses.toStdString() << ", notes "
               << s.notes.toStdString() << ", audit " << s.audit << '}';
}

SaleReturnItem ReturnsTest::returnOf(const SaleItem& line, double qty, qint64 refund, bool restock)
{
    SaleReturnItem item;
    item.id = newId();
    item.saleItemId = line.id;
    item.productId = line.productId;
    item.qty = qty;
    item.unitPrice = line.unitPrice;
    // The refund is taken as given, not computed from qty and unitPrice, so a test can ask for an
    // amount that does not fit the quantity.
    item.lineTotal = refund;
    item.restock = restock;
    item.variantId = line.variantId;
    return item;
}

SaleReturn ReturnsTest::returnFor(
    const Sale& sale, const QList<SaleReturnItem>& items, const QString& refundMethod) const
{
    SaleReturn ret;
    ret.id = newId();
    ret.saleId = sale.id;
    ret.customerId = sale.customerId;
    ret.userId = cashierId;
    ret.refundMethod = refundMethod;
    for (const SaleReturnItem& item : items) {
        ret.total += item.lineTotal;
    }
    ret.subtotal = ret.total;
    ret.createdAt = Clock::current().now().toUTC();
    return ret;
}

SaleReturn ReturnsTest::returnGoods(
    const Sale& sale, const QList<SaleReturnItem>& items, const QString& refundMethod)
{
    return await(returnRepo.createReturn(items, returnFor(sale, items, refundMethod)));
}

QList<SaleItem> ReturnsTest::linesOf(const Sale& sale)
{
    return await(repo.itemsOfSale(sale.id));
}

ReturnState ReturnsTest::returnState()
{
    ReturnState state;
    state.written = writtenState();
    // The sorted subselects keep the joined texts in the same order between two snapshots. A null
    // note becomes '-', so a first sale without a note and a second one noted "x" give "-,x". The
    // outer COALESCE turns the null that group_concat yields for no sales into an empty text.
    const ValueRow row = rows(u"SELECT (SELECT COUNT(*) FROM returns) AS returns,"
                              " (SELECT COUNT(*) FROM return_items) AS items,"
                              " (SELECT COALESCE(SUM(returned_qty), 0) FROM sale_items) AS returned,"
                              " (SELECT COALESCE(group_concat(status, ','), '') FROM"
                              "   (SELECT status FROM sales ORDER BY rowid)) AS statuses,"
                              " (SELECT COALESCE(group_concat(COALESCE(notes, '-'), ','), '') FROM"
                              "   (SELECT notes FROM sales ORDER BY rowid)) AS notes"_s)
                             .first();
    state.returns = row.value(u"returns"_s).toInt();
    state.returnItems = row.value(u"items"_s).toInt();
    state.returnedQty = row.value(u"returned"_s).toDouble();
    state.statuses = row.value(u"statuses"_s).toString();
    state.notes = row.value(u"notes"_s).toString();
    state.audit = auditCount();
    return state;
}

} // namespace zavod::test
