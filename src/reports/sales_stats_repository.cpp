#include "reports/sales_stats_repository.h"

#include "core/clock.h"

namespace zavod {

using namespace Qt::StringLiterals;

qint64 SalesStatsRepository::expensesTotal(Connection& c, const QDateTime& from, const QDateTime& to)
{
    Result result = c.select(u"SELECT COALESCE(SUM(amount), 0) AS total FROM expenses "
                             u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ?"_s,
        {dateParam(from), dateParam(to)});
    return firstIntOrZero(result, u"total");
}

} // namespace zavod
