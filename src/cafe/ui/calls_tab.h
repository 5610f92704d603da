#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;

namespace zavod {

class CallRows;
class EmptyStateView;
class OrdersBoardController;
class OrdersTabList;
class PaginationBar;
class SearchField;

// The calls of the caller-ID phone on the board: the search by phone or customer name, the calls
// newest first (the caller and when), or an empty state, and past one page the pager.
class CallsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 280;

    explicit CallsTab(OrdersBoardController& controller, QWidget* parent = nullptr);
    ~CallsTab() override;

    SearchField* searchField() const { return m_search; }
    OrdersTabList* list() const { return m_list; }
    EmptyStateView* emptyState() const { return m_empty; }
    PaginationBar* pagination() const { return m_pagination; }
    bool showsEmptyState() const;

private:
    void render();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    std::unique_ptr<CallRows> m_rows;
    OrdersTabList* m_list;
    EmptyStateView* m_empty;
    QStackedWidget* m_stack;
    PaginationBar* m_pagination;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
