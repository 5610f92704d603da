/*
 * Checks that the stock column, the movement journal, the audit log and the published events agree
 * after a stock change, and that a refused change leaves them untouched. Two entry points are
 * exercised: repo.changeStock runs by itself and also writes the audit entry and the events, while
 * the static ProductRepository::changeStock works inside a transaction its caller opened and
 * writes rows only. Most tests build a request with change, submit it, and read the tables back
 * through SQL, so they see what was stored and not just what was returned.
 */
#include "catalogue_fixture.h"
#include "core/errors.h"
#include "core/translations.h"
#include "products/stock_movement_repository.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class StockChangeTest : public test::CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Refusal messages are compared word for word below, so the language has to be fixed
        // before a test starts.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }

    // The sign of qty alone sets the direction; the type does not, so a "return" of -3 lowers the
    // stock. allowNegative keeps its default, under which a result below zero is refused; tests
    // needing the other case set it on the returned value.
    static StockChange change(const QString& type, const QString& productId, double qty,
        std::optional<QString> reason = std::nullopt, std::optional<QString> variantId = std::nullopt)
    {
        StockChange c;
        c.type = type;
        c.productId = productId;
        c.qty = qty;
        c.reason = std::move(reason);
        c.variantId = std::move(variantId);
        return c;
    }
    double stockOf(const QString& productId)
    {
        return scalar(u"SELECT stock_qty FROM products WHERE id = ?"_s, {productId}).toDouble();
    }
    double variantStock(const QString& variantId)
    {
        return scalar(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {variantId}).toDouble();
    }
    int movementCount() { return scalar(u"SELECT COUNT(*) FROM stock_movements"_s).toInt(); }
    // Sorted by rowid, so the texts come in the order they were written and last() is the latest.
    QStringList auditDetails()
    {
        QStringList out;
        for (const ValueRow& row :
            rows(u"SELECT details FROM audit_logs WHERE action = 'stock.adjust' ORDER BY rowid"_s)) {
            out << row.value(u"details"_s).toString();
        }
        return out;
    }
    // Checks exception type and text in one go: an exception that is not an E passes through and
    // fails the test. If nothing is thrown the change has really been applied, and the marker text
    // makes the comparison fail.
    template <typename E> QString messageOf(StockChange c)
    {
        try {
            test::await(repo.changeStock(std::move(c)));
        } catch (const E& e) {
            return e.message();
        }
        return u"<no exception>"_s;
    }

    StockMovementRepository movements;
};

TEST(DecimalText, ShortestFormAlwaysWithAFraction)
{
    const std::pair<double, QString> cases[] = {
        {3, u"3.0"_s},
        {-3, u"-3.0"_s},
        {-2.5, u"-2.5"_s},
        {0, u"0.0"_s},
        {-0.0, u"0.0"_s},
        {0.1 + 0.2, u"0.30000000000000004"_s},
        {1234567, u"1234567.0"_s},
        {0.001, u"0.001"_s},
    };
    test::expectEach([](double v) { return decimalText(v); }, cases);
}

