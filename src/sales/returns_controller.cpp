/*
 * Loads pages of returns and remembers which page must be read again. Each load takes a ticket,
 * and its result is kept only if that ticket is still current when the data arrives. Marking the
 * page stale loads nothing by itself; the reload waits until the tab is shown.
 */
#include "sales/returns_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"
#include "sales/sales_history_source.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

ReturnsController::ReturnsController(std::shared_ptr<SalesHistorySource> source,
    const QProperty<std::optional<QDateTime>>& rangeStart,
    const QProperty<std::optional<QDateTime>>& rangeEnd, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_rangeStart(rangeStart)
    , m_rangeEnd(rangeEnd)
{
}

ReturnsController::~ReturnsController() = default;

void ReturnsController::close()
{
    m_returnLoads.invalidate();
}

QCoro::Task<> ReturnsController::loadReturns(int page)
{
    // Held as a local, so the busy flag covers the whole guarded load.
    const LoadTicket busy = m_returnBusy.begin();
    co_await guard(
        this, [this, page] { return fetchReturnsPage(page); }, trKey(u"salesHistory.errReturns"_s));
}

QCoro::Task<> ReturnsController::fetchReturnsPage(int page)
{
    // The controller may be destroyed during the wait. The local copy keeps the source alive, and
    // `self` is tested before any member is touched.
    QPointer<ReturnsController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_returnLoads.begin();
    const PagedResult<SaleReturn> result = co_await source->listReturns(
        kPageSize, page, std::nullopt, m_rangeStart.value(), m_rangeEnd.value());
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    returns = result.items;
    returnsTotal = result.total;
    returnsPage = result.page;
    // Cleared only by a load that was kept, so after a failed or dropped one the next opening
    // tries again.
    m_reloadPage.reset();
}

QCoro::Task<> ReturnsController::loadOnShow()
{
    if (returns.value().isEmpty()) {
        co_await loadReturns(1);
    } else if (m_reloadPage) {
        co_await loadReturns(*m_reloadPage);
    }
}

void ReturnsController::markReturnsStale(int page)
{
    // A load under way may carry data from before the change, so its result is dropped.
    m_returnLoads.invalidate();
    // A range change asks for page 1; a later data change does not take that back.
    m_reloadPage = m_reloadPage ? qMin(*m_reloadPage, page) : page;
}

} // namespace zavod
