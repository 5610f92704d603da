#pragma once

#include "core/load_sequence.h"
#include "sales/sale_return.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class SalesHistorySource;

// The returns tab of the sales history screen: a page of the returns of the date range, and
// whether it still matches what is stored. Only the newest load writes the page. Owned by the
// screen's `SalesHistoryController`, which decides when it reloads. UI thread only.
class ReturnsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    // The date range is read from `rangeStart` and `rangeEnd` (the invoices tab's bounds) at each
    // load; both must outlive this controller.
    ReturnsController(std::shared_ptr<SalesHistorySource> source,
        const QProperty<std::optional<QDateTime>>& rangeStart,
        const QProperty<std::optional<QDateTime>>& rangeEnd, QObject* parent = nullptr);
    ~ReturnsController() override;

    // Loads still under way are dropped when they end.
    void close();

    // The current page of returns.
    QProperty<QList<SaleReturn>> returns;
    QProperty<int> returnsTotal{0};
    QProperty<int> returnsPage{1};
    QProperty<bool> loadingReturns{false};

    // Under `guard`, with the return busy flag.
    QCoro::Task<> loadReturns(int page);
    QCoro::Task<> fetchReturnsPage(int page);
    // The tab has just opened: page 1 when nothing is shown yet, else the page marked stale, if any.
    QCoro::Task<> loadOnShow();
    // The returns shown no longer match: the tab loads `page` again when it opens.
    void markReturnsStale(int page);

private:
    std::shared_ptr<SalesHistorySource> m_source;
    const QProperty<std::optional<QDateTime>>& m_rangeStart;
    const QProperty<std::optional<QDateTime>>& m_rangeEnd;
    // The page a return list loaded for another range (page 1), or before a change it did not
    // follow (its own page), loads again when its tab opens.
    std::optional<int> m_reloadPage;
    // The busy sequence keeps the flag up until the last overlapping guarded load has ended.
    LoadSequence m_returnLoads;
    LoadSequence m_returnBusy{&loadingReturns};
};

} // namespace zavod