TEST_F(StockChangeTest, AnAdjustmentWritesTheStockOneMovementTheAuditEntryAndBothEvents)
{
    // Stops the time, so that created_at and updated_at can be compared with a fixed text.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
    const Product cola = addProduct(u"Cola"_s, 7);
    const StockMovement m
        = test::await(repo.changeStock(change(u"adjustment"_s, cola.id, 3, u"shelf count"_s)));

    EXPECT_EQ(stockOf(cola.id), 10.0);
    const ValueRows journal = rows(u"SELECT * FROM stock_movements"_s);
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal.first().value(u"qty"_s).toDouble(), 3.0);
    EXPECT_EQ(journal.first().value(u"stock_after"_s).toDouble(), 10.0);
    EXPECT_EQ(journal.first().value(u"type"_s).toString(), u"adjustment"_s);
    EXPECT_EQ(journal.first().value(u"reason"_s).toString(), u"shelf count"_s);
    EXPECT_EQ(journal.first().value(u"created_at"_s).toString(), u"2026-06-01T10:00:00.000Z"_s);
    // The call named no user, and the product has no variants, so both columns stay null.
    EXPECT_TRUE(journal.first().value(u"user_id"_s).isNull());
    EXPECT_TRUE(journal.first().value(u"variant_id"_s).isNull());
    EXPECT_EQ(journal.first().value(u"id"_s).toString(), m.id);
    EXPECT_EQ(scalar(u"SELECT updated_at FROM products WHERE id = ?"_s, {cola.id}).toString(),
        u"2026-06-01T10:00:00.000Z"_s);

    EXPECT_EQ(auditDetails(), QStringList{u"Cola: stock adjustment +3.0 → 10.0 (shelf count)"_s});
    EXPECT_EQ(
        scalar(u"SELECT entity_id FROM audit_logs WHERE action = 'stock.adjust'"_s).toString(), cola.id);
    // Events of the audit domain are left out of the comparison. The order of the other two is
    // checked: stock first, then products.
    QList<DataChangeEvent> announced;
    for (const DataChangeEvent& e : events) {
        if (e.domain != DataDomain::audit) {
            announced << e;
        }
    }
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0], (DataChangeEvent{DataDomain::stock, u"stock.adjust"_s, cola.id}));
    EXPECT_EQ(announced[1], (DataChangeEvent{DataDomain::products, u"stock.adjust"_s, cola.id}));
}

TEST_F(StockChangeTest, BelowZeroIsRefusedWithNothingWrittenUnlessNegativesAreAllowed)
{
    const Product cola = addProduct(u"Cola"_s, 2);
    // 2 - 3 would give -1, so the change is refused before any of the four places checked below is
    // written.
    EXPECT_EQ(messageOf<ValidationException>(change(u"sale"_s, cola.id, -3)),
        u"Insufficient stock for \"Cola\": available 2.0, requested change -3.0"_s);
    EXPECT_EQ(stockOf(cola.id), 2.0);
    EXPECT_EQ(movementCount(), 0);
    EXPECT_TRUE(auditDetails().isEmpty());
    EXPECT_TRUE(events.isEmpty());

    StockChange allowed = change(u"return"_s, cola.id, -3);
    allowed.allowNegative = true;
    EXPECT_EQ(test::await(repo.changeStock(allowed)).stockAfter, -1.0);
    EXPECT_EQ(stockOf(cola.id), -1.0);
    // A single entry proves that the refused sale left none. Without a reason the text also ends
    // after the new stock, with no brackets.
    EXPECT_EQ(auditDetails(), QStringList{u"Cola: stock return -3.0 → -1.0"_s});
}

// An infinite change used to store a stock of "inf" with the audit text "+inf → inf", and a NaN
// reached the NOT NULL constraint with SQLite's own message.
TEST_F(StockChangeTest, ChangesThatAreNoNumberOrBeyondTheQuantityRangeAreRefusedWithNothingWritten)
{
    const Product cola = addProduct(u"Cola"_s, 2);
    const Product coffee = addProduct(u"Coffee"_s);
    const QString large = addVariant(coffee.id, u"Large"_s, 2);
    // Two limits with separate messages: this one concerns the quantity itself, the next one the
    // stock that would result. The trailing underscore keeps the name apart from the helper
    // change, which is called in the loop.
    const QString change_ = u"The stock change must be a number between -1,000,000,000 and 1,000,000,000"_s;
    const QString stock = u"The stock must be a number between -1,000,000,000 and 1,000,000,000"_s;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double qty;
        std::optional<QString> variant;
        QString message;
    } cases[] = {
        {inf, std::nullopt, change_}, {-inf, std::nullopt, change_},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, change_}, {1e17, std::nullopt, change_},
        {inf, large, change_}, {std::numeric_limits<double>::quiet_NaN(), large, change_},
        {1e9, std::nullopt, stock}, // 2 + 10^9 would leave the range
    };
    for (const auto& c : cases) {
        StockChange refused
            = change(u"adjustment"_s, c.variant ? coffee.id : cola.id, c.qty, std::nullopt, c.variant);
        // With negatives allowed, -inf cannot be turned away as insufficient stock, so the range
        // check itself must catch it.
        refused.allowNegative = true;
        EXPECT_EQ(messageOf<ValidationException>(refused), c.message) << c.qty;
    }
    EXPECT_EQ(stockOf(cola.id), 2.0);
    EXPECT_EQ(variantStock(large), 2.0);
    EXPECT_EQ(movementCount(), 0);
    EXPECT_TRUE(auditDetails().isEmpty());
    EXPECT_TRUE(events.isEmpty());
    // The upper limit is inclusive: 2 + (10^9 - 2) is exactly 10^9 and is accepted.
    EXPECT_EQ(test::await(repo.changeStock(change(u"in"_s, cola.id, 1e9 - 2))).stockAfter, 1e9);
}

