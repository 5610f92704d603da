#pragma once

#include "data/base_repository.h"

#include <QDateTime>

namespace zavod {

// Sums over stored sales, returns and expenses for the dashboard and the reports. Each figure is
// a core on the caller's connection, so a repository that needs one inside its own job runs it
// there. No state.
class SalesStatsRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The sum of the active expenses paid from `from` to `to`, both included, in minor units;
    // 0 when there are none.
    static qint64 expensesTotal(Connection& c, const QDateTime& from, const QDateTime& to);
};

} // namespace zavod
