#pragma once

#include "cafe/lan_server_status.h"
#include "core/change_event_bus.h"
#include "data/settings_repository.h"
#include "phone_server/lan_http_limits.h"
#include "phone_server/lan_network_info.h"
#include "phone_server/lan_server_settings.h"
#include "phone_server/lan_timer.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QProperty>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace zavod {

class LanApi;
class LanDiscoveryResponder;
class LanHttpRequest;
class LanHttpServer;
class LanLiveChannel;
class LanPttPeers;
class WifiTool;

enum class LanServerState { stopped, starting, running, error };

struct LanServerOptions {
    // The program listens on every IPv4 address; tests bind loopback.
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Bound instead of the configured port when set (0: any free port), so that programs that
    // run the whole start-up side by side do not meet on one port.
    std::optional<quint16> portOverride;
    LanHttpLimits limits;
    // System timers when empty.
    LanTimerFactory timers;
    // The machine's addresses; `listLanAddresses` when empty.
    std::function<QList<LanAddress>()> addressLister;
    // The Wi-Fi tool; the system's when empty.
    std::shared_ptr<WifiTool> wifiTool;
    std::chrono::milliseconds wifiReadLimit{12'000};
    // Discovery listens on `bindAddress` at this port, fixed in the program.
    quint16 discoveryPort = 8788;
    int discoveryProbesPerSecond = 10;
};

// The till's phone server: reads its settings, runs the HTTP listener while the server is
// enabled in a café mode, routes the phones' requests to the API, and turns change events into
// pushes after short delays of its own. Registered for the program's life under its own type
// and as the `LanServerStatus` the screens read. UI thread.
//
// The live channel, pushes, discovery, talk floors and relay are reached through the virtual
// steps below, which do nothing here: the features behind them plug in by overriding them.
class LanServerService : public LanServerStatus {
    Q_OBJECT
public:
    using ServiceInterfaces = std::tuple<LanServerStatus>;

