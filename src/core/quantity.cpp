#include "core/quantity.h"

#include "core/errors.h"

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

bool isQuantityInRange(double qty)
{
    // Written so that a NaN, which fails every comparison, is out of range.
    return std::abs(qty) <= kQuantityLimit;
}

void requireQuantityInRange(double qty, const QString& what)
{
    if (!isQuantityInRange(qty)) {
        throw ValidationException(what + u" must be a number between -1,000,000,000 and 1,000,000,000"_s);
    }
}

} // namespace zavod
