/*
 * Checks returning and voiding a sale through the controller's detail part, by calling it as the
 * dialogs would and then reading the tables with plain SQL. Most tests add a sale with lines, open
 * its detail, build return lines from the loaded detail and hand them on, so the detail has to be
 * loaded before any lines are made. Refusals are checked on both sides: the notification shown and
 * the rows left unwritten. Where a case switches to a cashier, the owner is signed in again before
 * the next case.
 */
#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "sales/return_dialog_state.h"
#include "sales_history_fixture.h"
#include "shifts/shift_repository.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

class SalesHistoryWritesTest : public SalesHistoryTest {
public:
    static ValueRows query(const QString& sql, const SqlArgs& args = {})
    {
        return await(
            DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
    }
    // The text goes into the statement as it stands, so a caller may append a condition, as in
    // "stock_movements WHERE type = 'return'". COUNT gives one row even for an empty table, so
    // first() always has one.
    static int countOf(const QString& table)
    {
        return query(u"SELECT COUNT(*) AS n FROM "_s + table).first().value(u"n"_s).toInt();
    }
    // Asks the table, because the `Sale` a test holds is a copy from before the write.
    static QString statusOf(const Sale& sale)
    {
        return query(u"SELECT status FROM sales WHERE id = ?"_s, {sale.id})
            .first()
            .value(u"status"_s)
            .toString();
    }

    // A completed sale of three units of one line for 1000 and one of another for 400.
    Sale saleOfTwoLines(std::optional<QString> customerId = std::nullopt)
    {
        // The total is the sum of the two lines, 1000 + 400. The first does not divide evenly by
        // its three units, so a return of one unit has to round.
        const Sale sale = addSale({.invoiceNo = u"INV-0001"_s, .customerId = customerId, .total = 1400});
        addSaleLine(sale, 1000, 3);
        addSaleLine(sale, 400, 1);
        return sale;
    }

    // The dialog lines as the return dialog makes them from the open detail, with `qty` of the
    // first line chosen.
    QList<ReturnLineDraft> dialogLines(const Sale& sale, double qty)
    {
        // Has to finish before the state is built, since the state takes its lines and the amounts
        // already refunded from the loaded detail.
        run(controller().detail.openSaleDetail(sale));
        ReturnDialogState state(
            sale, controller().detail.detailItems.value(), controller().detail.refundedByLine());
        state.setQty(0, qty);
        return state.lines();
    }

    // Opens the detail of the sale afresh on each call, so the lines take account of returns
    // stored earlier.
    bool processReturn(const Sale& sale, double qty, const QString& method, const QString& reason = {})
    {
        return await(controller().detail.processReturn(dialogLines(sale, qty), reason, method, sale));
    }
};

TEST_F(SalesHistoryWritesTest, ARefusedReturnIsShownAndWritesNothing)
{
    // One sale serves all the cases: a refused return leaves it unchanged. The case that voids it
    // must stay last, because it would change the outcome of any case after it.
    const Sale walkIn = saleOfTwoLines();
    const QString title = trKey(u"salesHistory.notifyReturnTitle"_s);
    const QString failed = trKey(u"salesHistory.errProcessReturn"_s);
    struct Case {
        const char* name;
        double qty;
        QString method;
        bool asCashier;
        bool voidFirst;
        QString title;
        QString message;
    };
    // A quantity of 1e-10 is above zero and still counts as no line chosen. Credit is refused here
    // because the sale has no customer to credit.
    const Case cases[] = {
        {"no line chosen", 0, u"cash"_s, false, false, title,
            trKey(u"salesHistory.notifySelectLineToReturn"_s)},
        {"only a quantity below the tolerance", 1e-10, u"cash"_s, false, false, title,
            trKey(u"salesHistory.notifySelectLineToReturn"_s)},
        {"credit for a walk-in sale", 1, u"credit"_s, false, false, title,
            trKey(u"salesHistory.notifyCreditRefundNeedsCustomer"_s)},
        {"a cashier", 1, u"cash"_s, true, false, failed,
            u"You do not have permission to perform this action (processReturn)"_s},
        {"a sale voided meanwhile", 1, u"cash"_s, false, true, failed, u"Cannot return a cancelled sale"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines are made while the sale can still be returned and the owner is signed in, as
        // in a dialog opened before the void or the change of user. The refusal then has to come
        // from processReturn itself.
        const QList<ReturnLineDraft> lines = dialogLines(walkIn, c.qty);
        if (c.voidFirst) {
            await(SaleRepository().voidSale(walkIn.id, u"wrong till"_s));
        }
        if (c.asCashier) {
            signInAsNew(u"cara"_s, UserRole::cashier);
        }
        // After the void and the sign-in, so the single notification expected below can only come
        // from the return.
        clearNotifications();
        EXPECT_FALSE(await(controller().detail.processReturn(lines, u"r"_s, c.method, walkIn)));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, c.title);
        EXPECT_EQ(lastNotification().message, c.message);
        // Counts over the whole tables, which works because no case in this test stores a return.
        EXPECT_EQ(countOf(u"returns"_s), 0);
        EXPECT_EQ(countOf(u"return_items"_s), 0);
        EXPECT_EQ(countOf(u"stock_movements WHERE type = 'return'"_s), 0);
        // Without the owner back, the next case would be refused for the role and not for its own
        // reason.
        if (c.asCashier) {
            await(session().logout());
            admin = signInAsOwner();
        }
    }
}

// Stores one return in a shift and one outside of any, then compares the header row, the line row,
// the sale's status and the message. One unit out of three for 1000 is refunded at 333, the
// rounded third.
TEST_F(SalesHistoryWritesTest, AStoredReturnCarriesTheSignedInUserAndTheirOpenShift)
{
    const Customer omar = addCustomer(u"Omar"_s);
    struct Case {
        const char* name;
        bool openShift;
        QString method;
        QString reason;
        QVariant storedReason;
    };
    // The reason is trimmed before it is stored: "  torn bag " becomes "torn bag", and one of
    // blanks only is stored as NULL. The case with the shift closes it at the end of its round, so
    // the second case really runs without one.
    const Case cases[] = {
        {"in an open shift, on credit", true, u"credit"_s, u"  torn bag "_s, u"torn bag"_s},
        {"without a shift, in cash", false, u"cash"_s, u"   "_s, QVariant()},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> shiftId;
        if (c.openShift) {
            shiftId = await(ShiftRepository().openShift(0, admin.id)).id;
        }
        // Both cases have a customer; a refund on credit would be refused without one.
        const Sale sale
            = addSale({.invoiceNo = u"INV-%1"_s.arg(++number), .customerId = omar.id, .total = 1000});
        addSaleLine(sale, 1000, 3);
        clearNotifications();

        ASSERT_TRUE(processReturn(sale, 1, c.method, c.reason));

        const ValueRows stored = query(u"SELECT * FROM returns WHERE sale_id = ?"_s, {sale.id});
        ASSERT_EQ(stored.size(), 1);
        const QVariantMap& ret = stored.first();
        EXPECT_EQ(ret.value(u"user_id"_s).toString(), admin.id);
        // Compared as a QVariant, because toString() would make NULL and an empty string look the
        // same.
        EXPECT_EQ(ret.value(u"shift_id"_s), shiftId ? QVariant(*shiftId) : QVariant());
        EXPECT_EQ(ret.value(u"refund_method"_s).toString(), c.method);
        EXPECT_EQ(ret.value(u"customer_id"_s).toString(), omar.id);
        EXPECT_EQ(ret.value(u"reason"_s), c.storedReason);
        EXPECT_EQ(ret.value(u"total"_s).toLongLong(), 333);
        EXPECT_EQ(ret.value(u"subtotal"_s).toLongLong(), 333);
        EXPECT_EQ(ret.value(u"tax_amount"_s).toLongLong(), 0);
        const ValueRows items
            = query(u"SELECT * FROM return_items WHERE return_id = ?"_s, {ret.value(u"id"_s)});
        ASSERT_EQ(items.size(), 1);
        // With a single unit returned, the unit price and the line total are the same 333.
        EXPECT_EQ(items.first().value(u"qty"_s).toDouble(), 1.0);
        EXPECT_EQ(items.first().value(u"line_total"_s).toLongLong(), 333);
        EXPECT_EQ(items.first().value(u"unit_price"_s).toLongLong(), 333);
        EXPECT_EQ(items.first().value(u"restock"_s).toInt(), 1);
        // Two of the three units are still with the customer.
        EXPECT_EQ(statusOf(sale), u"partially_returned"_s);

        // Guards the lookups of the last notification, which need at least one to be there.
        ASSERT_FALSE(notifications().isEmpty());
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().title, trKey(u"salesHistory.notifyReturnTitle"_s));
        EXPECT_EQ(lastNotification().message,
            u"Return %1 processed: %2 refunded"_s.arg(
                ret.value(u"return_no"_s).toString(), formatMoney(333)));
        if (shiftId) {
            await(ShiftRepository().closeShift(*shiftId, 0, std::nullopt));
        }
    }
}

