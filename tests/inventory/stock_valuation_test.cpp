/*
 * Checks the worth of the stock at cost and at retail, in total and by category, and which
 * supplier an item last came from. Tests seed products, variants and purchases directly in the
 * database and compare what StockValuationRepository returns. Amounts are whole numbers while
 * quantities may be fractions or negative, so rounding and range limits matter as much as the
 * sums. The table tests that reseed empty the tables before each case, because their cases share
 * one database.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "inventory/stock_valuation_repository.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The members are public because the seed functions reach them through a StockValuationTest
// reference. A test body is a class derived from this one, and C++ does not let it use protected
// members through a reference to its base.
class StockValuationTest : public test::InventoryTest {
public:
    StockValuation totals() { return test::await(StockValuationRepository().stockValuationTotals()); }
    QList<CategoryStockValue> byCategory()
    {
        return test::await(StockValuationRepository().valuationByCategory());
    }
    std::optional<QString> lastSupplier(
        const QString& productId, std::optional<QString> variantId = std::nullopt)
    {
        return test::await(StockValuationRepository().lastSupplierOf(productId, variantId));
    }
    // A product with three active variants at these figures each.
    QString addVaried(const QString& name, qint64 cost, qint64 price, double stock)
    {
        const QString id = addProduct(name).id;
        // The figures go on the variants, not on the product, as the variants are what gets
        // valued. With a stock of 1 the product adds 3 to the quantity but counts as one product.
        for (const QString& size : {u"S"_s, u"M"_s, u"L"_s}) {
            setVariantColumns(
                addVariant(id, size, stock), {{u"cost_price"_s, cost}, {u"sale_price"_s, price}});
        }
        return id;
    }
};

TEST_F(StockValuationTest, TotalsSumEachRowsRoundedValue)
{
    struct Case {
        const char* name;
        std::function<void(StockValuationTest&)> seed;
        StockValuation expected;
    };
    // Expected figures are the number of products, the quantity, the cost value and the retail
    // value. In the first case the cost is 2 × 150 + 3 × 100 = 600 and the retail value 2 × 250 +
    // 3 × 200 = 1100.
    const Case cases[] = {
        {"a plain product and one with three variants",
            [](StockValuationTest& t) {
                t.addPriced(u"Plain"_s, 150, 250, 2);
                t.addVaried(u"Varied"_s, 100, 200, 1);
            },
            {2, 5, 600, 1100}},
        {"half a unit rounds half away from zero",
            [](StockValuationTest& t) { t.addPriced(u"Half"_s, 333, 0, 0.5); }, {1, 0.5, 167, 0}},
        {"and so does a negative half", [](StockValuationTest& t) { t.addPriced(u"Owed"_s, 333, 0, -0.5); },
            {1, -0.5, -167, 0}},
        {"negative stock lowers the values",
            [](StockValuationTest& t) {
                // The oversold unit is subtracted: 300 - 100 = 200 at cost and 450 - 150 = 300 at
                // retail.
                t.addPriced(u"Some"_s, 100, 150, 3);
                t.addPriced(u"Oversold"_s, 100, 150, -1);
            },
            {2, 2, 200, 300}},
        {"inactive products and variants are not counted",
            [](StockValuationTest& t) {
                const QString gone = t.addPriced(u"Gone"_s, 100, 150, 4);
                t.setProductColumns(gone, {{u"is_active"_s, 0}});
                const QString id = t.addVaried(u"Varied"_s, 100, 200, 1);
                // addVaried returns the product id, so the variant to switch off is looked up by
                // its size. S and M remain: still one product, with a quantity of 2.
                t.setVariantColumns(
                    t.scalar(u"SELECT id FROM product_variants WHERE product_id = ? AND name = 'L'"_s, {id})
                        .toString(),
                    {{u"is_active"_s, 0}});
            },
            {1, 2, 200, 400}},
        {"nothing active gives zeros", [](StockValuationTest&) {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Variants refer to products through product_id, so they are deleted first.
        rows(u"DELETE FROM product_variants"_s);
        rows(u"DELETE FROM products"_s);
        c.seed(*this);
        const StockValuation shown = totals();
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(shown.potentialProfit(), c.expected.retailValue - c.expected.costValue);
    }
}

TEST_F(StockValuationTest, CategoriesComeByRetailValueWithTheUncategorizedAndInactiveOnesAsRows)
{
    const QString drinks = addCategory(u"Drinks"_s);
    const QString old = addCategory(u"Old range"_s, false);
    const QString empty = addCategory(u"Nothing active"_s);
    // Drinks adds a plain product and one with variants: 10 × 100 + 3 × 100 = 1300 at cost and 10
    // × 150 + 3 × 200 = 2100 at retail, for a quantity of 13.
    setCategory(addPriced(u"Cola"_s, 100, 150, 10), drinks);
    const QString tea = addVaried(u"Tea"_s, 100, 200, 1);
    setCategory(tea, drinks);
    setCategory(addPriced(u"Lamp"_s, 1000, 4000, 1), old);
    addPriced(u"Loose"_s, 10, 20, 3);
    const QString hidden = addPriced(u"Hidden"_s, 10, 20, 3);
    // This category holds nothing but an inactive product, so it gets no row at all, not a row of
    // zeros.
    setProductColumns(hidden, {{u"is_active"_s, 0}, {u"category_id"_s, empty}});

    // Ordered by retail value from high to low: 4000, 2100, 60. The inactive category keeps its
    // row because its product is active, and products without a category share a row with neither
    // id nor name.
    const QList<CategoryStockValue> expected{
        {old, u"Old range"_s, {1, 1, 1000, 4000}},
        {drinks, u"Drinks"_s, {2, 13, 1300, 2100}},
        {std::nullopt, std::nullopt, {1, 3, 30, 60}},
    };
    EXPECT_EQ(byCategory(), expected);
}

// A count of 10^17 used to saturate a row's value and make the SUM overflow ("integer overflow").
TEST_F(StockValuationTest, AValueBeyondTheMoneyRangeIsAValidationMessageNotAWrappedFigure)
{
    const struct {
        const char* name;
        std::function<void(StockValuationTest&)> seed;
    } cases[] = {
        {"one row of a huge count",
            [](StockValuationTest& t) {
                // At a cost of 100 this count is worth 10^19, more than a signed 64-bit integer
                // can hold (about 9.2 × 10^18), so the range must be checked before the value is
                // taken as one.
                t.addPriced(u"Cola"_s, 100, 150, 1e17);
                t.addPriced(u"Tea"_s, 100, 150, 1e17);
            }},
        {"rows each in range whose sum is not",
            [](StockValuationTest& t) {
                // Either row alone is just inside the limit; together they are worth 2 ×
                // kMoneyLimit - 2, so the sum needs a check of its own.
                t.addPriced(u"Safe"_s, 1, kMoneyLimit - 1, 1);
                t.addPriced(u"Vault"_s, 1, kMoneyLimit - 1, 1);
            }},
        {"a negative row past the range beside a positive one",
            [](StockValuationTest& t) {
                // The two rows cancel out to zero, so a check of the sum alone would let them
                // through. The message is expected because a row by itself is out of range.
                t.addPriced(u"Owed"_s, 100, 150, -1e12);
                t.addPriced(u"Kept"_s, 100, 150, 1e12);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows(u"DELETE FROM products"_s);
        c.seed(*this);
        // Both reads must refuse the same data: no product here has a category, so the rows meet
        // in one group just as they do in the total.
        for (const auto& read :
            {std::function<void()>([this] { totals(); }), std::function<void()>([this] { byCategory(); })}) {
            try {
                read();
                // Reached when the read returns normally, which means an out-of-range value was
                // given out as a figure.
                ADD_FAILURE() << "valued";
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.message(), u"The stock value is outside the supported range of amounts"_s);
            }
        }
    }
    rows(u"DELETE FROM products"_s);
    // The other side of the limit: one less than kMoneyLimit is still valued, and exactly.
    addPriced(u"Edge"_s, 1, kMoneyLimit - 1, 1);
    EXPECT_EQ(totals().retailValue, kMoneyLimit - 1);
}

// Differs from the totals, which give zeros when nothing is active: here the list is empty.
TEST_F(StockValuationTest, NoActiveItemsGiveNoCategoryRows)
{
    setProductColumns(addPriced(u"Gone"_s, 1, 2, 3), {{u"is_active"_s, 0}});
    EXPECT_TRUE(byCategory().isEmpty());
}

TEST_F(StockValuationTest, TheLastSupplierIsTheItemsOwnLatestReceivedPurchase)
{
    const QDateTime now = Clock::current().now();
    const QString a = addSupplier(u"Alpha Foods"_s);
    const QString b = addSupplier(u"Beta Trading"_s);
    const QString c = addSupplier(u"Gamma"_s);
    const QString tea = addProduct(u"Tea"_s).id;
    const QString green = addVariant(tea, u"Green"_s, 1);
    const QString black = addVariant(tea, u"Black"_s, 1);
    const QString white = addVariant(tea, u"White"_s, 1);
    const QString milk = addProduct(u"Milk"_s).id;
    const QString cola = addProduct(u"Cola"_s).id;
    const QString rice = addProduct(u"Rice"_s).id;
    // Green was bought a year ago and Black a week ago, from different suppliers. Green must keep
    // its own older supplier, while White, never bought, takes the product's most recent one,
    // which is Black's.
    addPurchase(a, now.addDays(-365), {{tea, green}});
    addPurchase(b, now.addDays(-7), {{tea, black}});
    addPurchase(a, now.addDays(-30), {{milk, std::nullopt}});
    // The two newest purchases of milk are skipped, this one as cancelled and the next for having
    // no supplier, so the answer is Alpha Foods from 30 days ago. Cola has nothing besides such
    // purchases and ends up without a supplier.
    addPurchase(b, now.addDays(-3), {{milk, std::nullopt}, {cola, std::nullopt}}, u"cancelled"_s);
    addPurchase(std::nullopt, now.addDays(-1), {{milk, std::nullopt}, {cola, std::nullopt}});
    addPurchase(c, now.addDays(-2), {{cola, std::nullopt}}, u"cancelled"_s);

    struct Case {
        const char* name;
        QString productId;
        std::optional<QString> variantId;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"its own variant's purchase wins, however old", tea, green, u"Alpha Foods"_s},
        {"a variant bought last week", tea, black, u"Beta Trading"_s},
        {"a variant never bought takes its product's latest", tea, white, u"Beta Trading"_s},
        {"cash and cancelled purchases do not count", milk, std::nullopt, u"Alpha Foods"_s},
        {"only cash and cancelled purchases", cola, std::nullopt, std::nullopt},
        {"never bought", rice, std::nullopt, std::nullopt},
    };
    for (const Case& cs : cases) {
        EXPECT_EQ(lastSupplier(cs.productId, cs.variantId), cs.expected) << cs.name;
    }
}

} // namespace
} // namespace zavod
