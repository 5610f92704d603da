#pragma once

#include <QString>

namespace zavod {

// Every quantity handed to a repository (a stock change, an opening or counted stock, a line of a
// sale, a return or an order) is a finite number of at most kQuantityLimit units either way. The
// bound keeps a stock a plain decimal and leaves quantity × price within reach of the money
// range checks rather than past what a double or SQLite's integers hold.
inline constexpr double kQuantityLimit = 1'000'000'000.0;

bool isQuantityInRange(double qty);
// Throws ValidationException "<what> must be a number between -1,000,000,000 and 1,000,000,000"
// for a quantity that is not finite or lies beyond the bound.
void requireQuantityInRange(double qty, const QString& what);

} // namespace zavod
