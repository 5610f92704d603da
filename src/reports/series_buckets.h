#pragma once

#include "reports/sales_stats.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace zavod {

// The strftime format of `bucket`, as SQLite applies it to a stored time with 'localtime'.
QString bucketFormat(ReportBucket bucket);

// The keys of a series from `from` to `to` (instants, read in local time) in order: the 24
// hours; every month of a range of at most 120 months; every calendar day of a range of at most
// 366 whole days. A longer or reversed range gives the keys `seen` in the data, sorted. Keys in
// `seen` outside a generated list are dropped.
QStringList fillSeriesBuckets(
    ReportBucket bucket, const QDateTime& from, const QDateTime& to, const QStringList& seen);
// The keys `fillSeriesBuckets` generates for the range whatever the data hold, or nothing for a
// range outside its limits, whose keys only the data can give.
std::optional<QStringList> generatedSeriesKeys(
    ReportBucket bucket, const QDateTime& from, const QDateTime& to);

} // namespace zavod
