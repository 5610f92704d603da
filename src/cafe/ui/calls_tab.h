#pragma once

#include "cafe/call_log.h"
#include "cafe/ui/orders_tab_list.h"
#include "customer_accounts/customer.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QRect>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zavod {

class OrdersBoardController;
class SearchField;

// One call of the log: the status, the caller (or that the caller is unknown), the number, the
// time, what became of the call and the device, and its actions: the caller's history when the
// call has a customer, a new takeaway or delivery order for the caller.
class CallLogRow final : public OrdersTabRows {
public:
    static constexpr int kHeight = 84;
    static constexpr int kButtonHeight = 34;
    enum class Action { none, history, takeaway, delivery };

    using OnAction = std::function<void(const CallLog&, Action)>;

    explicit CallLogRow(OnAction onAction);

    void setCalls(QList<CallLog> calls) { m_calls = std::move(calls); }
    const QList<CallLog>& calls() const { return m_calls; }
    void setRightToLeft(bool rightToLeft) { m_rtl = rightToLeft; }

    int rowCount() const override { return int(m_calls.size()); }
    int rowHeight(int, int) const override { return kHeight; }
    void clicked(int row, int width, const QPoint& point, const QPoint&) override;
    void paintRow(QPainter& painter, const QRect& card, int row, const QPoint& pointer) const override;

    // The action buttons of the row's card when it is `width` wide, relative to the card, in the
    // order they read; where a click runs them and where they are painted.
    QList<std::pair<Action, QRect>> actionsOf(int row, int width) const;

private:
    QRect mirrored(const QRect& card, const QRect& rect) const;
    int minLeft(const QList<std::pair<Action, QRect>>& actions, const QRect& card) const;
    QList<std::pair<Action, QRect>> buttons(const CallLog& call, const QRect& card) const;

    OnAction m_onAction;
    QList<CallLog> m_calls;
    bool m_rtl = false;
};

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
    const CallLogRow& rows() const { return *m_rows; }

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
