/*
 * Declares the page widgets of the report screen in layers: a scrolling layout that places cards,
 * charts and tables, a base that ties a page to the controller, and one class per tab that owns
 * the choice of widgets and fills them in refresh(). Cards reach the page through a builder
 * function, so they can be made again without placing the charts and tables again. Changes in the
 * controller arrive through the stored watches, and scheduleRefresh() leads from them to the tab's
 * own refresh().
 */
#pragma once

#include "reports/ui/report_widgets.h"
#include "reports_screen/report_range.h"
#include "reports_screen/report_tab_model.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace zavod {

// Forward declarations are enough here because the header handles these types only through
// pointers and references. Code that calls a method on what trend() or cashiers() returns includes
// the widget's own header.
class AppDataTable;
class CategoryShareList;
class ReportBarChart;
class ReportLineChart;
class ReportsController;
class SegmentedChoice;

// The page of every report tab: in a vertical scroll view with a 16 px margin, the summary cards,
// the chart panels and the table sections, 16 px apart. Wide from 980 px of width.
class ReportTabLayout : public QWidget {
    Q_OBJECT
public:
    using CardBuilder = std::function<QList<ReportCardSpec>()>;

    ReportTabLayout(ReportTab tab, QWidget* parent = nullptr);

    // Places the tab's pieces; `cards` runs on every `rebuildCards`.
    void setSections(CardBuilder cards, const QList<ReportPanelRow::Panel>& charts,
        const QList<ReportSectionPanel*>& tables);
    void rebuildCards();

    ReportTab tab() const { return m_tab; }
    bool isWide() const { return m_wide; }
    KpiCardGrid* cardGrid() const { return m_cards; }
    ReportPanelRow* panelRow() const { return m_row; }
    // Returns a reference to the member, so it must not be kept beyond the life of the page.
    const QList<ReportSectionPanel*>& tableSections() const { return m_tables; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ReportTab m_tab;
    // Empty until setSections() supplies it; calling an empty std::function throws
    // std::bad_function_call, so the sections have to be set before the cards are rebuilt.
    CardBuilder m_cardBuilder;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    KpiCardGrid* m_cards;
    // Starts null, so a caller of panelRow() has to allow for null while no row has been placed.
    ReportPanelRow* m_row = nullptr;
    QList<ReportSectionPanel*> m_tables;
    bool m_wide = true;
};

// The base of the six tabs: the controller and the watches that rebuild the tab.
class ReportTabPage : public ReportTabLayout {
    Q_OBJECT
public:
    // refresh() is still pure while this constructor runs and the tab's widgets do not exist yet,
    // so the first refresh belongs in the derived constructor, after its widgets are made.
    ReportTabPage(ReportsController& controller, ReportTab tab, QWidget* parent = nullptr);
    ~ReportTabPage() override;

    // Shows the controller's values now.
    virtual void refresh() = 0;

protected:
    // Refreshes once the values that change together have all changed.
    void scheduleRefresh();

    // Turns null by itself when the controller is destroyed, which can happen before the page
    // goes; test it before use in refresh() and in delayed work.
    QPointer<ReportsController> m_controller;
    // A QPropertyNotifier stays subscribed only while it exists. One that is not stored here ends
    // at once, and clearing the vector or destroying the page ends them all.
    std::vector<QPropertyNotifier> m_watches;

private:
    // Private, so a tab asks for a delayed refresh through scheduleRefresh() and cannot change the
    // flag directly.
    bool m_refreshPending = false;
};

// The products in the given order with quantity, revenue and profit, or "reports.noSalesInRange".
class TopProductsTable : public ReportPlainTable {
    Q_OBJECT
public:
    explicit TopProductsTable(QWidget* parent = nullptr);
    void setProducts(const QList<TopProductRow>& rows);
};

// The stock movements of the range by type, or "reports.noStockMovementsInRange".
class MovementsByTypeTable : public ReportPlainTable {
    Q_OBJECT
public:
    explicit MovementsByTypeTable(QWidget* parent = nullptr);
    void setMovements(const QList<MovementTypeRow>& rows);
};

class SalesReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit SalesReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    ReportLineChart* trend() const { return m_trend; }
    CategoryShareList* categories() const { return m_categories; }
    TopProductsTable* topProducts() const { return m_top; }
    AppDataTable* cashiers() const { return m_cashiers; }

private:
    // These pointers have no initial value, so the constructor must assign all four before
    // refresh() or an accessor is used. The same holds for the widget pointers of the other tabs.
    ReportLineChart* m_trend;
    CategoryShareList* m_categories;
    TopProductsTable* m_top;
    AppDataTable* m_cashiers;
};

class ProfitReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit ProfitReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    ReportLineChart* trend() const { return m_trend; }
    ReportPlainTable* periods() const { return m_periods; }

private:
    ReportLineChart* m_trend;
    // A plain table puts its rows on a single page with no pagination bar, and shows a message in
    // place of the table when there are none.
    ReportPlainTable* m_periods;
};

class ExpensesReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit ExpensesReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    ReportBarChart* trend() const { return m_trend; }
    CategoryShareList* categories() const { return m_categories; }
    ReportPlainTable* table() const { return m_table; }

private:
    ReportBarChart* m_trend;
    CategoryShareList* m_categories;
    ReportPlainTable* m_table;
};

class InventoryReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit InventoryReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    MovementsByTypeTable* movements() const { return m_movements; }
    AppDataTable* valuation() const { return m_valuation; }
    AppDataTable* deadStock() const { return m_deadStock; }
    SegmentedChoice* segment() const { return m_segment; }
    ReportSectionPanel* section() const { return m_section; }

private:
    MovementsByTypeTable* m_movements;
    AppDataTable* m_valuation;
    AppDataTable* m_deadStock;
    SegmentedChoice* m_segment;
    // The heading can be changed in place with setTitle() and setSubtitle(), without building the
    // panel again.
    ReportSectionPanel* m_section;
};

class CustomersReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit CustomersReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    AppDataTable* table() const { return m_table; }
    SegmentedChoice* segment() const { return m_segment; }
    ReportSectionPanel* section() const { return m_section; }

private:
    AppDataTable* m_table;
    SegmentedChoice* m_segment;
    ReportSectionPanel* m_section;
};

class SuppliersReportTab : public ReportTabPage {
    Q_OBJECT
public:
    explicit SuppliersReportTab(ReportsController& controller, QWidget* parent = nullptr);
    void refresh() override;
    AppDataTable* table() const { return m_table; }
    SegmentedChoice* segment() const { return m_segment; }
    ReportSectionPanel* section() const { return m_section; }

private:
    AppDataTable* m_table;
    SegmentedChoice* m_segment;
    ReportSectionPanel* m_section;
};

} // namespace zavod
