#pragma once

#include <QtGlobal>

namespace zavod {

class Connection;

// How a sale earns loyalty points: the "loyalty_points_per_currency" and
// "currency_decimal_places" settings.
struct LoyaltyRate {
    double pointsPerCurrency = 0.0; // missing, empty or unreadable: 0 (no points)
    int decimals = 2; // missing or unreadable: 2
};

// The two settings as stored now; any connection or transaction.
LoyaltyRate readLoyaltyRate(Connection& c);

// floor(rate × total ÷ 10^decimals) for a total in minor units; 0 for a rate of 0 or below, a
// total below 1 or a result that is not a representable number. The product is computed on
// doubles, where 0.29 × 100.00 lands just below 29, so it is nudged up by 1e-9 before the floor.
// Earning a sale and voiding it both go through here, so the points taken back are those given.
qint64 loyaltyPointsFor(const LoyaltyRate& rate, qint64 total);

} // namespace zavod
