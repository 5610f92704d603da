#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

class LanServerService;

// Which phone app a pairing code is for: the waiter app connects and then signs in, the
// caller-ID app pairs with the pairing code carried in its link.
enum class LanQrTarget { waiter, caller };

// Why a card shows a message instead of a code.
enum class LanQrProblem { off, notRunning, starting, failed, noAddress };

// The phone server's state as far as a pairing code depends on it.
struct PairingQrSource {
    enum class State { stopped, starting, running, error };

    bool enabled = true;
    State state = State::stopped;
    std::optional<QString> startError;
    QString serverId;
    QString serverName;
    std::optional<QString> wifiName;
    // The running listener's port, or the configured one while none runs.
    int port = 0;
    // Ranked, best first.
    QStringList lanAddresses;
    QString pairingCode;
};

// What one card shows: a link, or the reason there is none, with the texts around the code.
struct PairingQrPayload {
    LanQrTarget target = LanQrTarget::waiter;
    std::optional<QString> link;
    std::optional<LanQrProblem> problem;
    std::optional<QString> error;
    QString serverName;
    std::optional<QString> wifiName;
    int port = 0;
    QStringList addresses;
    // The caller card's code; nothing for the waiter card.
    std::optional<QString> pairingCode;

    bool operator==(const PairingQrPayload&) const = default;
};

// The most addresses a link carries.
constexpr qsizetype kMaxQrAddresses = 6;
// A server name longer than this many code points is cut in a link.
constexpr qsizetype kMaxQrServerName = 40;

// The form a query value takes in a link: the UTF-8 bytes with letters, digits and "-._~" kept,
// a space as "+", every other byte as "%" and two upper-case hexadecimal digits.
QString encodeQueryComponent(const QString& text);

// The ranked addresses a link carries: only the private ones when there are any, at most six.
QStringList preferredQrAddresses(const QStringList& rankedAddresses);

// "zozidozo://<path>?v=1&id=…&name=…&port=…&ip=…[&ssid=…][&code=…]". The addresses are joined by
// bare commas; "ssid" is left out for a blank Wi-Fi name, "code" when no code is given.
QString pairingLink(const QString& path, const QStringList& addresses, const QString& serverName, int port,
    const QString& serverId, const std::optional<QString>& wifiName,
    const std::optional<QString>& pairingCode);

// The card of `target` for a server in `source`'s state: the first problem that keeps a phone from
// using a code (off, then the server's state, then a missing id or code, then no address), else
// the link.
PairingQrPayload buildPairingQrPayload(const PairingQrSource& source, LanQrTarget target);
// The same from the service's current values.
PairingQrSource pairingQrSource(const LanServerService& service);
PairingQrPayload buildPairingQrPayload(const LanServerService& service, LanQrTarget target);

} // namespace zavod
