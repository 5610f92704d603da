/*
 * Declares a screen that owns its parts as child widgets and follows the controller's open tab.
 * The getters hand out pointers that stay owned by the view, so callers must not delete them.
 */
#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QStackedWidget;

namespace zavod {

class InvoicesTable;
class ReturnsTable;
class SaleDetailPanel;
class SalesFilterBar;
class SalesHistoryController;
class SalesHistoryTabBar;

// The sales history screen: the tab switch, the filters and the table of the open tab.
class SalesHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit SalesHistoryView(SalesHistoryController& controller, QWidget* parent = nullptr);

    SalesHistoryTabBar* tabBar() const { return m_tabs; }
    SalesFilterBar* filterBar() const { return m_filters; }
    InvoicesTable* invoicesTable() const { return m_invoices; }
    ReturnsTable* returnsTable() const { return m_returns; }
    QStackedWidget* pages() const { return m_pages; }
    SaleDetailPanel* detailPanel() const { return m_detail; }

private:
    void render();

    // Weak, because the view does not own the controller; it reads as null once the controller is
    // destroyed.
    QPointer<SalesHistoryController> m_controller;
    SalesHistoryTabBar* m_tabs;
    SalesFilterBar* m_filters;
    InvoicesTable* m_invoices;
    ReturnsTable* m_returns;
    QStackedWidget* m_pages;
    SaleDetailPanel* m_detail;
    // Declared last, so it is destroyed first and no tab change reaches render() while the other
    // members are going away.
    QPropertyNotifier m_tabWatch;
};

} // namespace zavod
