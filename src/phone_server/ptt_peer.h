#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zavod {

struct LanSession;
struct Waiter;

// Two sockets may talk only between different sessions of which exactly one is a caller-ID
// phone: never two waiters, two caller phones, or a session with itself.
bool canTalk(const LanSession& a, const LanSession& b);

// How a peer is shown to the others: the waiter's full name, else the device's name, else the
// socket's remote address.
QString pttPeerName(
    const LanSession& session, const std::optional<Waiter>& waiter, const QString& remoteAddress);

// {"peerId", "kind", "name"} of one socket's session.
nlohmann::ordered_json pttPeerInfo(
    const LanSession& session, const std::optional<Waiter>& waiter, const QString& remoteAddress);

} // namespace zavod
