// The phones of the push benchmark, in a process of their own so that they do not share the
// server's event loop: N sockets to 127.0.0.1:<port> that read what the server pushes. Each time
// every socket has received one more message containing the marker text, prints
//   ROUND <n> <steady clock in ns>
// (the steady clock is the system's monotonic clock, which the server's process reads too).
// Usage:
//   lan_push_client ws <port> <marker> <token file>   one WebSocket per line of the file, at /ws
//   lan_push_client plain <port> <marker> <count>      plain connections, messages ending in "\n"
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Peer {
    int fd = -1;
    std::string received;
    bool upgraded = false;
    long rounds = 0;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The payload of the first whole unmasked frame in `data` and its length in bytes, or 0 while it
// is incomplete. A client masks what it sends; a server never does.
std::size_t frameLength(const std::string& data, std::string* payload, int* opcode)
{
    if (data.size() < 2) {
        return 0;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t header = 2;
    if (length == 126) {
        if (data.size() < 4) {
            return 0;
        }
        length = (std::uint64_t(byte(2)) << 8) | byte(3);
        header = 4;
    } else if (length == 127) {
        if (data.size() < 10) {
            return 0;
        }
        length = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            length = (length << 8) | byte(2 + i);
        }
        header = 10;
    }
    if (data.size() < header + length) {
        return 0;
    }
    *opcode = byte(0) & 0x0F;
    payload->assign(data, header, static_cast<std::size_t>(length));
    return header + static_cast<std::size_t>(length);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ws|plain <port> <marker> <token file>|<count>\n", argv[0]);
        return 2;
    }
    const bool ws = std::strcmp(argv[1], "ws") == 0;
    const int port = std::atoi(argv[2]);
    const std::string marker = argv[3];
    std::vector<Peer> peers;
    if (ws) {
        std::ifstream file(argv[4]);
        std::string token;
        while (std::getline(file, token)) {
            if (token.empty()) {
                continue;
            }
            Peer peer;
            peer.fd = connectTo(port);
            if (peer.fd < 0
                || !sendAll(peer.fd,
                    "GET /ws?token=" + token
                        + " HTTP/1.1\r\nhost: 127.0.0.1\r\nupgrade: websocket\r\nconnection: Upgrade\r\n"
                          "sec-websocket-key: dGhlIHNhbXBsZSBub25jZQ==\r\nsec-websocket-version: "
                          "13\r\n\r\n")) {
                std::fprintf(stderr, "cannot connect to 127.0.0.1:%d\n", port);
                return 1;
            }
            peers.push_back(std::move(peer));
        }
    } else {
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            Peer peer;
            peer.fd = connectTo(port);
            peer.upgraded = true;
            if (peer.fd < 0) {
                std::fprintf(stderr, "cannot connect to 127.0.0.1:%d\n", port);
                return 1;
            }
            peers.push_back(std::move(peer));
        }
    }
    if (peers.empty()) {
        std::fprintf(stderr, "no peers\n");
        return 2;
    }
    std::printf("READY %zu\n", peers.size());
    std::fflush(stdout);

    long reported = 0;
    std::vector<pollfd> polls(peers.size());
    std::vector<char> buffer(1 << 20);
    for (;;) {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            polls[i] = {peers[i].fd, POLLIN, 0};
        }
        if (::poll(polls.data(), polls.size(), 1000) < 0) {
            return 1;
        }
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            Peer& peer = peers[i];
            const ssize_t n = ::recv(peer.fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                // The server went away: the run is over.
                return 0;
            }
            peer.received.append(buffer.data(), static_cast<std::size_t>(n));
            if (!peer.upgraded) {
                const std::size_t end = peer.received.find("\r\n\r\n");
                if (end == std::string::npos) {
                    continue;
                }
                if (peer.received.compare(9, 3, "101") != 0) {
                    std::fprintf(stderr, "upgrade refused\n");
                    return 1;
                }
                peer.upgraded = true;
                peer.received.erase(0, end + 4);
            }
            if (ws) {
                std::string payload;
                int opcode = 0;
                while (const std::size_t length = frameLength(peer.received, &payload, &opcode)) {
                    peer.received.erase(0, length);
                    if (opcode == 0x1 && payload.find(marker) != std::string::npos) {
                        ++peer.rounds;
                    }
                }
            } else {
                std::size_t end = 0;
                while ((end = peer.received.find('\n')) != std::string::npos) {
                    if (peer.received.compare(0, end, marker) == 0
                        || peer.received.substr(0, end).find(marker) != std::string::npos) {
                        ++peer.rounds;
                    }
                    peer.received.erase(0, end + 1);
                }
            }
        }
        long least = peers.front().rounds;
        for (const Peer& peer : peers) {
            least = std::min(least, peer.rounds);
        }
        while (reported < least) {
            ++reported;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("ROUND %ld %lld\n", reported,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
        }
    }
}
