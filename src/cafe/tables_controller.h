#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/cafe_table.h"
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "cafe/table_card_content.h"
#include "cafe/table_form_state.h"
#include "cafe/table_with_order.h"
#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"
#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "core/paged_loader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class RebuildTimer;
class SystemRebuildTimer;

// The floor's choice of a free table to move an order to; nothing when the user chose none.
using ChooseFreeTable = std::function<QCoro::Task<std::optional<CafeTable>>(QList<CafeTable> freeTables)>;
// The floor's choice of a waiter: a waiter id, the empty text for no waiter, or nothing when the
// user chose none.
using ChooseWaiter = std::function<QCoro::Task<std::optional<QString>>(
    QList<Waiter> waiters, std::optional<QString> currentWaiterId)>;

// The state and actions of the tables screen: the floor (every active table with its open
// order, the areas, the active waiters) with its area and status filters, and one page of the
// setup list with its search and show-inactive filter. Everything follows the tables, orders and
// waiters change events, its own writes included; a clock renews `clock` every 15 s so that the
// elapsed times move on without a reload. Every load and every action but open runs under
// `guard` (title "tables.title"). Created when the screen opens, closed when it leaves. UI thread
// only.
class TablesController : public QObject, public TableFormTarget {
    Q_OBJECT
public:
    static constexpr int kPageSize = CafeTableRepository::kSearchPageSize;
    static constexpr std::chrono::seconds kClockPeriod{15};

    // `clockTimer` (not owned) drives the clock when given; a timer of its own otherwise.
    explicit TablesController(RebuildTimer* clockTimer = nullptr, QObject* parent = nullptr);
    ~TablesController() override;

    // Follows the changes, starts the clock, then loads with the loading flag.
    void open();
    // Cancels the subscription and the clock; loads still under way are dropped when they end.
    void close();

    QProperty<bool> loading{false};
    QProperty<bool> busy{false};
    QProperty<QList<TableWithOrder>> floorTables;
    QProperty<QStringList> areas;
    QProperty<std::optional<QString>> areaFilter;
    QProperty<std::optional<TableStatus>> statusFilter;
    QProperty<QList<Waiter>> activeWaiters;
    QProperty<QDateTime> clock;
    QProperty<int> tabIndex{0};
    QProperty<QList<CafeTable>> setupTables;
    QProperty<int> setupTotal{0};
    QProperty<int> setupPage{1};
    QProperty<QString> setupSearch;
    QProperty<bool> showInactive{false};
    QProperty<bool> canManageTables{false};

    // Floor, areas, waiters, the current setup page and `clock`; an area filter whose area is
    // gone is cleared. Only the newest load writes; a failure keeps what is shown.
    QCoro::Task<> load(bool showLoading = false);
    // The setup page; an empty page past the end loads the last one.
    QCoro::Task<> loadSetupPage(int page);
    QCoro::Task<> goToSetupPage(int page);
    // Stores the text trimmed, then page 1.
    QCoro::Task<> setSetupSearch(QString text);
    QCoro::Task<> setShowInactive(bool show);

    // A status chip's tap: that status, or none when it was chosen already.
    void toggleStatusFilter(TableStatus status);
    void setAreaFilter(std::optional<QString> area);

    // The floor tables that pass both filters, in floor order.
    QList<TableWithOrder> visibleTables() const;
    // The number of floor tables in `status`, whatever the filters.
    int countOf(TableStatus status) const;
    // The tables of the floor without an open order, in floor order.
    QList<CafeTable> freeTables() const;

    // True when it wrote; a refusal was already told, and the dialog stays open.
    QCoro::Task<bool> saveTable(std::optional<CafeTable> table, QString name, QString area, int seats,
        std::optional<int> position) override;
    // The number of tables created (also 0), or nothing after a refusal already told.
    QCoro::Task<std::optional<int>> quickAdd(
        QString prefix, int count, QString area, int seats, int firstNumber) override;
    QCoro::Task<> setTableActive(CafeTable table, bool active);

    // A card's menu entry (or, for open, its tap); the choosers are asked first where the action
    // needs a choice, and a choice not made ends the action.
    QCoro::Task<> onCardAction(TableWithOrder table, TableCardAction action);
    // Hands the table to the selling screen once its unsaved cart is settled; not guarded.
    QCoro::Task<> openTableInPos(TableWithOrder table);
    QCoro::Task<> requestBill(TableWithOrder table);
    QCoro::Task<> moveOrder(TableWithOrder table, CafeTable target);
    // `waiterId` empty or none clears the waiter.
    QCoro::Task<> assignWaiter(TableWithOrder table, std::optional<QString> waiterId);
    QCoro::Task<> cancelOrder(TableWithOrder table, QString reason);

    // The questions the card actions ask; unset, an action that needs one does nothing.
    void setChoosers(ChooseFreeTable chooseTable, ChooseWaiter chooseWaiter);
    void setAskCancelReason(AskCancelReason ask) { m_askCancelReason = std::move(ask); }
    void setAskUnsavedCart(AskUnsavedCart ask) { m_askUnsavedCart = std::move(ask); }

private:
    struct Floor {
        QList<TableWithOrder> tables;
        QStringList areas;
        QList<Waiter> waiters;
    };
    QCoro::Task<std::optional<Floor>> fetchFloor();
    void tick();

    CafeTableRepository m_tables;
    OrderRepository m_orders;
    WaiterRepository m_waiters;
    ChangeReloader m_changes;
    LoadSequence m_floorLoads;
    LoadSequence m_overlay{&loading};
    PagedLoader<PagedResult<CafeTable>> m_setupPages{kPageSize};
    // The setup page last asked for: an event reload asks for it again rather than for the page
    // shown, so that a page request still under way is not undone.
    int m_pageWanted = 1;
    std::unique_ptr<SystemRebuildTimer> m_ownTimer;
    QPointer<RebuildTimer> m_timer;
    ChooseFreeTable m_chooseTable;
    ChooseWaiter m_chooseWaiter;
    AskCancelReason m_askCancelReason;
    AskUnsavedCart m_askUnsavedCart;
};

} // namespace zavod
