#pragma once

// What the phone API benchmarks share: raw requests with a waiter's token, one request on a
// connection of its own while the event loop serves, and the load client run as a process of its
// own over request files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <string>
#include <vector>

namespace zavod::bench {

// The load client's figures over its measured time.
struct LanLoad {
    double meanMs = 0;
    double p99Ms = 0;
    double rps = 0;
    long errors = 0;
};

// The bytes of one request with "authorization: Bearer <token>" and, when given, a JSON body.
QByteArray lanRequest(
    const QByteArray& method, const QByteArray& path, const QString& token, const QByteArray& jsonBody = {});
// The length of the first whole reply in `data` (its head and the body its content-length
// gives), or 0 while it is incomplete.
qsizetype lanReplyLength(const QByteArray& data);
// One request on a new connection; the whole reply (head and body). Throws after 10 s.
QByteArray fetchOnce(quint16 port, const QByteArray& request);
// The reply's status line says `status`.
bool repliedWith(const QByteArray& reply, int status);
// A temporary file holding `request`, kept in `files`; its name.
QString writeRequestFile(std::vector<std::unique_ptr<QTemporaryFile>>& files, const QByteArray& request);
// phone_server_load_client beside this program: `connections` kept-alive connections, connection
// i sending the request of file i modulo their number. Throws when the client fails.
LanLoad runLanLoad(
    quint16 port, int connections, double warmupS, double measureS, const QStringList& requestFiles);

// The runs of one load measure, reported as the medians of their figures.
class LanLoadRuns {
public:
    void add(const LanLoad& load);
    double perRequestMs() const;
    double p99Ms() const;
    double rps() const;
    // BENCH <name> median_ms=<time per request> and BENCH <name>_p99 median_ms=<p99>.
    void print(const std::string& name) const;

private:
    std::vector<double> m_perRequestMs;
    std::vector<double> m_p99Ms;
    std::vector<double> m_rps;
};

} // namespace zavod::bench
