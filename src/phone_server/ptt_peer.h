#pragma once

namespace zavod {

struct LanSession;

// Two sockets may talk only between different sessions of which exactly one is a caller-ID
// phone: never two waiters, two caller phones, or a session with itself.
bool canTalk(const LanSession& a, const LanSession& b);

} // namespace zavod
