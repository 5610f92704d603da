#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;

namespace zavod {

class OrderCardRows;
class OrdersBoardController;
class OrdersTabBody;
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
    const OrderCardRows& rows() const { return *m_rows; }
    OrdersTabBody* body() const { return m_body; }

private:
    void render();
    void renderChoosers();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    QComboBox* m_type;
    QComboBox* m_status;
    std::unique_ptr<OrderCardRows> m_rows;
    OrdersTabBody* m_body;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
