/*
 * Scales a fixed list of face values to whole minor units for a given number of decimals; the form
 * without a parameter takes that number from the current money settings.
 */
#include "shifts/cash_denominations.h"

#include "core/money.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zavod {

namespace {

constexpr std::array<double, 12> kFaceValues{0.01, 0.05, 0.1, 0.25, 0.5, 1, 5, 10, 20, 50, 100, 200};

} // namespace

QList<qint64> cashDenominations(int decimals)
{
    const int d = std::clamp(decimals, 0, 4);
    const double scale = std::pow(10.0, d);
    QList<qint64> list;
    for (const double value : kFaceValues) {
        const double minorUnits = value * scale;
        // The nudge lifts products such as 0.05 × 10 that land a hair under a half.
        const auto minor = static_cast<qint64>(std::round(minorUnits + std::max(minorUnits * 4e-13, 1e-9)));
        // At 1 decimal 0.01 rounds to 0 and is dropped, while 0.05 and 0.1 both give 1, which is
        // listed once. At 0 decimals 0.5 would round up to 1, so fractions are dropped by face
        // value instead.
        if (minor <= 0 || (d == 0 && value < 1) || list.contains(minor)) {
            continue;
        }
        list.append(minor);
    }
    std::sort(list.begin(), list.end());
    return list;
}

QList<qint64> cashDenominations()
{
    return cashDenominations(currentMoneySettings().decimals);
}

} // namespace zavod
