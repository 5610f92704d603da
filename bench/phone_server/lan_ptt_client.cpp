// The push-to-talk load client, in a process of its own so that its phones do not share the
// server's event loop. Opens one live socket per session of the pairs file (lines
// "<caller token> <caller id> <waiter token> <waiter id>"), then, round after round, every caller
// presses towards its waiter at once; a sample is the time from the press until the presser
// holds "ptt.granted" and the waiter "ptt.talking". Then each caller releases, and sends its
// waiter a 2 KB offer over "rtc", timed from the send to its receipt. The same press texts sent
// to the echo server, each answered by its echo, give the baseline. Rounds go on until both the
// round count and the seconds are reached. Prints
//   PTT presses=<n> press_median_ms=<x> press_p99_ms=<y> echo_median_ms=<e> rtc_median_ms=<r> rtc_p99_ms=<q>
// Usage: lan_ptt_client <port> <echo port> <pairs file> <rounds> <min seconds>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

struct Pair {
    QString callerToken;
    QString callerId;
    QString waiterToken;
    QString waiterId;
    std::unique_ptr<QWebSocket> caller;
    std::unique_ptr<QWebSocket> waiter;
    std::unique_ptr<QWebSocket> echo;
    qint64 sentAtNs = 0;
    qint64 grantedAtNs = -1;
    qint64 talkingAtNs = -1;
    qint64 silentAtNs = -1;
    qint64 offerAtNs = -1;
    qint64 echoAtNs = -1;
    // The caller's hello and the waiter's tables, the last of its connect: both phones are
    // settled in the server's list.
    int hellos = 0;
    QString denied;
};