TEST_F(StockChangeTest, ZeroIsReachedExactlyAndTinyRemaindersAreStoredAsZero)
{
    const Product tea = addProduct(u"Tea"_s, 0.3);
    test::await(repo.changeStock(change(u"sale"_s, tea.id, -0.1)));
    // In doubles 0.3 - 0.1 - 0.2 comes out near -2.8e-17. Unless that remainder is turned into
    // zero before the check for negative stock, the sale of the last 0.2 would be refused.
    const StockMovement last = test::await(repo.changeStock(change(u"sale"_s, tea.id, -0.2)));
    EXPECT_EQ(last.stockAfter, 0.0);
    EXPECT_EQ(stockOf(tea.id), 0.0);
    // The tolerance for remainders must stay well under 0.001, which is a real quantity and is
    // refused at zero stock.
    EXPECT_EQ(messageOf<ValidationException>(change(u"sale"_s, tea.id, -0.001)),
        u"Insufficient stock for \"Tea\": available 0.0, requested change -0.001"_s);

    // A change of zero is valid and leaves a movement and an audit entry. The three movements are
    // the two sales and this one; the refused sale does not count.
    test::await(repo.changeStock(change(u"adjustment"_s, tea.id, 0)));
    EXPECT_EQ(auditDetails().last(), u"Tea: stock adjustment +0.0 → 0.0"_s);
    EXPECT_EQ(movementCount(), 3);
}

TEST_F(StockChangeTest, RefusalsNameWhatIsMissing)
{
    const Product coffee = addProduct(u"Coffee"_s);
    const Product other = addProduct(u"Other"_s);
    const QString large = addVariant(coffee.id, u"Large"_s, 2);
    // A variant that exists but belongs to another product. Asking for it under Coffee must give
    // the same answer as for a deleted one, and must not touch the stock of Other.
    const QString foreign = addVariant(other.id, u"Small"_s, 5);

    EXPECT_EQ(messageOf<NotFoundException>(change(u"in"_s, u"nope"_s, 1)), u"Product nope not found"_s);
    EXPECT_EQ(messageOf<ValidationException>(change(u"in"_s, coffee.id, 1)),
        u"\"Coffee\" has variations — choose one."_s);
    EXPECT_EQ(messageOf<NotFoundException>(change(u"in"_s, coffee.id, 1, std::nullopt, foreign)),
        u"This variant no longer exists."_s);
    // The variant message differs from the product one: it joins both names and prints 2, not 2.0.
    EXPECT_EQ(messageOf<ValidationException>(change(u"sale"_s, coffee.id, -2.5, std::nullopt, large)),
        u"Not enough stock for \"Coffee — Large\": 2 available."_s);
    EXPECT_EQ(variantStock(large), 2.0);
    EXPECT_EQ(movementCount(), 0);

    // Without an active variant the product still has variations.
    test::await(repo.db().run([large](Connection& c) {
        c.update(u"product_variants"_s, {{u"is_active"_s, 0}}, u"id = ?"_s, {large});
    }));
    // The refusal must not depend on finding an active variant; otherwise the change would be
    // booked on the product itself, whose stock is derived from its variants.
    EXPECT_EQ(messageOf<ValidationException>(change(u"in"_s, coffee.id, 1)),
        u"\"Coffee\" has variations — choose one."_s);
}

