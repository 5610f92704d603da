#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zavod {

class WifiTool;

// One IPv4 address of one network adapter, the adapter named as the system reports it.
struct LanAddress {
    QString address;
    QString adapterName;

    bool operator==(const LanAddress&) const = default;
};

// In the order of preference: the position is part of an address's rank.
enum class LanAdapterKind { wifi = 0, wired = 1, unknown = 2, virtual_ = 3 };

// Every IPv4 address of every interface of the machine, loopback and link-local ones left out.
QList<LanAddress> listLanAddresses();

// What kind of adapter an address sits on, from the adapter's name and the address.
LanAdapterKind classifyLanAdapter(const QString& adapterName, const QString& address);

// The addresses a phone could use, best first, each once: private ranges before public ones,
// then Wi-Fi, wired, unknown and virtual adapters, then the range, then numeric order.
QStringList rankLanAddresses(const QList<LanAddress>& addresses);

// The first usable "SSID" value of the Wi-Fi tool's output, or nothing.
std::optional<QString> parseWifiName(const QString& output);

// The name without direction marks and control characters, trimmed; nothing when it is empty
// or could not be decoded.
std::optional<QString> normalizeWifiName(const std::optional<QString>& name);

// The Wi-Fi name from `tool`, run on a worker thread for at most `limit`. Nothing when the tool
// gives nothing; a failure, the limit included, is logged and gives nothing.
QCoro::Task<std::optional<QString>> readWifiName(
    std::shared_ptr<WifiTool> tool, std::chrono::milliseconds limit = std::chrono::milliseconds(12'000));

} // namespace zavod
