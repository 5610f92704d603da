#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

namespace zavod {

class CallRows;
class OrdersBoardController;
class OrdersTabBody;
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
    OrdersTabBody* body() const { return m_body; }

private:
    void render();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    std::unique_ptr<CallRows> m_rows;
    OrdersTabBody* m_body;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
