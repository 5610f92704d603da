#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QStackedWidget;

namespace zavod {

class EmptyStateView;
class OrderCardRows;
class OrdersBoardController;
class OrdersTabList;
class PaginationBar;
class SearchField;

// The paid and cancelled orders of the board, a page at a time: the search, the type and status
// choosers, the cards or an empty state, and past one page the pager.
class OrderHistoryTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 280;

    explicit OrderHistoryTab(OrdersBoardController& controller, QWidget* parent = nullptr);
    ~OrderHistoryTab() override;

    SearchField* searchField() const { return m_search; }
    QComboBox* typeChooser() const { return m_type; }
    QComboBox* statusChooser() const { return m_status; }
    OrdersTabList* list() const { return m_list; }
    const OrderCardRows& rows() const { return *m_rows; }
    EmptyStateView* emptyState() const { return m_empty; }
    PaginationBar* pagination() const { return m_pagination; }
    bool showsEmptyState() const;

private:
    void render();
    void renderChoosers();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    QComboBox* m_type;
    QComboBox* m_status;
    std::unique_ptr<OrderCardRows> m_rows;
    OrdersTabList* m_list;
    EmptyStateView* m_empty;
    QStackedWidget* m_stack;
    PaginationBar* m_pagination;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
