#pragma once

#include "core/change_reloader.h"
#include "core/paged_loader.h"
#include "customer_accounts/customer.h"
#include "data/base_repository.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The purchase history of one customer: every sale made to them, newest first, a page of 20 at a
// time, and the lines of the sales the user unfolded, each read once. One per open history dialog,
// registered under "history-<customer id>"; follows the sales, returns and orders changes until
// closed. UI thread only.
class CustomerHistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit CustomerHistoryController(Customer customer, QObject* parent = nullptr);
    ~CustomerHistoryController() override;

    // The registry tag of a customer's history.
    static QString tagFor(const QString& customerId);

    const Customer& customer() const { return m_customer; }

    // Follows the changes (each reloads the page shown), then loads page 1.
    void open();
    // Cancels the subscription; reads still under way are dropped when they end.
    void close();

    QProperty<bool> loading{false};
    QProperty<QList<Sale>> sales;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QHash<QString, QList<SaleItem>>> itemsBySale;

    // A page below 1 reads page 1; a page past the end while sales remain reads the new last
    // page. A failure is shown under "customers.history.title" and keeps the page shown.
    QCoro::Task<> loadPage(int pageNumber);
    // The lines of `saleId`, read only while they are not held yet; a failure stores nothing, so
    // the next call reads again.
    QCoro::Task<> loadItems(QString saleId);
    bool hasItems(const QString& saleId) const { return itemsBySale.value().contains(saleId); }

private:
    Customer m_customer;
    SaleRepository m_sales;
    ChangeReloader m_changes;
    PagedLoader<PagedResult<Sale>> m_pages{kPageSize, &loading};
    QSet<QString> m_itemReads; // sales whose lines are being read
    bool m_closed = false;
};

} // namespace zavod