TEST_F(StockChangeTest, VariantChangesKeepTheProductAtTheSumAndTheCheapestPrices)
{
    const Product coffee = addProduct(u"Coffee"_s);
    const QString large = addVariant(coffee.id, u"Large"_s, 5, 300, 0, true, std::nullopt, 120);
    const QString small = addVariant(coffee.id, u"Small"_s, 4, 200, 2, true, std::nullopt, 90);
    const QString medium = addVariant(coffee.id, u"Medium"_s, 1, 200, 1, true, std::nullopt, 95);
    // Inactive, yet with the lowest sale price, the lowest cost and the largest stock, so counting
    // it by mistake would show in all three product values checked below.
    addVariant(coffee.id, u"Retired"_s, 50, 10, 3, false, std::nullopt, 5);

    const StockMovement m
        = test::await(repo.changeStock(change(u"damage"_s, coffee.id, -2, u"broken"_s, large)));
    EXPECT_EQ(m.stockAfter, 3.0);
    EXPECT_EQ(m.variantId, large);
    EXPECT_EQ(variantStock(large), 3.0);
    const Product after = *test::await(repo.getById(coffee.id));
    // 5 - 2 leaves 3 for Large; with Small and Medium the product has 8. Including Retired would
    // give 58.
    EXPECT_EQ(after.stockQty, 3.0 + 4 + 1);
    EXPECT_EQ(after.salePrice, 200);
    EXPECT_EQ(after.costPrice, 95); // Medium: the same price as Small at a lower position
    EXPECT_EQ(auditDetails(), QStringList{u"Coffee — Large: stock damage -2.0 → 3.0 (broken)"_s});

    // This update touches the variant rows only, so the product keeps its old totals until
    // syncStockFromVariants is called in the next step.
    test::await(repo.db().run([id = coffee.id](Connection& c) {
        c.update(u"product_variants"_s, {{u"is_active"_s, 0}}, u"product_id = ?"_s, {id});
    }));
    test::await(repo.db().transaction(
        [id = coffee.id](Connection& tx) { ProductRepository::syncStockFromVariants(tx, id, nowIso()); }));
    const Product none = *test::await(repo.getById(coffee.id));
    // With no active variant the sum is 0, but there is no cheapest one to copy from, so the
    // product keeps its last prices.
    EXPECT_EQ(none.stockQty, 0.0);
    EXPECT_EQ(none.salePrice, 200);
    EXPECT_EQ(none.costPrice, 95);
    EXPECT_EQ(small.isEmpty(), false);
    EXPECT_EQ(medium.isEmpty(), false);
}

TEST_F(StockChangeTest, InsideACallersTransactionOnlyRowsAreWrittenAndALaterFailureUndoesThem)
{
    const Product cola = addProduct(u"Cola"_s, 5);
    test::await(repo.db().transaction([id = cola.id](Connection& tx) {
        // 5 - 2 - 3 reaches 0 only if the second change starts from 3; had it started from 5, the
        // stock would end at 2.
        ProductRepository::changeStock(tx, change(u"sale"_s, id, -2), Actor{}, nowIso());
        // A second line of the same sale sees the stock the first one left.
        ProductRepository::changeStock(tx, change(u"sale"_s, id, -3), Actor{}, nowIso());
    }));
    EXPECT_EQ(stockOf(cola.id), 0.0);
    EXPECT_EQ(movementCount(), 2);
    // The static form leaves the audit entry and the events to its caller.
    EXPECT_TRUE(auditDetails().isEmpty());
    EXPECT_TRUE(events.isEmpty());

    // Throws after the purchase has been written. Without the rollback the stock would be 10 with
    // three movements. The exception must also reach the caller with its type intact.
    EXPECT_THROW(test::await(repo.db().transaction([id = cola.id](Connection& tx) {
        ProductRepository::changeStock(tx, change(u"purchase"_s, id, 10), Actor{}, nowIso());
        throw std::runtime_error("the sale could not be saved");
    })),
        std::runtime_error);
    EXPECT_EQ(stockOf(cola.id), 0.0);
    EXPECT_EQ(movementCount(), 2);
}