QElapsedTimer clockNs;

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Runs the event loop until `done` holds; false after `limitMs`.
template <typename F> bool waitUntil(F done, qint64 limitMs = 10'000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        // A loop of its own in short turns: the sockets read and write as in the program.
        QEventLoop turn;
        QTimer::singleShot(1, Qt::PreciseTimer, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

std::unique_ptr<QWebSocket> openSocket(quint16 port, const QString& token)
{
    auto socket = std::make_unique<QWebSocket>();
    QUrl url(u"ws://127.0.0.1/ws"_s);
    url.setPort(port);
    if (!token.isEmpty()) {
        url.setQuery(u"token="_s + token);
    }
    socket->open(url);
    return socket;
}

bool contains(const QString& text, const char* type)
{
    return text.startsWith(u"{\"type\":\""_s + QLatin1String(type) + u'"');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(
            stderr, "usage: lan_ptt_client <port> <echo port> <pairs file> <rounds> <min seconds>\n");
        return 2;
    }
    const auto port = quint16(QString::fromLocal8Bit(argv[1]).toUInt());
    const auto echoPort = quint16(QString::fromLocal8Bit(argv[2]).toUInt());
    QFile file(QString::fromLocal8Bit(argv[3]));
    const int rounds = QString::fromLocal8Bit(argv[4]).toInt();
    const double minSeconds = QString::fromLocal8Bit(argv[5]).toDouble();
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no pairs file\n");
        return 2;
    }
    clockNs.start();
    std::vector<std::unique_ptr<Pair>> pairs;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 4) {
            continue;
        }
        auto pair = std::make_unique<Pair>();
        pair->callerToken = QString::fromLatin1(parts[0]);
        pair->callerId = QString::fromLatin1(parts[1]);
        pair->waiterToken = QString::fromLatin1(parts[2]);
        pair->waiterId = QString::fromLatin1(parts[3]);
        pairs.push_back(std::move(pair));
    }
    // The offer's filler makes the whole text about 2 KB.
    const QString filler(1900, u'a');
    for (const auto& pair : pairs) {
        Pair* p = pair.get();
        p->caller = openSocket(port, p->callerToken);
        p->waiter = openSocket(port, p->waiterToken);
        p->echo = openSocket(echoPort, {});
        QObject::connect(
            p->caller.get(), &QWebSocket::textMessageReceived, p->caller.get(), [p](const QString& text) {
                if (contains(text, "ptt.granted")) {
                    p->grantedAtNs = clockNs.nsecsElapsed();
                } else if (contains(text, "hello")) {
                    ++p->hellos;
                } else if (contains(text, "ptt.denied")) {
                    p->denied = text;
                }
            });
        QObject::connect(
            p->waiter.get(), &QWebSocket::textMessageReceived, p->waiter.get(), [p](const QString& text) {
                if (contains(text, "ptt.talking")) {
                    p->talkingAtNs = clockNs.nsecsElapsed();
                } else if (contains(text, "ptt.silent")) {
                    p->silentAtNs = clockNs.nsecsElapsed();
                } else if (contains(text, "rtc")) {
                    p->offerAtNs = clockNs.nsecsElapsed();
                } else if (contains(text, "tables")) {
                    ++p->hellos;
                }
            });
        QObject::connect(p->echo.get(), &QWebSocket::textMessageReceived, p->echo.get(),
            [p](const QString&) { p->echoAtNs = clockNs.nsecsElapsed(); });
    }
    const bool open = waitUntil(
        [&] {
            return std::all_of(pairs.begin(), pairs.end(), [](const auto& p) {
                return p->hellos == 2 && p->echo->state() == QAbstractSocket::ConnectedState;
            });
        },
        120'000);
    if (!open || pairs.empty()) {
        for (const auto& p : pairs) {
            std::fprintf(stderr, "pair %s: %d hellos, caller %d %s, waiter %d %s\n", qPrintable(p->callerId),
                p->hellos, int(p->caller->state()), qPrintable(p->caller->errorString()),
                int(p->waiter->state()), qPrintable(p->waiter->errorString()));
        }
        std::fprintf(stderr, "the phones did not connect\n");
        return 1;
    }

    std::vector<double> press;
    std::vector<double> echo;
    std::vector<double> rtc;
    QElapsedTimer running;
    running.start();
    for (int round = 0; round < rounds || running.elapsed() < minSeconds * 1000; ++round) {
        for (const auto& p : pairs) {
            p->grantedAtNs = p->talkingAtNs = p->silentAtNs = p->offerAtNs = p->echoAtNs = -1;
        }
        for (const auto& p : pairs) {
            p->sentAtNs = clockNs.nsecsElapsed();
            p->caller->sendTextMessage(u"{\"type\":\"ptt.press\",\"to\":\""_s + p->waiterId + u"\"}"_s);
        }
        if (!waitUntil([&] {
                return std::all_of(pairs.begin(), pairs.end(),
                    [](const auto& p) { return p->grantedAtNs >= 0 && p->talkingAtNs >= 0; });
            })) {
            for (const auto& p : pairs) {
                if (!p->denied.isEmpty()) {
                    std::fprintf(stderr, "%s\n", qPrintable(p->denied));
                }
            }
            std::fprintf(stderr, "a press went unanswered\n");
            return 1;
        }
        for (const auto& p : pairs) {
            press.push_back(double(std::max(p->grantedAtNs, p->talkingAtNs) - p->sentAtNs) / 1e6);
            p->caller->sendTextMessage(u"{\"type\":\"ptt.release\",\"to\":\""_s + p->waiterId + u"\"}"_s);
        }
        if (!waitUntil([&] {
                return std::all_of(
                    pairs.begin(), pairs.end(), [](const auto& p) { return p->silentAtNs >= 0; });
            })) {
            std::fprintf(stderr, "a release went unanswered\n");
            return 1;
        }
        for (const auto& p : pairs) {
            p->sentAtNs = clockNs.nsecsElapsed();
            p->caller->sendTextMessage(u"{\"type\":\"rtc\",\"to\":\""_s + p->waiterId
                + u"\",\"data\":{\"kind\":\"offer\",\"sdp\":\""_s + filler + u"\"}}"_s);
        }
        if (!waitUntil([&] {
                return std::all_of(
                    pairs.begin(), pairs.end(), [](const auto& p) { return p->offerAtNs >= 0; });
            })) {
            std::fprintf(stderr, "an offer was not relayed\n");
            return 1;
        }
        for (const auto& p : pairs) {
            rtc.push_back(double(p->offerAtNs - p->sentAtNs) / 1e6);
        }
        for (const auto& p : pairs) {
            p->sentAtNs = clockNs.nsecsElapsed();
            p->echo->sendTextMessage(u"{\"type\":\"ptt.press\",\"to\":\""_s + p->waiterId + u"\"}"_s);
        }
        if (!waitUntil([&] {
                return std::all_of(
                    pairs.begin(), pairs.end(), [](const auto& p) { return p->echoAtNs >= 0; });
            })) {
            std::fprintf(stderr, "the echo server did not answer\n");
            return 1;
        }
        for (const auto& p : pairs) {
            echo.push_back(double(p->echoAtNs - p->sentAtNs) / 1e6);
        }
    }
    for (const auto& p : pairs) {
        p->caller->close();
        p->waiter->close();
        p->echo->close();
    }
    waitUntil([&] {
        return std::all_of(pairs.begin(), pairs.end(), [](const auto& p) {
            return p->caller->state() == QAbstractSocket::UnconnectedState
                && p->waiter->state() == QAbstractSocket::UnconnectedState
                && p->echo->state() == QAbstractSocket::UnconnectedState;
        });
    });
    std::printf(
        "PTT presses=%zu press_median_ms=%.4f press_p99_ms=%.4f echo_median_ms=%.4f rtc_median_ms=%.4f "
        "rtc_p99_ms=%.4f\n",
        press.size(), percentile(press, 0.5), percentile(press, 0.99), percentile(echo, 0.5),
        percentile(rtc, 0.5), percentile(rtc, 0.99));
    return 0;
}