    static constexpr std::chrono::milliseconds kMenuPushDelay{300};
    static constexpr std::chrono::milliseconds kTablesPushDelay{120};
    static constexpr std::chrono::milliseconds kCallsPushDelay{150};
    static constexpr std::chrono::milliseconds kCallsAfterOrdersDelay{1000};
    static constexpr std::chrono::milliseconds kAddressRefreshPeriod{30'000};

    // Without options: the process's defaults (`setDefaultOptions`), else the program's.
    explicit LanServerService(std::optional<LanServerOptions> options = std::nullopt);
    ~LanServerService() override;

    // Loads the settings, follows the bus's raw stream when it is registered, refreshes the
    // addresses without waiting, and starts when enabled. Fails only when the settings read does.
    QCoro::Task<LanServerService*> init();
    // What services made without options use from now on. Test programs point them at loopback.
    static void setDefaultOptions(const LanServerOptions& options);
    // Stops following the bus and stops the server (not awaited).
    void close();

    // Reads the whole settings table into the state and saves the values it had to make.
    QCoro::Task<> loadSettings();
    bool isEnabled() const;
    // Starts the listener when none runs. Never throws: a failure ends in the error state.
    QCoro::Task<> start();
    QCoro::Task<> stop();
    // Stop, then start when enabled, then a forced network refresh.
    QCoro::Task<> restart();

    void onDataChange(const DataChangeEvent& event);
    // Appends one settings reload to the chain: runs never overlap and follow event order.
    void queueSettingsReload();

    QString pairingCode() const { return currentPairingCode.value(); }
    // Tells every live socket of the session why it ends ("logged_out", "unpaired") and closes
    // it with 4001.
    virtual void revokeClientSockets(const QString& sessionId, const QString& reason);
    const LanServerSettings& settings() const { return m_settings; }
    // The port the listener is bound to, or the configured one.
    quint16 listeningPort() const;
    bool hasListener() const { return bool(m_listener); }
    int openConnections() const;

    nlohmann::ordered_json buildServerInfo() const;
    nlohmann::ordered_json buildDiscoveryReply() const;
    bool isDiscoveryBound() const;
    // The entry of every HTTP request.
    QCoro::Task<> handleRequest(std::shared_ptr<LanHttpRequest> request);
    // Made at its first use.
    LanApi& api();
    // The phones' WebSockets.
    LanLiveChannel& liveChannel() { return *m_live; }
    // Between the start and the end of a stop: closes then start no peer clean-up.
    bool isStopping() const { return m_stopping; }

    static constexpr std::chrono::milliseconds kNetworkInfoQuietTime{5000};

    // A network-info refresh, not forced; not awaited.
    void refreshNetworkInfo() override;
    // The addresses and the Wi-Fi name together. A refresh in flight is shared; one that ended
    // less than 5 s ago is not repeated unless forced.
    QCoro::Task<> refreshNetworkInfo(bool force);
    // Reads the Wi-Fi name into `wifiName`. Never throws.
    QCoro::Task<> refreshWifiName();
    // Rebuilds the connected-phones list from the live sockets.
    void refreshConnectedPhones();

    QProperty<LanServerState> serverState{LanServerState::stopped};
    QProperty<std::optional<QString>> lastStartError;
    QProperty<bool> enabled{true};
    QProperty<QString> currentPairingCode;
    QProperty<std::optional<QString>> wifiName;
    QProperty<QString> serverId;
    QProperty<QString> serverName{QStringLiteral("ZAVOD POS")};
    QProperty<int> turnPort{LanServerSettings::kDefaultTurnPort};
    QProperty<QStringList> relayEndpoints;
    QProperty<std::optional<QString>> relayErrors;

Q_SIGNALS:
    void networkInfoRefreshEnded();

protected:
    // The steps the live channel, discovery, talk floors and the relay fill in. Here: nothing.

    // "/ws": the live channel's upgrade.
    virtual QCoro::Task<> handleLiveChannel(std::shared_ptr<LanHttpRequest> request);
    virtual void pushMenuChanged();
    // The tables push: tables and the orders waiting in `pendingOrderIds`.
    virtual QCoro::Task<> pushOrderChanges();
    virtual void pushCallsChanged();
    virtual void pushWaiterChange(const DataChangeEvent& event);
    // A new hello to every socket after the server information changed.
    virtual void sendHelloToAll();
    virtual bool hasCallerSocket() const;
    // Closes every live socket for a stop (1001 "server stopping").
    virtual QCoro::Task<> closeClientsForStop();
    virtual void bindDiscovery();
    virtual void closeDiscovery();
    virtual void clearTalkFloors() { }
    virtual QCoro::Task<> syncTurnRelay() { co_return; }
    virtual QCoro::Task<> stopRelay() { co_return; }
    // Lists and ranks the addresses and publishes them when they changed. Never throws.
    virtual QCoro::Task<> refreshAddresses();
    // The settings table; the one read of `loadSettings`.
    virtual QCoro::Task<QHash<QString, QString>> readSettingsTable();

    // In the order they first arrived.
    QStringList& pendingOrderIds() { return m_pendingOrderIds; }

private:
    friend class LanLiveChannel;
    friend class LanPttPeers;

    void scheduleMenuChanged();
    void scheduleTablesPush();
    void scheduleCallsChanged(std::chrono::milliseconds delay);
    QCoro::Task<> runSettingsReloads();
    QCoro::Task<> reloadSettings();
    std::string serverInfoForComparison() const;
    std::unique_ptr<LanTimer> makeTimer(bool repeating);

    LanServerOptions m_options;
    LanServerSettings m_settings;
    SettingsRepository m_settingsStore;
    std::unique_ptr<LanApi> m_api;
    std::unique_ptr<LanHttpServer> m_listener;
    std::unique_ptr<LanDiscoveryResponder> m_discovery;
    std::unique_ptr<LanLiveChannel> m_live;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<LanTimer> m_tablesTimer;
    std::unique_ptr<LanTimer> m_menuTimer;
    std::unique_ptr<LanTimer> m_callsTimer;
    std::optional<qint64> m_callsDueMs;
    std::unique_ptr<LanTimer> m_addressTimer;
    QStringList m_pendingOrderIds;
    int m_queuedReloads = 0;
    bool m_reloadRunning = false;
    bool m_stopping = false;
    bool m_networkRefreshRunning = false;
    std::optional<qint64> m_networkRefreshEndedMs;
};

// The registered phone server, or null.
LanServerService* lanServerServiceOrNull();

} // namespace zavod
