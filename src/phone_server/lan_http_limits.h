#pragma once

#include <chrono>

namespace zavod {

// What the phone listener accepts before it does any work for a connection. Each limit, when
// passed, closes the connection; none of them changes the reply to a well-formed phone request.
// Tests and benchmarks may raise or shorten them.
struct LanHttpLimits {
    // Request line and header fields together, and the number of fields.
    int maxHeadBytes = 16 * 1024;
    int maxHeaderFields = 100;
    // A head must be complete this long after its first byte; a body this long after its head.
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds bodyTimeout{30'000};
    // A kept-alive connection with no request in progress.
    std::chrono::milliseconds idleTimeout{30'000};
    // A peer that takes none of a reply for this long is dropped.
    std::chrono::milliseconds writeStallTimeout{30'000};
    // How long a closing connection waits for the peer to take the last reply and hang up.
    std::chrono::milliseconds lingerTimeout{1'000};
    int maxConnections = 1024;
    int maxConnectionsPerPeer = 64;
};

} // namespace zavod
