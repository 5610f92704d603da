#pragma once

// The generated shop the report benchmarks run on: the sales dataset with cashiers, returns,
// voids and categories, stock movements, customers and expenses added (see reports_bench.cpp).
#include "core/clock.h"
#include "sales_dataset.h"

#include <QDateTime>

namespace zavod {

// ZAVOD_BENCH_SCALE, at least 1: every size is divided by it.
int reportsBenchScale();
// The kept database at 1/`divisor` of the full sizes, made on first use.
bench::CachedSales cachedReportsDataset(int divisor);

// A clock that stands still at the generated data's last evening.
class StillClock final : public Clock {
public:
    explicit StillClock(QDateTime at)
        : m_at(std::move(at))
    {
    }
    QDateTime now() const override { return m_at; }
    qint64 monotonicMs() const override { return 0; }

private:
    QDateTime m_at;
};

} // namespace zavod