TEST_F(StockChangeTest, TheJournalRecordsTheTillUserButNoWaiter)
{
    const Product cola = addProduct(u"Cola"_s, 5);
    const QString userId = scalar(u"SELECT id FROM users LIMIT 1"_s).toString();
    ASSERT_FALSE(userId.isEmpty());
    test::await(repo.db().transaction([id = cola.id, userId](Connection& tx) {
        // Only an actor of kind "user" gets its id into user_id. The waiter below carries an id
        // too, but the column stays null for it.
        ProductRepository::changeStock(
            tx, change(u"sale"_s, id, -1), Actor{u"user"_s, userId, u"Owner"_s, {}}, nowIso());
        ProductRepository::changeStock(
            tx, change(u"sale"_s, id, -1), Actor{u"waiter"_s, u"w-1"_s, u"Sam"_s, u"waiter:sam"_s}, nowIso());
    }));
    // Both movements may share one millisecond in created_at, so rowid gives the reliable order.
    const ValueRows journal = rows(u"SELECT user_id FROM stock_movements ORDER BY rowid"_s);
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[0].value(u"user_id"_s).toString(), userId);
    EXPECT_TRUE(journal[1].value(u"user_id"_s).isNull());
}

// After random changes every item's stock is the sum of its movements and every stock_after the
// running sum of its item's movements.
TEST_F(StockChangeTest, StockAlwaysEqualsTheSumOfItsMovements)
{
    // Everything starts at 0 because opening stock creates no movement; any other start would
    // break the equation between stock and sum.
    const Product plain = addProduct(u"Flour"_s, 0);
    const Product shirt = addProduct(u"Shirt"_s, 0);
    const QString variants[] = {addVariant(shirt.id, u"S"_s, 0), addVariant(shirt.id, u"M"_s, 0, 100, 1),
        addVariant(shirt.id, u"L"_s, 0, 100, 2)};
    // The fixed seed yields the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    const QStringList types = movementTypes();
    for (int i = 0; i < 300; ++i) {
        // 0 stands for the plain product, 1 to 3 for variants[item - 1].
        const int item = static_cast<int>(random() % 4);
        // Gives -10.00 to 10.00 in steps of 0.01; a draw of 250 becomes -7.5. The inner cast comes
        // before the subtraction because the generator is unsigned and 250 - 1000 would wrap
        // round.
        const double qty = static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 100.0;
        StockChange c
            = change(types[static_cast<int>(random() % types.size())], item == 0 ? plain.id : shirt.id, qty,
                std::nullopt, item == 0 ? std::nullopt : std::optional<QString>(variants[item - 1]));
        c.allowNegative = random() % 4 == 0;
        try {
            // Picks one of the two entry points at random, so both have to keep the same journal
            // for the same items.
            if (random() % 2) {
                test::await(repo.changeStock(c));
            } else {
                test::await(repo.db().transaction(
                    [c](Connection& tx) { ProductRepository::changeStock(tx, c, Actor{}, nowIso()); }));
            }
        } catch (const ValidationException&) {
            // refused below zero: nothing written
        }
    }

    // Replays the journal of one item in the order of writing and returns its number of rows. The
    // column name is joined into the SQL because names cannot be bound as parameters; the id is
    // bound. The tolerance is there because hundredths are not exact in binary and the errors add
    // up over many changes.
    auto checkItem = [this](const QString& column, const QString& id, double stock) {
        const ValueRows journal = rows(
            u"SELECT qty, stock_after FROM stock_movements WHERE "_s + column + u" = ? ORDER BY rowid"_s,
            {id});
        double running = 0;
        for (const ValueRow& row : journal) {
            running += row.value(u"qty"_s).toDouble();
            EXPECT_NEAR(row.value(u"stock_after"_s).toDouble(), running, 1e-9);
        }
        EXPECT_NEAR(stock, running, 1e-9);
        return journal.size();
    };
    qsizetype total = checkItem(u"product_id"_s, plain.id, stockOf(plain.id));
    double variantSum = 0;
    for (const QString& v : variants) {
        total += checkItem(u"variant_id"_s, v, variantStock(v));
        variantSum += variantStock(v);
    }
    EXPECT_NEAR(stockOf(shirt.id), variantSum, 1e-9);
    // Shirt movements are counted through variant_id only, so equal totals prove that none was
    // booked without its variant.
    EXPECT_EQ(total, movementCount());
    // Keeps the test from passing emptily when nearly all changes are refused.
    EXPECT_GT(total, 100);
}

