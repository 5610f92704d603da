/*
 * Reads the loyalty settings and turns a sale's total into whole points. Callers first get a
 * LoyaltyRate from the database and then pass it to the calculation, which needs no connection.
 */
#include "customer_accounts/loyalty.h"

#include "data/connection.h"

#include <QString>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kRateKey = u"loyalty_points_per_currency"_s;
const QString kDecimalsKey = u"currency_decimal_places"_s;

// Decimal products such as 0.29 × 100 fall a few ulps short of the whole number they stand for.
constexpr double kNudge = 1e-9;
// 2^63: the first magnitude that does not fit in qint64.
constexpr double kPointsLimit = 9223372036854775808.0;

} // namespace

LoyaltyRate readLoyaltyRate(Connection& c)
{
    LoyaltyRate rate;
    Result result
        = c.select(u"SELECT key, value FROM app_settings WHERE key IN (?, ?)"_s, {kRateKey, kDecimalsKey});
    const int key = result.column(u"key");
    const int value = result.column(u"value");
    while (result.next()) {
        const Row& row = result.row();
        // Skipping a NULL leaves the default already set in `rate`.
        if (row.isNull(value)) {
            continue;
        }
        bool ok = false;
        if (row.text(key) == kRateKey) {
            const double parsed = row.text(value).toDouble(&ok);
            rate.pointsPerCurrency = ok && std::isfinite(parsed) ? parsed : 0.0;
        } else {
            const int parsed = row.text(value).toInt(&ok);
            rate.decimals = ok ? parsed : 2;
        }
    }
    return rate;
}

qint64 loyaltyPointsFor(const LoyaltyRate& rate, qint64 total)
{
    // Written as a negation so that a NaN rate also gives 0.
    if (!(rate.pointsPerCurrency > 0.0) || total < 1) {
        return 0;
    }
    // With a rate of 0.29, a total of 10000 and 2 decimals the product is 28.999999999999996; the
    // nudge lifts it past 29 before the floor.
    const double points = std::floor(
        rate.pointsPerCurrency * (static_cast<double>(total) / std::pow(10.0, rate.decimals)) + kNudge);
    // Converting a double of this size to qint64 is undefined, so the test must come before the
    // cast.
    if (!std::isfinite(points) || points >= kPointsLimit) {
        return 0;
    }
    return static_cast<qint64>(points);
}

} // namespace zavod
