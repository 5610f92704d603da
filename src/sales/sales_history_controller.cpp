/*
 * Coordinates the invoices list, the returns list and the open sale, which all read through one
 * shared source. The invoice tab holds the date range and the cashier names that the other two
 * parts work with, so a new range is written there and both lists then reload or are marked stale.
 * The loads are coroutines on the UI thread, and the controller can be destroyed while one waits.
 * For that reason each takes a QPointer to itself and checks it before touching members after a
 * wait.
 */
#include "sales/sales_history_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "sales/sales_history_source.h"

#include <QDebug>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

SalesHistoryController::SalesHistoryController(QObject* parent)
    : SalesHistoryController(std::make_shared<SalesHistorySource>(), parent)
{
}

// Members are built in the order of their declaration: the invoice tab comes first because the
// other two are given its properties, and m_source comes last, so the pointer is moved only after
// the three parts have taken it.
SalesHistoryController::SalesHistoryController(std::shared_ptr<SalesHistorySource> source, QObject* parent)
    : QObject(parent)
    , invoiceTab(source)
    , returnTab(source, invoiceTab.rangeStart, invoiceTab.rangeEnd)
    , detail(source, invoiceTab.cashierOptions)
    , m_source(std::move(source))
{
}

SalesHistoryController::~SalesHistoryController() = default;

void SalesHistoryController::open()
{
    // Following starts before the first load, so a change made while that load runs is noticed
    // too.
    m_changes.follow(this, {DataDomain::sales, DataDomain::returns, DataDomain::customers, DataDomain::users},
        u"SalesHistoryController.reloadAll"_s, [this] { return reloadAll(); });
    runDetached(u"SalesHistoryController.initialLoad"_s, initialLoad());
}

void SalesHistoryController::close()
{
    // The subscription stops first, so no change can start a reload on parts that are already
    // closed.
    m_changes.stop();
    invoiceTab.close();
    returnTab.close();
    detail.close();
}

QCoro::Task<> SalesHistoryController::initialLoad()
{
    QPointer<SalesHistoryController> self(this);
    // Without the cashier names the invoices still load: their rows show the user ids.
    co_await guard(
        this, [this] { return invoiceTab.loadCashiers(); }, trKey(u"salesHistory.errSalesHistory"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    co_await invoiceTab.loadInvoices(1);
}

// Keeps the pages the user is on instead of going back to page 1. Nothing is caught here, so a
// load that throws also skips the loads after it.
QCoro::Task<> SalesHistoryController::reloadAll()
{
    QPointer<SalesHistoryController> self(this);
    co_await invoiceTab.loadCashiers();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await invoiceTab.loadInvoicesPage(invoiceTab.salesPage.value());
    if (!stillAlive(self)) {
        co_return;
    }
    if (openTab.value() == SalesHistoryTab::returns) {
        co_await returnTab.fetchReturnsPage(returnTab.returnsPage.value());
        if (!stillAlive(self)) {
            co_return;
        }
    } else {
        // The hidden list may miss what changed; it loads again when its tab opens.
        returnTab.markReturnsStale(returnTab.returnsPage.value());
    }
    // Read only after the lists are done, so a sale opened or closed during those waits is taken
    // into account.
    if (const std::optional<Sale>& sale = detail.openSale.value()) {
        co_await detail.loadSaleDetail(sale->id);
    }
}

QCoro::Task<> SalesHistoryController::selectTab(SalesHistoryTab tab)
{
    if (openTab.value() == tab) {
        co_return;
    }
    // Set before the load, so the tab switches at once and the returns arrive later. Choosing the
    // tab that is already open loads nothing.
    openTab = tab;
    if (tab != SalesHistoryTab::returns) {
        co_return;
    }
    co_await returnTab.loadOnShow();
}

QCoro::Task<> SalesHistoryController::setDateRange(
    std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    // Both bounds are set before any load starts, so no query of this call mixes a new start with
    // an old end.
    invoiceTab.rangeStart = start;
    invoiceTab.rangeEnd = end;
    co_await reloadBothLists();
}

QCoro::Task<> SalesHistoryController::clearFilters()
{
    invoiceTab.resetFilters();
    co_await reloadBothLists();
}

QCoro::Task<> SalesHistoryController::pickDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "SalesHistoryController: no dialog service to pick a date range";
        co_return;
    }
    QPointer<SalesHistoryController> self(this);
    // The limits follow the local year: in 2024 the choice runs from 1 January 2019 to 1 January
    // 2025.
    const int year = Clock::current().now().toLocalTime().date().year();
    DateRangeRequest request;
    request.first = QDate(year - 5, 1, 1);
    request.last = QDate(year + 1, 1, 1);
    const std::optional<QDateTime>& start = invoiceTab.rangeStart.value();
    const std::optional<QDateTime>& end = invoiceTab.rangeEnd.value();
    if (start && end) {
        request.initial = {start->toLocalTime().date(), end->toLocalTime().date()};
    }
    const std::optional<DateRange> chosen = co_await dialogs->pickDateRange(std::move(request));
    if (!chosen || !stillAlive(self)) {
        co_return;
    }
    // The picked days become instants, the last one reaching to the end of its day, so picking the
    // same day twice covers that whole day.
    co_await setDateRange(startOfDay(chosen->start.startOfDay()), endOfDay(chosen->end.startOfDay()));
}

// Both lists restart at page 1, since a page number of the former filter may lie past the end of
// the new result.
QCoro::Task<> SalesHistoryController::reloadBothLists()
{
    QPointer<SalesHistoryController> self(this);
    if (openTab.value() != SalesHistoryTab::returns) {
        // Returns of the former range must not show when their tab opens.
        returnTab.markReturnsStale(1);
    }
    co_await invoiceTab.loadInvoices(1);
    if (stillAlive(self) && openTab.value() == SalesHistoryTab::returns) {
        co_await returnTab.loadReturns(1);
    }
}

QCoro::Task<> SalesHistoryController::openOriginalSale(QString saleId)
{
    QPointer<SalesHistoryController> self(this);
    const std::optional<std::optional<Sale>> found = co_await guard(
        this, [source = m_source, saleId] { return source->saleById(saleId); },
        trKey(u"salesHistory.errInvoice"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    // The outer optional is empty when the read failed, the inner one when no sale has this id.
    if (!found || !*found) {
        notifyError(
            trKey(u"salesHistory.notifyInvoiceTitle"_s), trKey(u"salesHistory.notifyOriginalSaleNotFound"_s));
        co_return;
    }
    openTab = SalesHistoryTab::invoices;
    co_await detail.openSaleDetail(**found);
}

} // namespace zavod
