// The phone server's load client, in a process of its own so that it does not share the server's
// event loop: keeps N keep-alive connections to 127.0.0.1:<port>, each sending one request and
// waiting for its whole reply before the next, for a warm-up and then a measured time. Prints
//   LOAD requests=<n> seconds=<s> rps=<r> mean_ms=<m> p50_ms=<x> p99_ms=<y> errors=<e>
// Usage: lan_load_client <port> <connections> <warm-up s> <measure s> <request file>...
// A request file holds the exact bytes of one request (head and body). With several, connection i
// sends the request of file i modulo their number (one signed-in phone per connection, say).
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    int fd = -1;
    const std::string* request = nullptr;
    std::string received;
    Clock::time_point sentAt;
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

// The length of the first whole reply in `data`, or 0 while it is incomplete.
std::size_t replyLength(const std::string& data)
{
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos) {
        return 0;
    }
    std::size_t length = 0;
    std::string head = data.substr(0, end);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t field = head.find("content-length:");
    if (field != std::string::npos) {
        length = std::strtoul(head.c_str() + field + 15, nullptr, 10);
    }
    const std::size_t total = end + 4 + length;
    return data.size() >= total ? total : 0;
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(
            stderr, "usage: %s <port> <connections> <warm-up s> <measure s> <request file>...\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const double warmup = std::atof(argv[3]);
    const double duration = std::atof(argv[4]);
    std::vector<std::string> requests;
    for (int i = 5; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        requests.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (requests.back().empty()) {
            std::fprintf(stderr, "nothing to send in %s\n", argv[i]);
            return 2;
        }
    }
    if (count <= 0 || port <= 0) {
        std::fprintf(stderr, "nothing to send\n");
        return 2;
    }

    std::vector<Connection> connections(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < connections.size(); ++i) {
        Connection& c = connections[i];
        c.request = &requests[i % requests.size()];
        c.fd = connectTo(port);
        if (c.fd < 0) {
            std::fprintf(stderr, "cannot connect to 127.0.0.1:%d\n", port);
            return 1;
        }
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point measureFrom
        = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup));
    const Clock::time_point end
        = measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
    for (Connection& c : connections) {
        c.sentAt = Clock::now();
        if (!sendAll(c.fd, *c.request)) {
            return 1;
        }
    }
    std::vector<double> latenciesMs;
    latenciesMs.reserve(1 << 20);
    long errors = 0;
    std::vector<pollfd> polls(connections.size());
    char buffer[65536];
    while (Clock::now() < end) {
        for (std::size_t i = 0; i < connections.size(); ++i) {
            polls[i] = {connections[i].fd, POLLIN, 0};
        }
        if (::poll(polls.data(), polls.size(), 100) < 0) {
            return 1;
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            Connection& c = connections[i];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // A dropped connection counts as an error and is made again.
                ++errors;
                ::close(c.fd);
                c.fd = connectTo(port);
                c.received.clear();
                if (c.fd < 0) {
                    return 1;
                }
                c.sentAt = Clock::now();
                sendAll(c.fd, *c.request);
                continue;
            }
            c.received.append(buffer, static_cast<std::size_t>(n));
            while (const std::size_t length = replyLength(c.received)) {
                const Clock::time_point now = Clock::now();
                if (c.received.compare(9, 3, "200") != 0) {
                    ++errors;
                }
                c.received.erase(0, length);
                if (c.sentAt >= measureFrom && now <= end) {
                    latenciesMs.push_back(std::chrono::duration<double, std::milli>(now - c.sentAt).count());
                }
                c.sentAt = now;
                if (!sendAll(c.fd, *c.request)) {
                    return 1;
                }
            }
        }
    }
    for (Connection& c : connections) {
        ::close(c.fd);
    }
    if (latenciesMs.empty()) {
        std::fprintf(stderr, "no reply in the measured time\n");
        return 1;
    }
    std::vector<double> sorted = latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (const double v : sorted) {
        sum += v;
    }
    std::printf("LOAD requests=%zu seconds=%.3f rps=%.1f mean_ms=%.4f p50_ms=%.4f p99_ms=%.4f errors=%ld\n",
        sorted.size(), duration, static_cast<double>(sorted.size()) / duration,
        sum / static_cast<double>(sorted.size()), sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100],
        errors);
    return 0;
}
