#pragma once

#include "data/row.h"

#include <QStringView>

namespace zavod {

// The index of the column called `name`, or -1 when the result lacks it: for the joined values
// that only some queries of a record read.
inline int optionalColumn(const Row& shape, QStringView name)
{
    return shape.findColumn(name);
}

} // namespace zavod
