/*
 * Drives the three stock actions of the controller, setting a counted stock, writing off damage
 * and moving stock between places, and checks the traces they leave: return value, notification,
 * journal rows, stock, audit entries and events. The seeded stock has no journal rows, so the
 * journal starts empty and holds only what a test caused. An action takes a StockItem, which is a
 * snapshot; two tests change the database between reading it and acting on it. The last test goes
 * below the controller to show that a transfer is rolled back as a whole.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "inventory/inventory_permission.h"
#include "inventory/stock_action_repository.h"
#include "inventory_fixture.h"
#include "products/product_repository.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Cola has stock 2 and no variants; Coffee gets its stock of 2 from the variant Large. The members
// are public because the case lambdas reach them through a StockActionsTest reference, which
// protected access would not allow from the test classes derived from it.
class StockActionsTest : public test::InventoryTest {
public:
    void SetUp() override
    {
        InventoryTest::SetUp();
        cola = addProduct(u"Cola"_s, 2);
        coffee = addProduct(u"Coffee"_s);
        // `coffee` was filled before the variant existed and is not refreshed, so tests use just
        // its id and read the stock from the database.
        large = addVariant(coffee.id, u"Large"_s, 2);
    }

    // One journal row as plain values. NULL text arrives as an empty string, so the two cannot be
    // told apart here.
    struct Row {
        QString type;
        double qty = 0;
        double stockAfter = 0;
        QString reason;
        QString referenceType;
        QString referenceId;
    };
    QList<Row> movements()
    {
        QList<Row> out;
        // The rowid gives the order of writing, which the tests rely on when they index the
        // result.
        for (const ValueRow& r : rows(u"SELECT type, qty, stock_after, reason, reference_type, reference_id "
                                      "FROM stock_movements ORDER BY rowid"_s)) {
            out.append({r.value(u"type"_s).toString(), r.value(u"qty"_s).toDouble(),
                r.value(u"stock_after"_s).toDouble(), r.value(u"reason"_s).toString(),
                r.value(u"reference_type"_s).toString(), r.value(u"reference_id"_s).toString()});
        }
        return out;
    }
    Product cola;
    Product coffee;
    QString large;
};

// Every refusal: the one notification, and nothing written.
TEST_F(StockActionsTest, RefusalsShowTheirMessageAndWriteNothing)
{
    // `act` runs when the loop reaches the case, so the item is read at that moment, after any
    // sign-in. `titleKey` is translated at the comparison, whereas `message` already holds the
    // final text.
    struct Case {
        const char* name;
        bool signedInAsOwner;
        std::function<QCoro::Task<bool>(StockActionsTest&)> act;
        NotificationKind kind;
        QString titleKey;
        QString message;
    };
    const QString noPermission = trKey(u"inventory.msg.noManagePermission"_s);
    const Case cases[] = {
        {"adjust without permission", false,
            [](StockActionsTest& t) {
                // A count of 5 against a stock of 2 would be a valid adjustment, so the missing
                // permission is the one reason to refuse it.
                return t.controller().actions.adjustToCount(u""_s, t.item(t.cola.id), 5);
            },
            NotificationKind::error, u"inventory.notify.permission"_s, noPermission},
        {"damage without permission", false,
            [](StockActionsTest& t) {
                return t.controller().actions.writeOffDamage(u"broken"_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.permission"_s, noPermission},
        {"transfer without permission", false,
            [](StockActionsTest& t) {
                return t.controller().actions.transferStock(u"A"_s, u""_s, u"B"_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.permission"_s, noPermission},
        {"count equal to the stock", true,
            [](StockActionsTest& t) {
                // Nothing would change, so this is an info and not an error, but the action still
                // returns false.
                return t.controller().actions.adjustToCount(u"x"_s, t.item(t.cola.id), 2);
            },
            NotificationKind::info, u"inventory.notify.adjustment"_s,
            trKey(u"inventory.msg.adjustmentMatches"_s)},
        {"damage of 0", true,
            [](StockActionsTest& t) {
                return t.controller().actions.writeOffDamage(u"broken"_s, t.item(t.cola.id), 0);
            },
            NotificationKind::error, u"inventory.notify.damage"_s,
            trKey(u"inventory.msg.damageQtyPositive"_s)},
        {"damage without reason", true,
            [](StockActionsTest& t) {
                // A reason made of spaces counts as missing, since the text is trimmed first.
                return t.controller().actions.writeOffDamage(u"   "_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.damage"_s,
            trKey(u"inventory.msg.damageReasonRequired"_s)},
        {"damage over the stock", true,
            [](StockActionsTest& t) {
                // For a product without variants the message is fixed English text with one
                // decimal and the signed change. The variant case below takes its message from the
                // translations and shows the stock as "2".
                return t.controller().actions.writeOffDamage(u"broken"_s, t.item(t.cola.id), 3);
            },
            NotificationKind::error, u"inventory.notify.damage"_s,
            u"Insufficient stock for \"Cola\": available 2.0, requested change -3.0"_s},
        {"damage over a variant's stock", true,
            [](StockActionsTest& t) {
                return t.controller().actions.writeOffDamage(u"broken"_s, t.item(t.coffee.id, t.large), 3);
            },
            NotificationKind::error, u"inventory.notify.damage"_s,
            trKey(u"variants.error.insufficientStock"_s,
                {{u"name"_s, u"Coffee — Large"_s}, {u"available"_s, u"2"_s}})},
        {"transfer of 0", true,
            [](StockActionsTest& t) {
                return t.controller().actions.transferStock(u"A"_s, u""_s, u"B"_s, t.item(t.cola.id), 0);
            },
            NotificationKind::error, u"inventory.notify.transfer"_s,
            trKey(u"inventory.msg.transferQtyPositive"_s)},
        {"transfer without a from place", true,
            [](StockActionsTest& t) {
                // The arguments are from place, notes, to place, item and quantity. Blank notes
                // are allowed, blank places are not.
                return t.controller().actions.transferStock(u"  "_s, u""_s, u"B"_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.transfer"_s,
            trKey(u"inventory.msg.transferBothRequired"_s)},
        {"transfer without a to place", true,
            [](StockActionsTest& t) {
                return t.controller().actions.transferStock(u"A"_s, u""_s, u""_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.transfer"_s,
            trKey(u"inventory.msg.transferBothRequired"_s)},
        {"transfer between places differing in case", true,
            [](StockActionsTest& t) {
                // Places are compared after trimming and without regard to case, so " shelf " is
                // the same place as "Shelf".
                return t.controller().actions.transferStock(
                    u"Shelf"_s, u""_s, u" shelf "_s, t.item(t.cola.id), 1);
            },
            NotificationKind::error, u"inventory.notify.transfer"_s,
            trKey(u"inventory.msg.transferMustDiffer"_s)},
    };
    bool ownerSignedIn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.signedInAsOwner) {
            // The loop signs in once and never signs out. A case without permission placed after
            // an owner case would run as the owner, so the order of the table matters.
            ASSERT_FALSE(ownerSignedIn) << "cases without permission come first";
        } else if (!ownerSignedIn) {
            signInAsOwner();
            ownerSignedIn = true;
        }
        // Drops what the previous case or the sign-in may have shown, so that the count of one
        // below belongs to this action alone.
        clearNotifications();
        EXPECT_FALSE(test::await(c.act(*this)));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, c.kind);
        EXPECT_EQ(lastNotification().title, trKey(c.titleKey));
        EXPECT_EQ(lastNotification().message, c.message);
        // The checks from here on look at totals since SetUp, so a refusal that wrote anything
        // would fail its own case and every later one.
        EXPECT_EQ(movementCount(), 0);
        EXPECT_EQ(auditCount(u"stock.adjust"_s), 0);
        EXPECT_EQ(stockOf(cola.id), 2.0);
        EXPECT_EQ(stockOf(coffee.id, large), 2.0);
        // A refusal has to release the busy flag too, on whichever path it left the action.
        EXPECT_FALSE(controller().busy.value());
    }
}

TEST_F(StockActionsTest, ACashierIsRefusedToo)
{
    signInAsCashier();
    // The check shows the notification itself, before any action is started; the action that
    // follows is refused for the same reason.
    EXPECT_FALSE(ensureCanManageInventory());
    EXPECT_EQ(lastNotification().message, trKey(u"inventory.msg.noManagePermission"_s));
    EXPECT_FALSE(test::await(controller().actions.adjustToCount(u""_s, item(cola.id), 9)));
    EXPECT_EQ(movementCount(), 0);
}

// Zero is a valid count, although a damage or transfer quantity of zero is refused. The journal
// stores the difference, 0 - 2 = -2, and not the count.
TEST_F(StockActionsTest, CountingZeroSetsTheStockToZeroWithOneAdjustment)
{
    signInAsOwner();
    // Earlier events are dropped so that the sizes checked at the end count this action only.
    events.clear();
    EXPECT_TRUE(test::await(controller().actions.adjustToCount(u"  shelf count "_s, item(cola.id), 0)));
    const QList<Row> written = movements();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].type, u"adjustment"_s);
    EXPECT_EQ(written[0].qty, -2.0);
    EXPECT_EQ(written[0].stockAfter, 0.0);
    EXPECT_EQ(written[0].reason, u"shelf count"_s);
    EXPECT_EQ(stockOf(cola.id), 0.0);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().message,
        trKey(u"inventory.msg.stockSet"_s, {{u"name"_s, u"Cola"_s}, {u"qty"_s, u"0"_s}}));
    // The audit text writes quantities with one decimal, "-2.0" and "0.0", while the notification
    // writes the plain "0". Both use the trimmed reason.
    EXPECT_EQ(scalar(u"SELECT details FROM audit_logs WHERE action = 'stock.adjust'"_s).toString(),
        u"Cola: stock adjustment -2.0 → 0.0 (shelf count)"_s);
    ASSERT_EQ(eventsOf(DataDomain::stock).size(), 1);
    EXPECT_EQ(eventsOf(DataDomain::products).size(), 1);
}

// The sale leaves 1 in stock while the card still says 2. The action must measure against the
// stock in the database: 10 - 1 = 9 ends at 10, whereas 10 - 2 = 8 taken from the card would end
// at 9.
TEST_F(StockActionsTest, ASaleBetweenTheShownStockAndTheAdjustmentStillEndsAtTheCount)
{
    signInAsOwner();
    const StockItem shown = item(coffee.id, large); // 2 on the card
    StockChange sale;
    sale.type = u"sale"_s;
    sale.productId = coffee.id;
    sale.variantId = large;
    sale.qty = -1;
    // Goes straight to the repository, so the `shown` copy stays as it was.
    test::await(ProductRepository().changeStock(sale));

    EXPECT_TRUE(test::await(controller().actions.adjustToCount(u""_s, shown, 10)));
    EXPECT_EQ(stockOf(coffee.id, large), 10.0);
    EXPECT_EQ(stockOf(coffee.id), 10.0) << "the product is the sum of its variants";
    const QList<Row> written = movements();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].qty, 9.0) << "measured against the stock after the sale";
    EXPECT_TRUE(written[1].reason.isEmpty());
}

// The caller gives a positive quantity and the journal stores it as a negative change: 2 - 1.5 =
// 0.5. Fractions are allowed.
TEST_F(StockActionsTest, WritingOffDamageRemovesTheQuantityWithTheReason)
{
    signInAsOwner();
    EXPECT_TRUE(test::await(controller().actions.writeOffDamage(u" broken "_s, item(coffee.id, large), 1.5)));
    EXPECT_EQ(stockOf(coffee.id, large), 0.5);
    const QList<Row> written = movements();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].type, u"damage"_s);
    EXPECT_EQ(written[0].qty, -1.5);
    EXPECT_EQ(written[0].reason, u"broken"_s);
    EXPECT_EQ(lastNotification().message,
        trKey(u"inventory.msg.wroteOff"_s, {{u"qty"_s, u"1.5"_s}, {u"name"_s, u"Coffee — Large"_s}}));
}

// Moving 5 with 2 in stock is accepted, although a write-off of 3 is refused for the same item.
// The out row goes to 2 - 5 = -3 and the in row back to 2, so the total does not change.
TEST_F(StockActionsTest, ATransferWritesAPairUnderOneReferenceAndKeepsTheStock)
{
    signInAsOwner();
    struct Case {
        QString notes;
        QString suffix;
    };
    // Notes are trimmed and added after a dash; notes made of spaces add nothing, not even the
    // dash.
    const Case cases[] = {{u"  restock "_s, u" — restock"_s}, {u"   "_s, u""_s}};
    for (const Case& c : cases) {
        const int before = movementCount();
        events.clear();
        EXPECT_TRUE(test::await(
            controller().actions.transferStock(u" Store "_s, c.notes, u"Shelf"_s, item(cola.id), 5)));
        // Skips the pair written by the previous case, as the journal is not emptied between
        // cases.
        const QList<Row> written = movements().mid(before);
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(written[0].type, u"transfer"_s);
        EXPECT_EQ(written[0].qty, -5.0);
        EXPECT_EQ(written[0].stockAfter, -3.0);
        EXPECT_EQ(written[0].reason, u"Transfer out: Store → Shelf"_s + c.suffix);
        EXPECT_EQ(written[1].qty, 5.0);
        EXPECT_EQ(written[1].stockAfter, 2.0);
        EXPECT_EQ(written[1].reason, u"Transfer in: Store → Shelf"_s + c.suffix);
        EXPECT_EQ(written[0].referenceType, u"transfer"_s);
        EXPECT_EQ(written[1].referenceType, u"transfer"_s);
        EXPECT_FALSE(written[0].referenceId.isEmpty());
        // The shared id is what ties the two rows together as one transfer.
        EXPECT_EQ(written[0].referenceId, written[1].referenceId);
        EXPECT_EQ(stockOf(cola.id), 2.0);
        EXPECT_EQ(lastNotification().message,
            trKey(u"inventory.msg.transferred"_s,
                {{u"qty"_s, u"5"_s}, {u"name"_s, u"Cola"_s}, {u"from"_s, u"Store"_s},
                    {u"to"_s, u"Shelf"_s}}));
        // Each of the two rows raises its own pair of events, one for stock and one for products.
        EXPECT_EQ(eventsOf(DataDomain::stock).size(), 2);
        EXPECT_EQ(eventsOf(DataDomain::products).size(), 2);
    }
    // Two transfers with two rows each give four audit entries, one for each row.
    EXPECT_EQ(auditCount(u"stock.adjust"_s), 4);
}

// The snapshot names the product without a variant. Once the product has variants its stock is
// their sum, so a change booked on the product itself is refused and a variant must be chosen.
TEST_F(StockActionsTest, AnItemThatGotVariantsSinceItWasChosenIsRefusedByEveryAction)
{
    signInAsOwner();
    const StockItem chosen = item(cola.id);
    addVariant(cola.id, u"Can"_s, 4);
    const QString expected = trKey(u"variants.error.chooseVariant"_s, {{u"name"_s, u"Cola"_s}});
    // The lambdas hold `chosen` by reference and run inside this test, so each action gets the
    // same outdated snapshot.
    const std::function<QCoro::Task<bool>()> actions[] = {
        [&] { return controller().actions.adjustToCount(u""_s, chosen, 9); },
        [&] { return controller().actions.writeOffDamage(u"broken"_s, chosen, 1); },
        [&] { return controller().actions.transferStock(u"A"_s, u""_s, u"B"_s, chosen, 1); },
    };
    for (const auto& act : actions) {
        clearNotifications();
        EXPECT_FALSE(test::await(act()));
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().message, expected);
    }
    // Checked once after the loop: one row from any of the three actions would show here.
    EXPECT_EQ(movementCount(), 0);
}

TEST_F(StockActionsTest, ATransferWhoseSecondRowFailsLeavesNothing)
{
    // The in row cannot fail on its own today; a failing step after both rows inside the same
    // transaction shows that the pair stands or falls together.
    StockTransfer transfer{cola.id, std::nullopt, 1, u"A"_s, u"B"_s, u""_s};
    // The transfer is called inside a transaction opened here, with no sign-in and an empty Actor,
    // since the permission check belongs to the controller. The exception leaves the callback,
    // undoes both rows and then reaches the caller through await.
    EXPECT_THROW(test::await(DatabaseService::instance().transaction([transfer](Connection& tx) {
        StockActionRepository::transfer(tx, transfer, Actor{}, nowIso());
        throw ValidationException(u"later step"_s);
    })),
        ValidationException);
    EXPECT_EQ(movementCount(), 0);
    // The stock alone would prove little, as a completed transfer also ends at 2; it is the empty
    // journal above that shows the rollback.
    EXPECT_EQ(stockOf(cola.id), 2.0);
}

} // namespace
} // namespace zavod
