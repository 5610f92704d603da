// Throughput of the TURN relay against coturn's turnserver in the same network namespace: one
// client allocates, binds a channel to an echo peer and sends 100 MB as 1,200-byte ChannelData
// with at most 64 datagrams in flight, timed until all has come back; then the same with Send
// indications and Data indications. Five runs of each server by turns, medians, losses counted,
// and the share of its run that the client, the echo peer and the relay spent on a processor, to
// show which of them limits it.
// Needs root for the namespace (it says so and skips without). ZAVOD_BENCH_SCALE=<n> divides the
// volume by n for a quick run.
#include "bench_harness.h"
#include "relay/stun_attribute.h"
#include "relay/stun_message.h"
#include "relay/turn_credentials.h"
#include "relay/turn_relay_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Tells the process started inside the namespace from the outer one. The setup script in body
// spells the same name; if the two differed, the inner process would take itself for the outer one
// and open yet another namespace.
constexpr char kInside[] = "ZAVOD_IN_RELAY_BENCH_NAMESPACE";
// The setup script assigns these three addresses to one interface, so they must match the ones
// written there. As all of them are local to the namespace, Linux carries the traffic between them
// over loopback.
const char* const kTill = "10.203.0.1";
const char* const kPeer = "10.203.0.2";
const char* const kClient = "10.203.0.3";
constexpr quint16 kPeerPort = 4000;
constexpr int kPayload = 1200;
// The window: a new datagram goes out only when one has come back or the outstanding ones have
// been given up.
constexpr int kInFlight = 64;
constexpr int kRuns = 5;

