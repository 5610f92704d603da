#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace zavod {

class TurnCredentialSigner;

// The address and bound port of one listening socket of the relay.
struct TurnEndpoint {
    QString address;
    quint16 port = 0;

    bool operator==(const TurnEndpoint& other) const = default;
};

// "address:port".
QString formatTurnEndpoint(const TurnEndpoint& endpoint);

// The "turn:" URLs for a phone at `clientAddress`: the server's addresses, in their ranked order,
// that have a listening endpoint; those in the phone's own /24 first (an IPv4 phone only); at
// most six.
QStringList buildTurnUrls(
    const QString& clientAddress, const QList<TurnEndpoint>& endpoints, const QStringList& rankedAddresses);

// "maxTalkSeconds" of a talk limit: whole seconds rounded up, at least 1.
int maxTalkSeconds(std::chrono::milliseconds talkLimit);

// What the phone server tells a phone about the relay in its "ptt.config". Reads the signer, the
// relay's endpoints and the server's addresses through the functions it is given, at each call,
// so it always describes the relay as it is now.
class TurnIceServers {
public:
    struct Sources {
        // Null until the TURN secret is loaded.
        std::function<const TurnCredentialSigner*()> signer;
        // Nothing while no relay server exists.
        std::function<std::optional<QList<TurnEndpoint>>()> endpoints;
        // The server's LAN addresses in ranked order.
        std::function<QStringList()> rankedAddresses;
    };

    static constexpr std::chrono::milliseconds kDefaultTalkLimit{60'000};

    explicit TurnIceServers(Sources sources, std::chrono::milliseconds talkLimit = kDefaultTalkLimit);

    const TurnCredentialSigner* signer() const;
    // Empty without a relay server.
    QStringList urlsFor(const QString& clientAddress) const;
    // {"iceServers": [...], "maxTalkSeconds": n} for the phone of the session at the address:
    // one entry {"urls", "username", "credential"} with credentials issued for the session, or
    // an empty list (and nothing issued) without a relay, its URLs or the signer.
    nlohmann::ordered_json iceServersFor(const QString& sessionId, const QString& clientAddress) const;

private:
    Sources m_sources;
    std::chrono::milliseconds m_talkLimit;
};

} // namespace zavod
