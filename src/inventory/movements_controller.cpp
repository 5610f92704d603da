/*
 * Keeps the journal page and its filters in step. A filter setter stores its value first and then
 * loads page 1, because the old page number means nothing in a differently filtered list; paging
 * keeps the filters. Both end in `loadMovements`, which reads the filters afresh and lets only the
 * newest request write the result. `reload` takes the same path without a guard, so its caller has
 * to catch what it throws.
 */
#include "inventory/movements_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

MovementDateRange MovementDateRange::ofDays(QDate first, QDate last)
{
    // Noon stands for the day because a clock change can skip midnight in some time zones; the
    // helpers then move to the day's two ends.
    return {startOfDay(QDateTime(first, QTime(12, 0), Qt::LocalTime)),
        endOfDay(QDateTime(last, QTime(12, 0), Qt::LocalTime))};
}

DateRangeRequest movementRangeRequest(QDate today, const std::optional<MovementDateRange>& current)
{
    DateRange initial;
    if (current) {
        // Converted to local time before the date is taken: a start held as 19:00 UTC is already
        // the next day at UTC+5, and the picker would otherwise open one day early.
        initial = DateRange{current->start.toLocalTime().date(), current->end.toLocalTime().date()};
    }
    return DateRangeRequest{QDate(today.year() - 5, 1, 1), initial, QDate(today.year() + 1, 1, 1), QString()};
}

QString movementDateRangeLabel(const std::optional<MovementDateRange>& range)
{
    if (!range) {
        return trKey(u"inventory.movements.anyDate"_s);
    }
    // Isolated, so that the two dates keep their order inside right-to-left text.
    return ltrIsolate(formatDate(range->start) + u" \u2013 "_s + formatDate(range->end));
}

MovementsController::MovementsController(DatabaseService& db, QObject* parent)
    : QObject(parent)
    , m_movements(db)
{
}

QCoro::Task<> MovementsController::reload()
{
    co_await loadMovements(m_movementsWanted);
}

void MovementsController::close()
{
    m_movementLoads.invalidate();
}

MovementFilter MovementsController::movementFilter() const
{
    MovementFilter filter;
    if (const std::optional<StockItem> item = movementItemFilter.value()) {
        filter.productId = item->productId;
        filter.variantId = item->variantId;
    }
    filter.type = movementTypeFilter.value();
    if (const std::optional<MovementDateRange> range = movementDateRange.value()) {
        filter.from = range->start;
        filter.to = range->end;
    }
    return filter;
}

QCoro::Task<> MovementsController::loadMovements(int page)
{
    QPointer<MovementsController> self(this);
    const LoadTicket ticket = m_movementLoads.begin();
    // Noted before the wait, so that a reload starting meanwhile asks for this page. If the load
    // throws, the number stays and the next reload tries the same page again.
    m_movementsWanted = page;
    const MovementFilter filter = movementFilter();
    MovementsPage answer = co_await m_movements.listMovementsWithNames(page, filter);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // The names go in first because a change of `movements` can redraw the rows at once, and a row
    // whose product id is not in the map shows "…".
    productNames = std::move(answer.productNames);
    movements = std::move(answer.page.items);
    movementsTotal = answer.page.total;
    movementsPage = answer.page.page;
    m_movementsWanted = answer.page.page;
}

QCoro::Task<> MovementsController::reloadMovementsFromStart()
{
    co_await guard(
        this, [this] { return loadMovements(1); }, trKey(u"inventory.notify.movements"_s));
}

QCoro::Task<> MovementsController::setMovementTypeFilter(std::optional<QString> type)
{
    movementTypeFilter = std::move(type);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> MovementsController::setMovementProductFilter(std::optional<StockItem> item)
{
    movementItemFilter = std::move(item);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> MovementsController::setMovementDateRange(std::optional<MovementDateRange> range)
{
    movementDateRange = std::move(range);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> MovementsController::clearMovementFilters()
{
    // All three are emptied before the single load; going through the setters would start one load
    // for each.
    movementTypeFilter = std::nullopt;
    movementItemFilter = std::nullopt;
    movementDateRange = std::nullopt;
    co_await reloadMovementsFromStart();
}

QCoro::Task<> MovementsController::pickMovementDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    QPointer<MovementsController> self(this);
    const QDate today = Clock::current().now().toLocalTime().date();
    const std::optional<DateRange> days
        = co_await dialogs->pickDateRange(movementRangeRequest(today, movementDateRange.value()));
    // A dismissed dialog leaves the present filter alone. The controller may also have been
    // destroyed while the dialog was open, so nothing of it is touched before this test.
    if (!days || !stillAlive(self)) {
        co_return;
    }
    co_await setMovementDateRange(MovementDateRange::ofDays(days->start, days->end));
}

QCoro::Task<> MovementsController::goToMovementsPage(int page)
{
    co_await guard(
        this, [this, page] { return loadMovements(page); }, trKey(u"inventory.notify.movements"_s));
}

bool MovementsController::hasMovementFilters() const
{
    // Tests whether a value is present, not what it holds: a type filter with an empty text still
    // counts as set.
    return movementTypeFilter.value() || movementItemFilter.value() || movementDateRange.value();
}

} // namespace zavod
