/*
 * Builds the relay part of a phone's configuration: which relay URLs to try, with which
 * credentials, and how long a talk may last. TurnIceServers asks its source functions at each
 * call, filters and orders the addresses through buildTurnUrls(), and has the signer issue
 * credentials once there is a URL to go with them. A source function that was not set counts as
 * having nothing to give.
 */
#include "relay/turn_ice_servers.h"

#include "relay/turn_credentials.h"

#include <QHash>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxTurnUrls = 6;

// The first three parts of a dotted four-part text, or nothing.
std::optional<QString> prefixOf(const QString& address)
{
    // Only the number of parts is checked, not that they are numbers. An IPv6 address without dots
    // gives one part and so no prefix.
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    return parts.mid(0, 3).join(u'.');
}

} // namespace

QString formatTurnEndpoint(const TurnEndpoint& endpoint)
{
    return endpoint.address + u':' + QString::number(endpoint.port);
}

QStringList buildTurnUrls(
    const QString& clientAddress, const QList<TurnEndpoint>& endpoints, const QStringList& rankedAddresses)
{
    // If two endpoints share an address, the later one replaces the earlier.
    QHash<QString, TurnEndpoint> byAddress;
    for (const TurnEndpoint& endpoint : endpoints) {
        byAddress.insert(endpoint.address, endpoint);
    }
    const std::optional<QString> phonePrefix = prefixOf(clientAddress);
    QList<TurnEndpoint> near;
    QList<TurnEndpoint> far;
    // Ranked order is kept within both lists. Without a phone prefix everything goes to `far`,
    // which leaves the plain ranking.
    for (const QString& address : rankedAddresses) {
        const auto found = byAddress.constFind(address);
        if (found == byAddress.cend()) {
            continue;
        }
        (phonePrefix && prefixOf(address) == phonePrefix ? near : far).append(*found);
    }
    near.append(far);
    QStringList urls;
    // The cut comes after joining, so near addresses push out far ones: with 2 near and 5 far, the
    // last far one is dropped.
    for (const TurnEndpoint& endpoint : near.mid(0, kMaxTurnUrls)) {
        urls.append(u"turn:"_s + formatTurnEndpoint(endpoint) + u"?transport=udp"_s);
    }
    return urls;
}

int maxTalkSeconds(std::chrono::milliseconds talkLimit)
{
    // 1,500 ms gives 2 and 0 ms gives 1.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(talkLimit).count();
    return static_cast<int>(std::max<decltype(seconds)>(seconds, 1));
}

TurnIceServers::TurnIceServers(Sources sources, std::chrono::milliseconds talkLimit)
    : m_sources(std::move(sources))
    , m_talkLimit(talkLimit)
{
}

const TurnCredentialSigner* TurnIceServers::signer() const
{
    return m_sources.signer ? m_sources.signer() : nullptr;
}

QStringList TurnIceServers::urlsFor(const QString& clientAddress) const
{
    const std::optional<QList<TurnEndpoint>> endpoints
        = m_sources.endpoints ? m_sources.endpoints() : std::nullopt;
    if (!endpoints) {
        return {};
    }
    return buildTurnUrls(
        clientAddress, *endpoints, m_sources.rankedAddresses ? m_sources.rankedAddresses() : QStringList());
}

nlohmann::ordered_json TurnIceServers::iceServersFor(
    const QString& sessionId, const QString& clientAddress) const
{
    nlohmann::ordered_json servers = nlohmann::ordered_json::array();
    const QStringList urls = urlsFor(clientAddress);
    if (const TurnCredentialSigner* turnSigner = signer(); turnSigner && !urls.isEmpty()) {
        const TurnCredentials credentials = turnSigner->issue(sessionId);
        nlohmann::ordered_json entry;
        entry["urls"] = nlohmann::ordered_json::array();
        for (const QString& url : urls) {
            entry["urls"].push_back(url.toStdString());
        }
        entry["username"] = credentials.username.toStdString();
        entry["credential"] = credentials.credential.toStdString();
        servers.push_back(std::move(entry));
    }
    nlohmann::ordered_json config;
    config["iceServers"] = std::move(servers);
    config["maxTalkSeconds"] = maxTalkSeconds(m_talkLimit);
    return config;
}

} // namespace zavod