TEST_F(SalesHistoryWritesTest, OnlyTheChosenLinesAreReturnedWithTheirOwnRestockChoice)
{
    const Sale sale = saleOfTwoLines();
    run(controller().detail.openSaleDetail(sale));
    ReturnDialogState state(
        sale, controller().detail.detailItems.value(), controller().detail.refundedByLine());
    // Makes sure that index 1 exists before it is used below.
    ASSERT_EQ(state.lineCount(), 2);
    state.setQty(1, 1);
    state.setRestock(1, false);

    ASSERT_TRUE(await(controller().detail.processReturn(state.lines(), {}, u"cash"_s, sale)));
    const ValueRows items = query(u"SELECT sale_item_id, restock, line_total FROM return_items"_s);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().value(u"sale_item_id"_s).toString(), state.line(1).item.id);
    EXPECT_EQ(items.first().value(u"restock"_s).toInt(), 0);
    EXPECT_EQ(items.first().value(u"line_total"_s).toLongLong(), 400);
    // Nothing goes back into stock for a line that is not restocked. The fixture inserts sales
    // without stock movements, so the whole table has to be empty.
    EXPECT_EQ(countOf(u"stock_movements"_s), 0);
}

// Runs the four outcomes of a void, each on a sale of its own, and checks the notification, the
// stored status and notes, and the stock booked back.
TEST_F(SalesHistoryWritesTest, AVoidNeedsAReasonThePermissionAndASaleWithoutReturns)
{
    const QString title = trKey(u"salesHistory.notifyVoidTitle"_s);
    const QString failed = trKey(u"salesHistory.errVoidSale"_s);
    struct Case {
        const char* name;
        QString reason;
        bool asCashier;
        bool returnFirst;
        bool voided;
        NotificationKind kind;
        QString title;
        QString message;
        QString notes;
    };
    // The successful case must stay fourth: its message names INV-V4, and the number comes from
    // the position in this list. Its reason is trimmed before it goes into the notes.
    const Case cases[] = {
        {"a blank reason", u" \n  "_s, false, false, false, NotificationKind::error, title,
            trKey(u"salesHistory.notifyVoidReasonRequired"_s), {}},
        {"a cashier", u"wrong till"_s, true, false, false, NotificationKind::error, failed,
            u"You do not have permission to perform this action (voidSale)"_s, {}},
        {"a sale with a return", u"wrong till"_s, false, true, false, NotificationKind::error, failed,
            u"Sale has returns and cannot be voided \u2014 process a return instead"_s, {}},
        {"a reason", u"  wrong till  "_s, false, false, true, NotificationKind::success, title,
            u"Invoice INV-V4 was voided"_s, u"Voided: wrong till"_s},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sale sale = addSale({.invoiceNo = u"INV-V%1"_s.arg(++number)});
        addSaleLine(sale, 1000, 2);
        if (c.returnFirst) {
            // One of two units is returned, which leaves the sale partially returned; the refused
            // void must not change that.
            ASSERT_TRUE(processReturn(sale, 1, u"cash"_s));
        }
        if (c.asCashier) {
            signInAsNew(u"cara%1"_s.arg(number), UserRole::cashier);
        }
        // Drops what the return and the sign-in showed, so exactly one notification remains to be
        // checked.
        clearNotifications();

        EXPECT_EQ(await(controller().detail.voidSale(sale, c.reason)), c.voided);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, c.kind);
        EXPECT_EQ(lastNotification().title, c.title);
        EXPECT_EQ(lastNotification().message, c.message);
        const QVariantMap row = query(u"SELECT status, notes FROM sales WHERE id = ?"_s, {sale.id}).first();
        EXPECT_EQ(row.value(u"status"_s).toString(),
            c.voided ? u"cancelled"_s : (c.returnFirst ? u"partially_returned"_s : u"completed"_s));
        // A NULL in the notes reads as an empty string, which matches the empty `notes` of the
        // refused cases.
        EXPECT_EQ(row.value(u"notes"_s).toString(), c.notes);
        // Counts rows and not units: the sale has one line of two units, so its void books one
        // row. The count spans the whole table, so a second successful case in the list would make
        // it 2.
        EXPECT_EQ(countOf(u"stock_movements WHERE type = 'in'"_s), c.voided ? 1 : 0);
        if (c.asCashier) {
            await(session().logout());
            admin = signInAsOwner();
        }
    }
}

