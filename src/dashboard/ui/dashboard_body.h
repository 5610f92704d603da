#pragma once

#include <QPointer>
#include <QProperty>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace zavod {

class DailySalesLineChart;
class DashboardCard;
class DashboardCardPair;
class DashboardController;
class DashboardExpiryCard;
class DashboardKpiGrid;
class MonthlySalesBarChart;
class PaginationBar;

// The dashboard's board, top to bottom: the KPI cards, the expiry card in retail mode, the daily
// and monthly charts, the payment mix and the best sellers, and the low-stock list. Each piece is
// rebuilt (coalesced) when the controller values it shows change; the chart cards sit side by
// side from 980 pixels wide.
class DashboardBody : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBody(DashboardController& controller, QWidget* parent = nullptr);
    ~DashboardBody() override;

    DashboardKpiGrid* kpiGrid() const { return m_kpis; }
    // Null in café mode.
    DashboardExpiryCard* expiryCard() const;
    DashboardCardPair* chartPair() const { return m_charts; }
    DashboardCardPair* mixPair() const { return m_mix; }
    DashboardCard* dailyCard() const { return m_daily; }
    DashboardCard* monthlyCard() const { return m_monthly; }
    DashboardCard* paymentsCard() const { return m_payments; }
    DashboardCard* topProductsCard() const { return m_top; }
    DashboardCard* lowStockCard() const { return m_lowStock; }
    // Null while the list fits one page.
    PaginationBar* lowStockPager() const;
    DailySalesLineChart* dailyChart() const;
    MonthlySalesBarChart* monthlyChart() const;
    bool isWide() const;

    // Builds now what a change scheduled.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Piece : unsigned {
        kpis = 1,
        charts = 2,
        payments = 4,
        top = 8,
        lowStock = 16,
        expiry = 32,
        all = 63
    };

    void schedule(unsigned pieces);
    void buildKpis();
    void buildCharts();
    void buildPayments();
    void buildTop();
    void buildLowStock();
    void placeExpiryCard();

    QPointer<DashboardController> m_controller;
    QVBoxLayout* m_column;
    DashboardKpiGrid* m_kpis;
    QPointer<DashboardExpiryCard> m_expiryCard;
    DashboardCard* m_daily;
    DashboardCard* m_monthly;
    DashboardCard* m_payments;
    DashboardCard* m_top;
    DashboardCard* m_lowStock;
    DashboardCardPair* m_charts;
    DashboardCardPair* m_mix;
    QPointer<PaginationBar> m_pager;
    QPointer<DailySalesLineChart> m_dailyChart;
    QPointer<MonthlySalesBarChart> m_monthlyChart;
    QTimer m_rebuild;
    unsigned m_dirty = 0;
    std::vector<QPropertyNotifier> m_watches;
    std::optional<QPropertyNotifier> m_modeWatch;
};

} // namespace zavod