TEST_F(StockChangeTest, TheJournalListsNewestFirstWithFiltersAndVariantNames)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
    const Product cola = addProduct(u"Cola"_s, 100);
    const Product shirt = addProduct(u"Shirt"_s);
    const QString large = addVariant(shirt.id, u"Large"_s, 10);
    const QString gone = addVariant(shirt.id, u"Gone"_s, 10, 100, 1);
    // The clock moves before each change, so the stamps run from 10:00:01 to 10:00:55. Even i adds
    // one and odd i sells one, which makes 28 "in" and 27 "sale" movements.
    for (int i = 0; i < 55; ++i) {
        clock->advanceMs(1000);
        test::await(repo.changeStock(change(i % 2 ? u"sale"_s : u"in"_s, cola.id, i % 2 ? -1 : 1)));
    }
    clock->advanceMs(1000);
    test::await(repo.changeStock(change(u"in"_s, shirt.id, 2, std::nullopt, large)));
    clock->advanceMs(1000);
    test::await(repo.changeStock(change(u"in"_s, shirt.id, 3, std::nullopt, gone)));
    test::await(repo.db().run([gone](Connection& c) {
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.remove(u"product_variants"_s, u"id = ?"_s, {gone});
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));

    const PagedResult<StockMovement> first = test::await(movements.listMovements(1));
    // 55 cola movements and two of the shirt: 50 on the first page and 7 on the second.
    EXPECT_EQ(first.total, 57);
    EXPECT_EQ(first.pageSize, 50);
    ASSERT_EQ(first.items.size(), 50);
    EXPECT_EQ(first.items[0].variantId, gone);
    // The name is missing here because the variant row is gone, while its id survives in the
    // journal. In items[2], a cola movement, there was no variant at all.
    EXPECT_EQ(first.items[0].variantName, std::nullopt);
    EXPECT_EQ(first.items[1].variantName, u"Large"_s);
    EXPECT_EQ(first.items[2].variantName, std::nullopt);
    EXPECT_EQ(test::await(movements.listMovements(2)).items.size(), 7);

    MovementFilter sales;
    sales.productId = cola.id;
    sales.type = u"sale"_s;
    EXPECT_EQ(test::await(movements.listMovements(1, sales)).total, 27);
    MovementFilter window;
    window.from = QDateTime(QDate(2026, 6, 1), QTime(10, 0, 10), Qt::UTC);
    window.to = QDateTime(QDate(2026, 6, 1), QTime(10, 0, 19), Qt::UTC);
    // Both ends of the window count: seconds 10 to 19 hold ten movements, and leaving out either
    // end would give nine.
    EXPECT_EQ(test::await(movements.listMovements(1, window)).total, 10);
    MovementFilter byVariant;
    byVariant.variantId = large;
    const PagedResult<StockMovement> one = test::await(movements.listMovements(1, byVariant));
    ASSERT_EQ(one.items.size(), 1);
    // The variant began with 10 and received 2.
    EXPECT_EQ(one.items[0].stockAfter, 12.0);
    EXPECT_EQ(one.items[0].productId, shirt.id);
}

} // namespace
} // namespace zavod