TEST_F(SalesHistoryWritesTest, ThePermissionsFollowTheSignedInRole)
{
    EXPECT_TRUE(controller().detail.canProcessReturn.value());
    EXPECT_TRUE(controller().detail.canVoidSale.value());
    // The controller stays as it is; its permission values have to follow the change of user by
    // themselves.
    signInAsNew(u"cara"_s, UserRole::cashier);
    EXPECT_FALSE(controller().detail.canProcessReturn.value());
    EXPECT_FALSE(controller().detail.canVoidSale.value());
}

TEST_F(SalesHistoryWritesTest, OpeningAnotherSaleDropsTheDetailOfTheOneBefore)
{
    const Sale first = saleOfTwoLines();
    // Has no lines, so any item seen in the detail from here on would be left over from the first
    // sale.
    const Sale second = addSale({.invoiceNo = u"INV-0002"_s});
    run(controller().detail.openSaleDetail(first));
    ASSERT_EQ(controller().detail.detailItems.value().size(), 2);

    // Its lines wait at the gate: a load of small reads can otherwise finish before it is looked at.
    source().holdItems = [&second](const QString& saleId) { return saleId == second.id; };
    // Not awaited: the load stops at the gate, which is opened further down, so waiting for it
    // here would never end.
    runDetached(u"test"_s, controller().detail.openSaleDetail(second));
    // At once, before its own detail has loaded.
    ASSERT_TRUE(controller().detail.openSale.value());
    EXPECT_EQ(controller().detail.openSale.value()->id, second.id);
    EXPECT_TRUE(controller().detail.detailItems.value().isEmpty());
    EXPECT_TRUE(controller().detail.refundedByLine().isEmpty());
    // One waiter means that the lines have been read and their answer is held, so the load is
    // certain to be unfinished in the next two checks.
    ASSERT_TRUE(waitFor([this] { return source().gate.waiting() == 1; }));
    EXPECT_TRUE(controller().detail.detailItems.value().isEmpty());
    EXPECT_TRUE(controller().detail.loadingDetail.value());
    source().gate.open();
    // Lets the load end within the test, as the predicate above refers to the local `second`.
    ASSERT_TRUE(waitFor([this] { return !controller().detail.loadingDetail.value(); }));
}

} // namespace
} // namespace zavod::test
