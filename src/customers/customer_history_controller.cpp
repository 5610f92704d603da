/*
 * Reads a customer's sales page by page and the lines of single sales on demand, and publishes
 * both through properties. open() subscribes before it starts the first read, and a later change
 * reloads whichever page is shown at that moment. Both coroutines hold a QPointer over their
 * suspension and drop the result if the controller was destroyed or closed meanwhile.
 */
#include "customers/customer_history_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

CustomerHistoryController::CustomerHistoryController(Customer customer, QObject* parent)
    : QObject(parent)
    , m_customer(std::move(customer))
{
}

CustomerHistoryController::~CustomerHistoryController() = default;

QString CustomerHistoryController::tagFor(const QString& customerId)
{
    return u"history-"_s + customerId;
}

void CustomerHistoryController::open()
{
    m_changes.follow(this, {DataDomain::sales, DataDomain::returns, DataDomain::orders},
        u"CustomerHistoryController.loadPage"_s, [this] { return loadPage(page.value()); });
    runDetached(u"CustomerHistoryController.loadPage"_s, loadPage(1));
}

void CustomerHistoryController::close()
{
    // Item reads do not go through m_pages, so invalidating the pages cannot stop them; this flag
    // does.
    m_closed = true;
    m_changes.stop();
    m_pages.invalidate();
}

QCoro::Task<> CustomerHistoryController::loadPage(int pageNumber)
{
    QPointer<CustomerHistoryController> self(this);
    SaleQuery query;
    query.customerId = m_customer.id;
    auto fetch = [repository = m_sales, query](
                     int number) { return repository.listSales(query, kPageSize, number); };
    const std::optional<PagedResult<Sale>> result = co_await m_pages.load(
        this, BaseRepository::clampPage(pageNumber), fetch, trKey(u"customers.history.title"_s));
    if (!stillAlive(self) || !result || m_closed) {
        co_return;
    }
    sales = result->items;
    total = result->total;
    page = result->page;
}

QCoro::Task<> CustomerHistoryController::loadItems(QString saleId)
{
    if (hasItems(saleId) || m_itemReads.contains(saleId) || m_closed) {
        co_return;
    }
    QPointer<CustomerHistoryController> self(this);
    m_itemReads.insert(saleId);
    const std::optional<QList<SaleItem>> items = co_await guard(
        this, [repository = m_sales, saleId] { return repository.itemsOfSale(saleId); },
        trKey(u"customers.history.title"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    // Cleared before the failure check; otherwise a failed read would block later attempts for
    // this sale.
    m_itemReads.remove(saleId);
    if (!items || m_closed) {
        co_return;
    }
    // Changed as a copy and assigned back, because assigning to the property is what notifies its
    // bindings.
    QHash<QString, QList<SaleItem>> held = itemsBySale.value();
    held.insert(saleId, *items);
    itemsBySale = held;
}

} // namespace zavod
