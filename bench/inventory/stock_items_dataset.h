#pragma once

#include "data/connection.h"

#include <QString>

namespace zavod::bench {

// The owner the inventory benchmarks write as.
inline const QString kUserId = QStringLiteral("bench-user");

// Keeps the first products of the generated catalogue (in the order they were written) up to
// exactly `items` active stock items, drops the rest and adds the benchmark's user, in one
// transaction.
void trimCatalogue(Connection& c, int items);

} // namespace zavod::bench
