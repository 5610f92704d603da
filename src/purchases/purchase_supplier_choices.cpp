/*
 * Fills the observable `suppliers` list and fills it again after supplier changes. Each reload
 * reads all pages in one database job and stores the result only if the object still exists, the
 * read succeeded and no newer reload has begun.
 */
#include "purchases/purchase_supplier_choices.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

PurchaseSupplierChoices::PurchaseSupplierChoices(QObject* parent)
    : QObject(parent)
{
}

QList<Supplier> PurchaseSupplierChoices::readAll(Connection& c)
{
    QList<Supplier> all;
    for (int page = 1;; ++page) {
        const PagedResult<Supplier> result
            = SupplierRepository::listSuppliers(c, page, kPageSize, false, std::nullopt);
        all.append(result.items);
        // Either test ends the loop: a short page is the last one, and reaching the total saves
        // reading an empty page. With 400 suppliers it stops after page 2.
        if (result.items.size() < kPageSize || all.size() >= result.total) {
            return all;
        }
    }
}

QCoro::Task<> PurchaseSupplierChoices::start()
{
    // Following starts before the first read, so a change made during that read is noticed.
    m_reloader.follow(this, {DataDomain::suppliers}, u"PurchaseSupplierChoices.reload"_s,
        [this]() -> QCoro::Task<> { return reload(); });
    co_await reload();
}

QCoro::Task<> PurchaseSupplierChoices::reload()
{
    const LoadTicket ticket = m_loads.begin();
    QPointer<PurchaseSupplierChoices> self(this);
    std::optional<QList<Supplier>> read = co_await guard(
        this, [this] { return m_repository.db().run([](Connection& c) { return readAll(c); }); },
        trKey(u"purchases.errorTitle"_s));
    if (!stillAlive(self) || !read || !ticket.isCurrent()) {
        co_return;
    }
    suppliers = std::move(*read);
}

} // namespace zavod
