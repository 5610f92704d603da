#pragma once

#include "cafe/lan_server_status.h"
#include "cafe/waiter.h"
#include "cafe/waiter_permission.h"
#include "cafe/waiter_repository.h"
#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "core/paged_loader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A page of waiters with the order counts of those listed.
struct WaiterPage {
    QList<Waiter> items;
    int total = 0;
    int page = 1;
    QHash<QString, WaiterOrderCounts> counts;
};

// The state and actions of the waiters screen: one page of waiter accounts with its search and
// show-disabled filter, the order counts of the listed waiters, the phones connected now and the
// addresses phones reach the till at, and the writes on the accounts, each run under `guard`
// (title "waiters.title") with the manageWaiters permission checked as it starts. Everything
// follows the waiters and orders change events, its own writes included. Created when the screen
// opens, closed when it leaves. UI thread only.
class WaitersController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = WaiterRepository::kSearchPageSize;

    explicit WaitersController(QObject* parent = nullptr);
    ~WaitersController() override;

    // Follows the waiters and orders changes and the phone server, then loads the current page
    // under the loading flag.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<bool> loading{false};
    QProperty<bool> busy{false};
    QProperty<QList<Waiter>> waiterList;
    QProperty<int> waiterTotal{0};
    QProperty<int> waiterPage{1};
    QProperty<QString> waiterSearch;
    QProperty<bool> showDisabled{false};
    QProperty<QHash<QString, WaiterOrderCounts>> orderCounts;
    // The phone server's connected phones and "address:port" texts; empty without a server.
    QProperty<QList<ConnectedPhone>> connectedPhones;
    QProperty<QStringList> serverAddresses;
    QProperty<bool> canManageWaiters{false};

    // The page last asked for (or the current one), with the loading flag when `showLoading`.
    QCoro::Task<> reload(bool showLoading = false);
    // The page with its counts; an empty page past the end loads the last one. A failure keeps
    // what is shown; only the newest load writes.
    QCoro::Task<> load(int page);
    QCoro::Task<> changePage(int page);
    // Stores the text trimmed, then page 1.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setShowDisabled(bool show);

    // The counts shown for `waiterId`: 0 and 0 when none were read.
    WaiterOrderCounts countsOf(const QString& waiterId) const;
    int onlineCount(const QString& waiterId) const;

    // Each gives true when it wrote, false when it was refused, already told to the user. For an
    // existing waiter the PIN is written first and stays when the later update fails.
    QCoro::Task<bool> saveWaiter(std::optional<Waiter> waiter, QString fullName,
        std::optional<QString> password, WaiterPermissions permissions, QString phone,
        std::optional<QString> pin, bool removePin, QString username);
    QCoro::Task<bool> resetPassword(Waiter waiter, QString password);
    QCoro::Task<> setActive(Waiter waiter, bool enable);
    QCoro::Task<> signOutDevices(Waiter waiter);
    // The card menu: "edit" and "password" ask the view for their dialog; "signout" and "enable"
    // act at once; "disable" asks first through the registered `DialogService`.
    QCoro::Task<> onCardAction(QString key, Waiter waiter);

Q_SIGNALS:
    void editRequested(const Waiter& waiter);
    void passwordRequested(const Waiter& waiter);

private:
    QCoro::Task<WaiterPage> fetch(int page) const;
    // Follows the registered phone server's properties; empty without one.
    void followPhoneServer();

    WaiterRepository m_waiters;
    ChangeReloader m_changes;
    PagedLoader<WaiterPage> m_pages{kPageSize};
    // Holds the loading flag while a reload that shows it runs.
    LoadSequence m_overlay{&loading};
    // The page last asked for: an event reload asks for it again rather than for the page shown.
    int m_pageWanted = 1;
    QPointer<LanServerStatus> m_server;
};

} // namespace zavod
