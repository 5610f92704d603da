// Discovery probes from a process of its own, so that the sender shares no event loop with the
// till it measures. Two modes:
//   lan_probe_client flood <port> <probes per second> <seconds>
//     sends probes from 127.0.0.2 at a steady rate and drains whatever comes back; prints
//     PROBES sent=<n> replies=<m>
//   lan_probe_client rtt <port> <count>
//     from 127.0.0.3, one probe at a time, each waiting up to 1 s for its reply; prints
//     RTT count=<n> median_ms=<x> p99_ms=<y> lost=<z>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kProbe[] = "ZOZIDOZO_DISCOVER_V1\n";

sockaddr_in loopback(const char* address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

int boundSocket(const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_in local = loopback(from, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendProbe(int fd, const sockaddr_in& to)
{
    return ::sendto(fd, kProbe, sizeof kProbe - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0;
}

// Reads every datagram already waiting; returns how many there were.
long drain(int fd)
{
    char buffer[2048];
    long n = 0;
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        ++n;
    }
    return n;
}

int flood(int port, int rate, double seconds)
{
    const int fd = boundSocket("127.0.0.2");
    if (fd < 0 || rate <= 0) {
        std::fprintf(stderr, "cannot send from 127.0.0.2\n");
        return 1;
    }
    const sockaddr_in to = loopback("127.0.0.1", port);
    const auto start = Clock::now();
    const auto end
        = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto gap = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    long sent = 0;
    long replies = 0;
    auto next = start;
    while (Clock::now() < end) {
        // Probes due by now go out together, so that the rate holds when a sleep runs long.
        while (next <= Clock::now()) {
            if (sendProbe(fd, to)) {
                ++sent;
            }
            next += gap;
        }
        replies += drain(fd);
        pollfd p{fd, POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        ::poll(&p, 1, static_cast<int>(std::max<long long>(0, wait)));
    }
    replies += drain(fd);
    ::close(fd);
    std::printf("PROBES sent=%ld replies=%ld\n", sent, replies);
    return 0;
}

int rtt(int port, int count)
{
    const int fd = boundSocket("127.0.0.3");
    if (fd < 0 || count <= 0) {
        std::fprintf(stderr, "cannot send from 127.0.0.3\n");
        return 1;
    }
    const sockaddr_in to = loopback("127.0.0.1", port);
    std::vector<double> ms;
    int lost = 0;
    char buffer[2048];
    for (int i = 0; i < count; ++i) {
        const auto sentAt = Clock::now();
        if (!sendProbe(fd, to)) {
            ++lost;
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0 || ::recv(fd, buffer, sizeof buffer, 0) <= 0) {
            ++lost;
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
    }
    ::close(fd);
    if (ms.empty()) {
        std::fprintf(stderr, "no reply to any probe\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("RTT count=%zu median_ms=%.4f p99_ms=%.4f lost=%d\n", ms.size(), ms[ms.size() / 2],
        ms[ms.size() * 99 / 100], lost);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "flood" && argc == 5) {
        return flood(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
    }
    if (mode == "rtt" && argc == 4) {
        return rtt(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    std::fprintf(stderr, "usage: %s flood <port> <rate> <seconds> | rtt <port> <count>\n", argv[0]);
    return 2;
}
