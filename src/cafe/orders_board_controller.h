#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/call_log.h"
#include "cafe/call_log_repository.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "customer_accounts/customer_repository.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The state and actions of the orders board: every open order (filtered and searched in
// memory), one page of the order history with its status, type and search filters, and one page
// of the call log with its search; the card actions open an order in the till, show it in detail
// or cancel it. Loads run under `guard` (title "orders.title"); every orders, tables, calls,
// customers or sales change reloads the three lists quietly, and a page, filter or search asked
// for meanwhile wins over what such a reload read. Created when the board opens, closed when it
// leaves. UI thread only.
class OrdersBoardController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = OrderRepository::kBoardPageSize;

    // The questions default to the interface's; tests hand in their own.
    explicit OrdersBoardController(
        QObject* parent = nullptr, AskCancelReason askReason = {}, AskUnsavedCart askUnsaved = {});
    ~OrdersBoardController() override;

    // Follows the changes, then loads under the loading flag.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<int> tab{0}; // 0 open orders, 1 history, 2 calls
    QProperty<bool> loading{false};
    QProperty<bool> busy{false};

    QProperty<QList<Order>> openOrders;
    QProperty<std::optional<QString>> openTypeFilter;
    QProperty<QString> openSearch;
    // What the open tab lists and what its type chips count (before the search and the filter).
    QProperty<QList<Order>> shownOpenOrders;
    QProperty<QMap<QString, int>> openTypeCounts;

    QProperty<QList<Order>> historyOrders;
    QProperty<int> historyTotal{0};
    QProperty<int> historyPage{1};
    QProperty<QString> historySearch;
    QProperty<std::optional<QString>> historyStatus; // "closed", "cancelled" or none for both
    QProperty<std::optional<QString>> historyType;

    QProperty<QList<CallLog>> calls;
    QProperty<int> callsTotal{0};
    QProperty<int> callsPage{1};
    QProperty<QString> callsSearch;

    void setTab(int index);
    void setOpenTypeFilter(std::optional<QString> type);
    void setOpenSearch(const QString& text);

    // The open orders, then the history and calls pages last asked for.
    QCoro::Task<> load(bool showLoading = false);
    // A history page; past the end the last one. A failure keeps what is shown.
    QCoro::Task<> loadHistoryPage(int page);
    QCoro::Task<> setHistoryStatus(std::optional<QString> status);
    QCoro::Task<> setHistoryType(std::optional<QString> type);
    // Stores the text trimmed, then page 1.
    QCoro::Task<> setHistorySearch(QString text);
    QCoro::Task<> loadCallsPage(int page);
    QCoro::Task<> setCallSearch(QString text);

    // The order with its lines as stored now; nothing when it is missing or the read failed.
    QCoro::Task<std::optional<Order>> loadOrderDetail(QString orderId);
    // Reads the order again and asks the view to show it (`orderDetailReady`).
    QCoro::Task<> showOrderDetail(Order order);
    // The card menu: "cancel" asks the reason, then cancels.
    QCoro::Task<> onCardAction(QString action, Order order);
    // True when cancelled; a refusal is already told to the user.
    QCoro::Task<bool> cancelOrder(Order order, QString reason);
    // Hands the order to the till, asking first what becomes of an unsaved cart there.
    QCoro::Task<> openInPos(Order order);

    // The customer of a logged call: by its customer id when it has one, else the active
    // customer its number belongs to. Throws what the reads throw.
    QCoro::Task<std::optional<Customer>> findCallCustomer(CallLog call) const;
    // `findCallCustomer` under `guard`; nothing when it failed.
    QCoro::Task<std::optional<Customer>> openCaller(CallLog call);
    // A new takeaway or delivery order on the till for the caller: needs makeSale; the call
    // enriched again when the call service runs (without it, or when that fails, the till gets
    // the customer and the number but no call to mark handled).
    QCoro::Task<> startOrderFromCall(CallLog call, QString orderType);

Q_SIGNALS:
    void orderDetailReady(const Order& order);

private:
    // What a page read asks for, taken when the read starts.
    struct HistoryQuery {
        std::optional<QString> type;
        std::optional<QString> search;
        QString status;
        int page = 1;
    };
    struct CallsQuery {
        std::optional<QString> search;
        int page = 1;
    };
    HistoryQuery historyQuery() const;
    CallsQuery callsQuery() const;
    QCoro::Task<> reloadAll(LoadTicket openTicket, LoadTicket historyTicket, HistoryQuery history,
        LoadTicket callsTicket, CallsQuery callLog);
    QCoro::Task<PagedResult<Order>> fetchHistoryPage(HistoryQuery query) const;
    QCoro::Task<PagedResult<CallLog>> fetchCallsPage(CallsQuery query) const;
    void applyHistory(const PagedResult<Order>& result);
    void applyCalls(const PagedResult<CallLog>& result);

    OrderRepository m_orders;
    CallLogRepository m_calls;
    CustomerRepository m_customers;
    AskCancelReason m_askReason;
    AskUnsavedCart m_askUnsaved;
    ChangeReloader m_changes;
    LoadSequence m_overlay{&loading};
    LoadSequence m_openLoads;
    LoadSequence m_historyLoads;
    LoadSequence m_callLoads;
    // The pages last asked for: a reload asks for them again rather than for the pages shown.
    int m_historyWanted = 1;
    int m_callsWanted = 1;
};

} // namespace zavod