// A blocking UDP socket with a receive time-out.
class PlainSocket {
public:
    // Port 0 lets the kernel choose a free port, as the client does; the echo peer needs its fixed
    // one.
    PlainSocket(const char* address, quint16 port)
        : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in local = endpoint(address, port);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            throw std::runtime_error("cannot bind the bench socket");
        }
        // Asks for 4 MiB each way. The kernel may grant less, and the run goes on with what it
        // gives.
        const int buffer = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setTimeout(std::chrono::milliseconds(500));
    }
    ~PlainSocket() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    static sockaddr_in endpoint(const char* address, quint16 port)
    {
        sockaddr_in out{};
        out.sin_family = AF_INET;
        out.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &out.sin_addr);
        return out;
    }
    // A time-out of zero would make receive wait without limit. Milliseconds are split into
    // seconds and microseconds: 1,500 gives 1 s and 500,000 µs.
    void setTimeout(std::chrono::milliseconds timeout)
    {
        timeval value{static_cast<time_t>(timeout.count() / 1000),
            static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    }
    // The result is not looked at: a datagram that could not be sent shows up as one that never
    // comes back.
    void sendTo(const char* data, qsizetype size, const sockaddr_in& to)
    {
        ::sendto(m_fd, data, static_cast<size_t>(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // The datagram's size, or -1 after the time-out.
    qsizetype receive(char* data, qsizetype size, sockaddr_in* from = nullptr)
    {
        // recvfrom reads this as the room available and writes the address length back, so it is
        // set on each call; without a sender to fill in, both pointers are null. An empty datagram
        // gives 0, so callers test for less than 0.
        socklen_t length = sizeof(sockaddr_in);
        return ::recvfrom(m_fd, data, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(from),
            from ? &length : nullptr);
    }

private:
    int m_fd;
};

struct RunResult {
    double ms = 0;
    qint64 lost = 0;
    // Processor time during the timed part.
    double clientCpuMs = 0;
    double echoCpuMs = 0;
    double relayCpuMs = 0;
};

// Works for the calling thread's clock and for another thread's clock ID: 2 s and 500,000,000 ns
// give 2,500 ms.
double cpuMs(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What the threads of a process (coturn's, or our relay's) have spent on a processor so far, from
// each thread's schedstat: nanoseconds first.
double processCpuMs(qint64 pid, std::optional<qint64> onlyThread = std::nullopt)
{
    // Each directory under task is one live thread, and their times are added up. A thread that
    // ends between the listing and the open is passed over. A schedstat beginning with 2500000
    // adds 2.5 ms.
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    double total = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // On Linux the first thread's ID equals the process ID, so passing the process ID here
        // picks out that thread.
        if (onlyThread && task.toLongLong() != *onlyThread) {
            continue;
        }
        QFile file(tasks + u'/' + task + u"/schedstat"_s);
        if (file.open(QIODevice::ReadOnly)) {
            total += file.readAll().split(' ').value(0).toDouble() / 1e6;
        }
    }
    return total;
}

int threadCount(qint64 pid)
{
    return static_cast<int>(
        QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The processor time of the relay under test, whichever it is.
using RelayCpu = std::function<double()>;

// One client's whole run against a relay at kTill:port.
class BenchClient {
public:
    BenchClient(quint16 serverPort, QString username, QString password)
        : m_socket(kClient, 0)
        , m_server(PlainSocket::endpoint(kTill, serverPort))
        , m_username(std::move(username))
        , m_password(std::move(password))
    {
    }

    // Allocation, permission and, if asked for, the channel come first, outside the timing; then
    // the echo loop; then the release. It must stay on one thread, since the client's processor
    // time is read from the calling thread's clock.
    RunResult run(qint64 datagrams, bool channel, clockid_t echoClock, const RelayCpu& relayCpu)
    {
        allocate();
        // The peer address is encoded with the transaction ID of the message that carries it, so
        // the same ID goes to both.
        const QByteArray id = newId();
        request(StunMessage(StunMethod::createPermission, StunClass::request, id, {peer(id)}));
        if (channel) {
            // Binds channel 0x4000 to the echo peer. The ChannelData header below starts with the
            // same two bytes. The length 4 is given because the value contains zero bytes, at
            // which a plain C string would end.
            const QByteArray bindId = newId();
            request(StunMessage(StunMethod::channelBind, StunClass::request, bindId,
                {StunAttribute{stun::kChannelNumber, QByteArray("\x40\x00\x00\x00", 4)}, peer(bindId)}));
        }
        QByteArray datagram;
        if (channel) {
            datagram = QByteArray("\x40\x00", 2);
            // The length field, high byte first: 1,200 is 0x04B0, so the bytes are 04 and B0. With
            // the 4-byte header a datagram has 1,204 bytes.
            datagram.append(static_cast<char>(kPayload >> 8)).append(static_cast<char>(kPayload & 0xFF));
            datagram.append(QByteArray(kPayload, 'v'));
        } else {
            const QByteArray sendId = newId();
            datagram = StunMessage(StunMethod::send, StunClass::indication, sendId,
                {peer(sendId), StunAttribute{stun::kData, QByteArray(kPayload, 'v')}})
                           .encode(false);
        }
        // Larger than the biggest UDP payload, so no datagram is cut short.
        std::vector<char> buffer(65536);
        // A lost datagram costs this much waiting, on both sides alike.
        m_socket.setTimeout(std::chrono::milliseconds(50));
        RunResult result;
        qint64 sent = 0;
        qint64 inFlight = 0;
        // The clocks start once the datagram is built and the relay is set up, so neither is
        // counted.
        const auto start = std::chrono::steady_clock::now();
        const double clientStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double echoStart = cpuMs(echoClock);
        const double relayStart = relayCpu();
        // Fills the window, then waits for one datagram, which frees one place. Of 100 datagrams,
        // 64 go out at once and, without losses, the other 36 follow one by one. Returning
        // datagrams are counted, not matched to the ones sent.
        while (sent < datagrams || inFlight > 0) {
            while (sent < datagrams && inFlight < kInFlight) {
                m_socket.sendTo(datagram.constData(), datagram.size(), m_server);
                ++sent;
                ++inFlight;
            }
            if (m_socket.receive(buffer.data(), static_cast<qsizetype>(buffer.size())) < 0) {
                // Whatever is still out after the time-out is lost.
                result.lost += inFlight;
                // Empties the window so that sending can go on. Without it the loop would not end
                // after a loss, as the missing datagrams would keep inFlight above zero.
                inFlight = 0;
                continue;
            }
            --inFlight;
        }
        result.ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        result.clientCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - clientStart;
        result.echoCpuMs = cpuMs(echoClock) - echoStart;
        result.relayCpuMs = relayCpu() - relayStart;
        // Back to the longer wait for the request that follows.
        m_socket.setTimeout(std::chrono::milliseconds(500));
        // A lifetime of 0 makes the relay delete the allocation now instead of keeping it until it
        // expires, so the next run does not share the relay with it.
        request(StunMessage(StunMethod::refresh, StunClass::request, newId(), {StunAttribute::lifetime(0)}));
        return result;
    }

private:
    static QByteArray newId()
    {
        QByteArray id(stun::kTransactionIdSize, Qt::Uninitialized);
        QRandomGenerator::global()->generate(id.begin(), id.end());
        return id;
    }
    static StunAttribute peer(const QByteArray& id)
    {
        return StunAttribute::xorAddress(
            stun::kXorPeerAddress, QHostAddress(QString::fromLatin1(kPeer)), kPeerPort, id);
    }

    // Sends the request and waits, up to ten times, because UDP may lose either direction; with
    // the 500 ms time-out that is about 5 s of silence. It returns a reply or throws, so callers
    // dereference the result without a check.
    std::optional<StunMessage> exchange(const QByteArray& bytes, const QByteArray& id)
    {
        std::vector<char> buffer(65536);
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_socket.sendTo(bytes.constData(), bytes.size(), m_server);
            const qsizetype size = m_socket.receive(buffer.data(), static_cast<qsizetype>(buffer.size()));
            if (size < 0) {
                continue;
            }
            std::optional<StunMessage> reply = StunMessage::parse(QByteArray(buffer.data(), size));
            // Anything else, such as a late echoed datagram, is dropped, and the request is sent
            // again with the same ID.
            if (reply && reply->transactionId() == id) {
                return reply;
            }
        }
        throw std::runtime_error("the relay does not answer");
    }

    // Adds the user name, realm and nonce and signs with the key made from them and the password.
    // Realm and nonce come from the challenge, so allocate must have got that far. A reply other
    // than success throws and is not retried.
    StunMessage request(const StunMessage& message)
    {
        QList<StunAttribute> attributes = message.attributes();
        attributes.append(StunAttribute::text(stun::kUsername, m_username));
        attributes.append(StunAttribute::text(stun::kRealm, m_realm));
        attributes.append(StunAttribute::text(stun::kNonce, m_nonce));
        const StunMessage signedMessage(
            message.method(), StunClass::request, message.transactionId(), attributes);
        StunMessage reply
            = *exchange(signedMessage.encode(true, longTermKey(m_username, m_password, m_realm)),
                message.transactionId());
        if (reply.messageClass() != StunClass::success) {
            throw std::runtime_error("a relay request failed");
        }
        return reply;
    }

    // Asks twice: the first request carries no credentials, and the refusal brings the realm and
    // nonce that the signed second one needs. The second has a new transaction ID but the same
    // attributes.
    void allocate()
    {
        const QByteArray id = newId();
        // The first byte, 0x11, is 17, the IP protocol number of UDP; the other three are zero.
        const StunMessage bare(StunMethod::allocate, StunClass::request, id,
            {StunAttribute{stun::kRequestedTransport, QByteArray("\x11\0\0\0", 4)}});
        const StunMessage challenge = *exchange(bare.encode(true), id);
        m_realm = challenge.attributeText(stun::kRealm).value_or(QString());
        m_nonce = challenge.attributeText(stun::kNonce).value_or(QString());
        request(StunMessage(StunMethod::allocate, StunClass::request, newId(), bare.attributes()));
    }

    // One socket for the whole run: a TURN relay knows an allocation by the client's address and
    // port, so a new socket would not reach it.
    PlainSocket m_socket;
    sockaddr_in m_server;
    QString m_username;
    QString m_password;
    QString m_realm;
    QString m_nonce;
};

// Runs the client on a thread of its own while this thread's event loop serves our relay.
RunResult runClient(quint16 port, const QString& username, const QString& password, qint64 datagrams,
    bool channel, clockid_t echoClock, const RelayCpu& relayCpu)
{
    RunResult result;
    // Written by the client thread, like result, and read here only after the join, so neither
    // needs a lock. An exception that left the thread function would end the program, so it is
    // carried over and rethrown.
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread client([&] {
        try {
            result = BenchClient(port, username, password).run(datagrams, channel, echoClock, relayCpu);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached after success and failure alike. The quit is queued to this thread, so a client
        // that finishes before exec begins still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

int insideNamespace()
{
    // An unset or non-numeric variable reads as 0; the lower bound of 1 keeps the division below
    // valid.
    const qint64 scale = std::max(1, qEnvironmentVariableIntValue("ZAVOD_BENCH_SCALE"));
    // 104,857,600 bytes / 1,200 = 87,381 datagrams, rounded down; with a scale of 10 it is 8,738.
    const qint64 datagrams = 100LL * 1024 * 1024 / kPayload / scale;

    std::atomic<bool> stopEcho = false;
    std::thread echo([&] {
        PlainSocket socket(kPeer, kPeerPort);
        // The time-out lets the thread look at stopEcho about every 100 ms even when nothing
        // arrives.
        socket.setTimeout(std::chrono::milliseconds(100));
        std::vector<char> buffer(65536);
        sockaddr_in from{};
        while (!stopEcho) {
            const qsizetype size
                = socket.receive(buffer.data(), static_cast<qsizetype>(buffer.size()), &from);
            if (size >= 0) {
                socket.sendTo(buffer.data(), size, from);
            }
        }
    });

    // Lets the client thread read the echo thread's processor time. The ID is valid only while
    // that thread exists, so the echo outlives the runs.
    clockid_t echoClock{};
    ::pthread_getcpuclockid(echo.native_handle(), &echoClock);
    // Our relay runs on this thread, the process's first.
    const qint64 self = QCoreApplication::applicationPid();
    const RelayCpu oursCpu = [self] { return processCpuMs(self, self); };

    auto signer = std::make_shared<TurnCredentialSigner>(QByteArray(32, '\x42'));
    // The relay gets the same signer that issues the client's credentials below, so it can check
    // them.
    TurnRelayServer relay(signer);
    if (relay.applySync({QString::fromLatin1(kTill)}, 3478).isEmpty()) {
        throw std::runtime_error("our relay cannot listen");
    }
    const TurnCredentials ours = signer->issue(u"bench"_s);

    QTemporaryDir folder;
    QProcess coturn;
    coturn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The configuration has to agree with the runs below: port 3479 on kTill and the user and
    // password passed to runClient.
    coturn.start(u"turnserver"_s,
        {u"-c"_s, QStringLiteral(ZAVOD_TURNSERVER_CONF), u"--pidfile"_s,
            folder.filePath(u"turnserver.pid"_s)});
    if (!coturn.waitForStarted(10'000)) {
        throw std::runtime_error("turnserver does not start");
    }
    // Until it listens.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The time and thread counts read from this ID are coturn's only while turnserver stays in the
    // foreground and does not fork away.
    const qint64 coturnPid = coturn.processId();
    const RelayCpu theirsCpu = [coturnPid] { return processCpuMs(coturnPid); };
    std::printf("THREADS relay_throughput ours=1 baseline=%d\n", threadCount(coturnPid));

    struct Side {
        std::vector<double> ms;
        qint64 lost = 0;
        // Per run, percent of its time.
        std::vector<double> client;
        std::vector<double> echo;
        std::vector<double> relay;
    };
    for (const bool channel : {true, false}) {
        Side mine;
        Side theirs;
        for (int run = 0; run < 2 * kRuns; ++run) {
            // Gives ours, theirs, theirs, ours, then again from the start. Each pair of runs holds
            // one of each, and the side that goes first changes, so a slow drift of the machine
            // does not favour one of them.
            const bool oursNow = (run % 2 == 0) == (run / 2 % 2 == 0);
            const RunResult result = oursNow
                ? runClient(3478, ours.username, ours.credential, datagrams, channel, echoClock, oursCpu)
                : runClient(3479, u"bench"_s, u"benchpass"_s, datagrams, channel, echoClock, theirsCpu);
            Side& side = oursNow ? mine : theirs;
            // Scaled up to the full volume: 900 ms at a scale of 10 is noted as 9,000. The losses
            // stay as counted, and the shares below use the unscaled time.
            side.ms.push_back(result.ms * scale);
            side.lost += result.lost;
            side.client.push_back(100 * result.clientCpuMs / result.ms);
            side.echo.push_back(100 * result.echoCpuMs / result.ms);
            // 450 ms of processor time in a 900 ms run is 50%. A relay with several threads can
            // pass 100%, since their times are added.
            side.relay.push_back(100 * result.relayCpuMs / result.ms);
        }
        const std::string name = channel ? "relay_throughput" : "relay_throughput_send";
        bench::printMeasure(name, bench::median(mine.ms), bench::median(theirs.ms));
        std::printf("RUNS %s ours=", name.c_str());
        for (const double ms : mine.ms) {
            std::printf(" %.0f", ms);
        }
        std::printf(" baseline=");
        for (const double ms : theirs.ms) {
            std::printf(" %.0f", ms);
        }
        std::printf("\n");
        std::printf("CPU %s ours client=%.0f%% echo=%.0f%% relay=%.0f%% baseline client=%.0f%% echo=%.0f%% "
                    "relay=%.0f%% (medians of processor time per run time)\n",
            name.c_str(), bench::median(mine.client), bench::median(mine.echo), bench::median(mine.relay),
            bench::median(theirs.client), bench::median(theirs.echo), bench::median(theirs.relay));
        // The losses are summed over the five runs, hence the total of datagrams times kRuns:
        // 436,905 at full volume.
        std::printf("LOSSES %s ours=%lld baseline=%lld of %lld datagrams per side\n", name.c_str(),
            static_cast<long long>(mine.lost), static_cast<long long>(theirs.lost),
            static_cast<long long>(datagrams * kRuns));
        std::fflush(stdout);
    }
    coturn.terminate();
    coturn.waitForFinished(5000);
    // Set before the join, which otherwise would not return.
    stopEcho = true;
    echo.join();
    return 0;
}

int body()
{
    // Comes first, so the inner process goes straight to the measurement and does not repeat the
    // checks or the setup.
    if (qEnvironmentVariableIsSet(kInside)) {
        return insideNamespace();
    }
    if (::geteuid() != 0) {
        std::printf("relay_throughput: skipped: its network namespace needs root\n");
        // A skip returns 0, so a machine without root or coturn does not count as a failure.
        return 0;
    }
    if (QStandardPaths::findExecutable(u"turnserver"_s).isEmpty()
        || QStandardPaths::findExecutable(u"unshare"_s).isEmpty()) {
        std::printf("relay_throughput: skipped: turnserver (coturn) or unshare is not installed\n");
        return 0;
    }
    // Each setup step that fails ends the shell with 77. The exec at the end replaces the shell
    // with this program, so the exit code that comes back is the benchmark's own.
    const QString setup = uR"(
ip link set lo up || exit 77
ip link add till0 type veth peer name peer0 || exit 77
for address in 10.203.0.1 10.203.0.2 10.203.0.3; do ip addr add "$address/24" dev till0 || exit 77; done
ip link set till0 up && ip link set peer0 up || exit 77
exec env ZAVOD_IN_RELAY_BENCH_NAMESPACE=1 "$0"
)"_s;
    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    // The argument after the script text becomes $0 in the shell, which is how the script finds
    // this program again.
    inside.start(
        u"unshare"_s, {u"--net"_s, u"sh"_s, u"-c"_s, setup, QCoreApplication::applicationFilePath()});
    // Waits without limit, as a full run can outlast the default time-out of 30 s.
    inside.waitForFinished(-1);
    return inside.exitCode();
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, [] { return zavod::body(); });
}
