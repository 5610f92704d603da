#pragma once

#include "core/change_reloader.h"
#include "sales/invoices_controller.h"
#include "sales/returns_controller.h"
#include "sales/sale_detail_controller.h"
#include "sales/sales_history_types.h"

#include <QDateTime>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class SalesHistorySource;

// The sales history screen: which tab is open, and the loads that span its parts — the first
// load, the reload on a change, a new date range. The invoices tab, the returns tab and the sale
// open in the detail panel each keep their own state; every list takes only the answer of its
// newest load. Follows the sales, returns, customers and users changes while open. Created when
// the screen opens, closed when it leaves. UI thread only.
class SalesHistoryController : public QObject {
    Q_OBJECT
public:
    explicit SalesHistoryController(QObject* parent = nullptr);
    // Reads through `source` instead of a source of its own.
    explicit SalesHistoryController(std::shared_ptr<SalesHistorySource> source, QObject* parent = nullptr);
    ~SalesHistoryController() override;

    // Follows the changes, then loads the cashiers and invoice page 1.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<SalesHistoryTab> openTab{SalesHistoryTab::invoices};

    InvoicesController invoiceTab;
    // Its date range is the invoice tab's.
    ReturnsController returnTab;
    // Its cashier names are the invoice tab's options.
    SaleDetailController detail;

    QCoro::Task<> initialLoad();
    // What a change reloads: the cashiers, the invoice page, the return page when its tab is open
    // and the open sale. Failures reach the caller.
    QCoro::Task<> reloadAll();

    QCoro::Task<> selectTab(SalesHistoryTab tab);
    // Both bounds or neither: instants, both included.
    QCoro::Task<> setDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end);
    QCoro::Task<> clearFilters();
    // Asks for a range of days through the registered `DialogService` (from 1 January five years
    // back to 1 January next year, opening on the range set) and filters by its local day bounds;
    // cancelling changes nothing.
    QCoro::Task<> pickDateRange();
    // Opens the sale a return was taken from on the invoices tab; a missing sale is reported and
    // leaves the tab as it was.
    QCoro::Task<> openOriginalSale(QString saleId);

private:
    // Invoices page 1, then returns page 1 when their tab is open.
    QCoro::Task<> reloadBothLists();

    std::shared_ptr<SalesHistorySource> m_source;
    ChangeReloader m_changes;
};

} // namespace zavod
