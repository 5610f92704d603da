#pragma once

#include "cafe/call_log.h"
#include "customer_accounts/customer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zavod {

class CallLogRow;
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
    // The customer of the call (`OrdersBoardController::openCaller`); nothing when none or failed.
    QCoro::Task<std::optional<Customer>> openCaller(CallLog call);
    OrdersTabBody* body() const { return m_body; }

private:
    void render();
    void act(const CallLog& call, int action);
    QCoro::Task<> showHistoryOf(CallLog call);

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    std::unique_ptr<CallLogRow> m_rows;
    OrdersTabBody* m_body;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
