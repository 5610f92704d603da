/*
 * Checks how many loyalty points a sale total earns, first as bare arithmetic on a rate and a
 * number of decimals, then through the database, where both come from settings stored as text.
 * Both tests walk a table of cases and print the inputs of a case that fails.
 */
#include "customer_accounts/loyalty.h"
#include "sales/sales_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(LoyaltyPoints, FloorOfRateTimesTheTotalInWholeCurrency)
{
    struct Case {
        double rate;
        int decimals;
        qint64 total;
        qint64 points;
    };
    // The total is in the smallest currency unit: 1000 with 2 decimals is 10.00, and at 0.5 a unit
    // earns 5. Part points are dropped, so 19.99 at 1.0 earns 19 and 0.99 at 2.5 (2.475) earns 2.
    const Case cases[] = {
        {0.5, 2, 1000, 5}, {0.29, 2, 10000, 29}, // 28.999999999999996 on doubles without the nudge
        {0.57, 2, 10000, 57}, {1.0, 2, 1999, 19}, {1.0, 0, 5, 5}, {0.1, 3, 30000, 3}, {2.5, 2, 99, 2},
        {0.0, 2, 100000, 0}, {-1.0, 2, 100000, 0}, {1.0, 2, 0, 0}, {1.0, 2, -500, 0},
        {std::numeric_limits<double>::max(), 0, 1000, 0}, // not representable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loyaltyPointsFor(LoyaltyRate{c.rate, c.decimals}, c.total), c.points)
            << "rate " << c.rate << ", decimals " << c.decimals << ", total " << c.total;
    }
}

class LoyaltySettingsTest : public test::SalesTest { };

TEST_F(LoyaltySettingsTest, RateAndDecimalsAreReadFromTheSettings)
{
    struct Case {
        std::optional<QString> rate;
        std::optional<QString> decimals;
        qint64 total;
        qint64 points;
    };
    // Blanks around a number are accepted. Unreadable decimals fall back to 2, as missing ones do,
    // while a missing or unreadable rate earns nothing.
    const Case cases[] = {
        {u"0.5"_s, u"2"_s, 1000, 5},
        {u"0.29"_s, u"2"_s, 10000, 29},
        {u" 1 "_s, u"0"_s, 7, 7},
        {u"1"_s, std::nullopt, 1999, 19}, // missing decimals: 2
        {u"1"_s, u"two"_s, 1999, 19},
        {u"0"_s, u"2"_s, 1000, 0},
        {u""_s, u"2"_s, 1000, 0},
        {u"plenty"_s, u"2"_s, 1000, 0},
        {u"nan"_s, u"2"_s, 1000, 0},
        {std::nullopt, u"2"_s, 1000, 0},
    };
    for (const Case& c : cases) {
        // Both settings are set for every case, so none runs on the values of the case before it.
        setSetting(u"loyalty_points_per_currency"_s, c.rate);
        setSetting(u"currency_decimal_places"_s, c.decimals);
        const qint64 points = test::await(repo.db().run(
            [total = c.total](Connection& conn) { return SaleRepository::loyaltyPointsFor(conn, total); }));
        EXPECT_EQ(points, c.points) << "rate " << c.rate.value_or(u"(none)"_s).toStdString() << ", decimals "
                                    << c.decimals.value_or(u"(none)"_s).toStdString();
    }
}

} // namespace
} // namespace zavod
