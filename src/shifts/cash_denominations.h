#pragma once

#include <QList>

namespace zavod {

// The notes and coins a drawer is counted in, in minor units, ascending: the values 0.01 … 200 of
// the currency as whole minor units at `decimals` (0..4, clamped), each listed once; values
// below the smallest unit are left out.
QList<qint64> cashDenominations(int decimals);
// The same for the current money settings.
QList<qint64> cashDenominations();

} // namespace zavod
