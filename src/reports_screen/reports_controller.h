#pragma once

#include "core/change_reloader.h"
#include "core/dialog_service.h"
#include "core/load_sequence.h"
#include "reports/report_rows.h"
#include "reports/reports_repository.h"
#include "reports/sales_stats.h"
#include "reports/sales_stats_repository.h"
#include "reports_screen/report_document.h"
#include "reports_screen/report_range.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace zavod {

class ReportExporter;

// The three entries of the export menu, in its order.
enum class ReportExportFormat { pdf, excel, print };

struct ReportExportMenuEntry {
    ReportExportFormat format = ReportExportFormat::pdf;
    QString value; // "pdf", "excel", "print"
    QString label; // translated
};
QList<ReportExportMenuEntry> reportExportMenu();

// The state of the "/reports" screen: the open tab, the range, each tab's figures and paged
// lists with their pages, segments and search, and the exporting flag. Only the open tab is
// loaded; it is reloaded quietly when sales, returns, expenses, stock, purchases, customers,
// suppliers, products, categories or users change. Each value takes the answer of its newest
// request only. Created when the route opens, closed when it leaves. UI thread only.
class ReportsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kTopProducts = SalesStatsRepository::kMaxTopProducts;

    explicit ReportsController(QObject* parent = nullptr);
    ~ReportsController() override;

    // Follows the data changes, then loads the open tab with the busy flag.
    void open();
    // Cancels the subscription; loads still under way end without writing.
    void close();

    // Screen.
    QProperty<bool> loading{false}; // the busy overlay
    QProperty<ReportTab> tab{ReportTab::sales};
    QProperty<ReportRangePreset> preset{ReportRangePreset::thisMonth};
    QProperty<std::optional<DateRange>> customRange;
    QProperty<bool> exporting{false};

    // Sales.
    QProperty<QList<SalesBucket>> salesSeries;
    QProperty<QList<CategorySalesRow>> categoryRevenue;
    QProperty<QList<TopProductRow>> topProducts;
    QProperty<qint64> netRevenue{0};
    QProperty<qint64> salesCount{0};
    QProperty<QList<CashierSalesRow>> cashierRows;
    QProperty<int> cashierTotal{0};
    QProperty<int> cashierPage{1};

    // Profit.
    QProperty<QList<ProfitTrendPoint>> profitTrend;
    QProperty<qint64> profitRevenue{0};
    QProperty<qint64> profitCostOfGoods{0};
    QProperty<qint64> profitExpenses{0};

    // Inventory.
    QProperty<std::optional<ReportStockSummary>> stockSummary;
    QProperty<QList<MovementTypeRow>> movementsByType;
    QProperty<QList<StockValuationRow>> valuationRows;
    QProperty<int> valuationTotal{0};
    QProperty<int> valuationPage{1};
    QProperty<QString> inventorySearch;
    QProperty<QList<DeadStockRow>> deadStockRows;
    QProperty<int> deadStockTotal{0};
    QProperty<int> deadStockPage{1};
    QProperty<bool> showDeadStock{false};

    // Expenses.
    QProperty<QList<ExpenseByCategoryRow>> expensesByCategory;
    QProperty<QList<ExpenseTrendPoint>> expenseTrend;
    QProperty<qint64> expensesTotal{0};

    // Customers.
    QProperty<QList<CustomerReportRow>> customerRows;
    QProperty<int> customerTotal{0};
    QProperty<int> customerPage{1};
    QProperty<bool> topCustomers{false};
    QProperty<qint64> customerDebt{0};

    // Suppliers.
    QProperty<QList<SupplierReportRow>> supplierRows;
    QProperty<int> supplierTotal{0};
    QProperty<int> supplierPage{1};
    QProperty<bool> suppliersByVolume{false};
    QProperty<qint64> owedToSuppliers{0};

    // The instants of the current range at the clock's time, and its bucket.
    std::pair<QDateTime, QDateTime> rangeBounds() const;
    ReportBucket bucketForRange() const;
    QString rangeLabel() const;

    // The open tab's loader under `guard` ("reports.errorTitle"); the busy flag only when asked.
    QCoro::Task<> load(bool showBusy = false);
    QCoro::Task<> loadSalesTab();
    QCoro::Task<> loadProfitTab();
    QCoro::Task<> loadInventoryTab();
    QCoro::Task<> loadExpensesTab();
    QCoro::Task<> loadCustomersTab();
    QCoro::Task<> loadSuppliersTab();
    // One page of a list; a page past the end while rows remain gives the last page.
    QCoro::Task<> loadCashiersPage(int page);
    QCoro::Task<> loadValuationPage(int page);
    QCoro::Task<> loadDeadStockPage(int page);
    QCoro::Task<> loadCustomersPage(int page);
    QCoro::Task<> loadSuppliersPage(int page);
    // The keys of the sales series of the range, on which the expense and profit trends lie.
    QCoro::Task<QStringList> bucketKeys(QDateTime from, QDateTime to, ReportBucket bucket) const;

    // Opens `next` and loads it with the busy flag; the open tab again does nothing.
    QCoro::Task<> selectTab(ReportTab next);
    // A preset other than custom (custom is ignored); the current one again reloads too.
    QCoro::Task<> setPreset(ReportRangePreset next);
    QCoro::Task<> setCustomRange(DateRange days);
    void resetPages();
    QCoro::Task<> setCustomersSegment(bool top);
    QCoro::Task<> setSuppliersSegment(bool byVolume);
    QCoro::Task<> setInventorySegment(bool deadStock);
    QCoro::Task<> setInventorySearch(QString text);
    QCoro::Task<> goToCashiersPage(int page);
    QCoro::Task<> goToValuationPage(int page);
    QCoro::Task<> goToDeadStockPage(int page);
    QCoro::Task<> goToCustomersPage(int page);
    QCoro::Task<> goToSuppliersPage(int page);

    // The range chip's menu: the eight presets, the current one marked.
    QList<ReportPresetMenuEntry> presetMenu() const;
    // What the menu gave: nothing does nothing, custom asks for days, another preset is set.
    QCoro::Task<> choosePreset(std::optional<ReportRangePreset> chosen);
    // Asks the registered `DialogService` for days; cancelling changes nothing.
    QCoro::Task<> pickCustomRange();

    // The document of the open tab from the state held now; starts no query.
    ReportDocument buildDocument() const;
    // Builds the document and exports it under `guard` ("reports.exportErrorTitle") with the
    // exporting flag; a request while one runs is ignored.
    QCoro::Task<> exportReport(ReportExportFormat format);
    // The exporter `exportReport` uses (a fake, in tests).
    void setExporter(std::shared_ptr<const ReportExporter> exporter);

private:
    bool writable(const LoadTicket& ticket) const;
    void invalidateLoads();
    QCoro::Task<> loadOpenTab();

    SalesStatsRepository m_stats;
    ReportsRepository m_reports;
    std::shared_ptr<const ReportExporter> m_exporter;
    ChangeReloader m_changes;
    // Up while a load asked to show the overlay runs.
    LoadSequence m_busyLoads{&loading};
    // The newest request for each group of values wins.
    LoadSequence m_salesLoads;
    LoadSequence m_profitLoads;
    LoadSequence m_inventoryLoads;
    LoadSequence m_expenseLoads;
    LoadSequence m_customerLoads;
    LoadSequence m_supplierLoads;
    LoadSequence m_cashierPages;
    LoadSequence m_valuationPages;
    LoadSequence m_deadStockPages;
    LoadSequence m_customerPages;
    LoadSequence m_supplierPages;
    // The page each list was last asked for, which a reload of its tab asks for again even
    // before that answer has arrived.
    struct RequestedPages {
        int cashiers = 1;
        int valuation = 1;
        int deadStock = 1;
        int customers = 1;
        int suppliers = 1;
    };
    RequestedPages m_requested;
    bool m_closed = false;
};

} // namespace zavod
