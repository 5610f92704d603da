// The pairing card and the phone-connection section, off screen:
// (a) one 200 px caller card's code as the section makes it (payload, link, QR matrix, paint into
//     an image) against libqrencode alone encoding the same link at level M in the same run;
// (b) the section's first paint with 500 paired and 50 connected phones;
// (c) its rebuild and paint after one more phone connects;
// (d) GET /api/v1/tables over 64 kept-alive connections from the load client, in a process of its
//     own, while the section is shown over the running phone server and keeps changing far more
//     often than a café's does: ten caller phones a second open a socket and ten leave, and every
//     second the pairing code is renewed and the cards' network refresh reads other addresses,
//     each change rebuilding the section and its codes.
// Prints one BENCH line per measure. "--quick" for one short load run that only checks the program.
#include "bench_harness.h"
#include "cafe/lan_session_repository.h"
#include "cafe/ui/lan_qr_card.h"
#include "cafe_dataset.h"
#include "core/async.h"
#include "core/await_blocking.h"
#include "core/money.h"
#include "core/ui/scroll_panel.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_control.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/pairing_link.h"
#include "phone_server/ui/phone_connection_section.h"
#include "platform/fake_wifi_tool.h"
#include "settings/settings_controller.h"
#include "temporary_home.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <qrencode.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 21, .warmups = 3, .budgetMs = 4000, .minSamples = 7};

PairingQrSource shop()
{
    PairingQrSource source;
    source.state = PairingQrSource::State::running;
    source.serverId = u"7a76d8cb-bbe9-4a96-9e91-1eb69d618495"_s;
    source.serverName = u"Café Central"_s;
    source.wifiName = u"Shop WiFi"_s;
    source.port = 8787;
    source.lanAddresses = {u"192.168.1.10"_s, u"10.0.0.5"_s};
    source.pairingCode = u"123456"_s;
    return source;
}

ConnectedPhone phone(int i)
{
    const bool waiter = i % 3 != 0;
    return {waiter ? u"waiter"_s : u"caller"_s, u"Phone "_s + QString::number(i),
        u"192.168.1."_s + QString::number(20 + i % 200), QDateTime::currentDateTimeUtc(),
        waiter ? std::optional(u"w"_s + QString::number(i)) : std::nullopt, u"Pixel "_s + QString::number(i)};
}

constexpr int kConnections = 64;
// Caller phones paired in the store; at most kPhonesOpen of them hold a socket at a time.
constexpr int kCallers = 20;
constexpr int kPhonesOpen = 8;

// Counts the paints of every widget inside the section, so that the figure shows it kept
// repainting while the load ran.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == &m_root || m_root.isAncestorOf(widget)) {
                ++paints;
            }
        }
        return false;
    }

private:
    QWidget& m_root;
};

QCoro::Task<> renewCode(QPointer<LanServerService> server)
{
    if (server) {
        co_await server->regeneratePairingCode();
    }
}

void measureTablesWithSettings(bool quick)
{
    const TemporaryHome home;
    const CachedCafe cafe = cachedCafeDataset();
    useAsServiceDatabase(cafe.path);
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());
    const ValueRows waiterRows = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT id FROM waiters WHERE is_active = 1 ORDER BY username LIMIT 1"_s);
    }));
    require(!waiterRows.isEmpty(), "the café has an active waiter");

    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    // The phones and the load connections all come from the one loopback address.
    options.limits.maxConnectionsPerPeer = 2 * (kConnections + kPhonesOpen + 2);
    // Each network refresh reads the other of two address lists, so that it changes the chips
    // and both codes.
    int listings = 0;
    options.addressLister = [&listings] {
        QList<LanAddress> addresses{{u"192.168.1.10"_s, u"wlan0"_s}};
        if (++listings % 2 == 0) {
            addresses.append({u"10.0.0.5"_s, u"eth0"_s});
        }
        return addresses;
    };
    options.wifiTool = std::make_shared<FakeWifiTool>();
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();

    const LanSessionRepository sessions;
    const IssuedLanSession waiter = awaitBlocking(sessions.create(u"bench-waiter"_s, u"Pixel"_s,
        QString(LanSession::kWaiter), waiterRows.first().value(u"id"_s).toString()));
    QStringList callerTokens;
    for (int i = 0; i < kCallers; ++i) {
        callerTokens << awaitBlocking(sessions.create(u"bench-caller-"_s + QString::number(i),
                                          u"Desk %1"_s.arg(i), QString(LanSession::kCaller)))
                            .token;
    }

    SettingsController controller;
    LanServerControl control(*server);
    controller.pairedPhones = awaitBlocking(control.pairedCallerPhones());
    require(controller.pairedPhones.value().size() == kCallers, "the paired list holds every caller");
    // As the settings screen shows it: in a scroll panel of a 1080-line window, scrolled to its top.
    auto* section = new PhoneConnectionSection(controller, *server);
    ScrollPanel screen(section);
    screen.resize(760, 900);
    screen.show();
    PaintCounter counter(*section);

    const QByteArray tables = lanRequest("GET", "/api/v1/tables", waiter.token);
    if (!repliedWith(fetchOnce(port, tables), 200)) {
        std::printf("NOTE phone_server_tables_with_settings not measured: GET /api/v1/tables does not answer "
                    "200 here\n");
        return;
    }
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    const QStringList requestFiles{writeRequestFile(files, tables)};

    // A caller phone opens its socket every 100 ms and, past kPhonesOpen, the oldest one leaves;
    // the code is renewed and the network re-read every second.
    std::deque<std::unique_ptr<QWebSocket>> phones;
    // The phones that were told to leave, until their close is done.
    QObject leaving;
    long opened = 0;
    QTimer phoneTimer;
    QObject::connect(&phoneTimer, &QTimer::timeout, [&] {
        auto socket = std::make_unique<QWebSocket>();
        QUrl url(u"ws://127.0.0.1:%1/ws"_s.arg(port));
        url.setQuery(u"token="_s
            + QString::fromLatin1(QUrl::toPercentEncoding(callerTokens.at(int(opened++ % kCallers)))));
        socket->open(url);
        phones.push_back(std::move(socket));
        if (phones.size() > kPhonesOpen) {
            QWebSocket* gone = phones.front().release();
            phones.pop_front();
            gone->setParent(&leaving);
            QObject::connect(gone, &QWebSocket::disconnected, gone, &QObject::deleteLater);
            gone->close();
        }
    });
    long renewals = 0;
    QTimer codeTimer;
    QObject::connect(&codeTimer, &QTimer::timeout, [&] {
        ++renewals;
        runDetached(u"bench.renewCode"_s, renewCode(server.get()));
        runDetached(u"bench.refreshNetworkInfo"_s, server->refreshNetworkInfo(true));
    });
    phoneTimer.start(100);
    codeTimer.start(1000);

    LanLoadRuns runs;
    const long paintsBefore = counter.paints;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        const LanLoad load = runLanLoad(port, kConnections, quick ? 0.5 : 1, quick ? 1 : 5, requestFiles);
        require(load.errors == 0, "every GET /api/v1/tables answered with 200");
        std::printf("run %d: %.0f requests/s p99 %.3f ms; connected now %lld\n", i + 1, load.rps, load.p99Ms,
            static_cast<long long>(server->connectedPhones.value().size()));
        runs.add(load);
    }
    phoneTimer.stop();
    codeTimer.stop();
    require(counter.paints > paintsBefore, "the section repainted under the load");
    std::printf(
        "NOTE phone_server_tables_with_settings requests_per_s=%.0f connections=%d phone_sockets_opened=%ld "
        "code_renewals=%ld network_refreshes=%d section_paints=%ld (goal: at least 5000 requests/s, p99 "
        "at most 20 ms; median_ms is the server's time per request)\n",
        runs.rps(), kConnections, opened, renewals, listings, counter.paints - paintsBefore);
    runs.print("phone_server_tables_with_settings");

    for (const std::unique_ptr<QWebSocket>& phone : phones) {
        phone->abort();
    }
    phones.clear();
    screen.hide();
    awaitBlocking(server->stop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.reset();
    awaitBlocking(db.close());
}

int run(bool quick)
{
    const PairingQrSource source = shop();
    const QString link = *buildPairingQrPayload(source, LanQrTarget::caller).link;
    QImage canvas(212, 212, QImage::Format_ARGB32_Premultiplied);
    measure(
        "phone_server_qr_card",
        [&] {
            const PairingQrPayload payload = buildPairingQrPayload(source, LanQrTarget::caller);
            LanQrImage image(*payload.link, 200, u"QR code"_s);
            image.resize(image.sizeHint());
            canvas.fill(Qt::transparent);
            image.render(&canvas);
        },
        [&] {
            const QByteArray utf8 = link.toUtf8();
            QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
            if (!code) {
                throw std::runtime_error("libqrencode could not encode the link");
            }
            QRcode_free(code);
        },
        kTiming);

    LanServerOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    LanServerService service(options);
    service.serverId = source.serverId;
    service.serverName = source.serverName;
    service.wifiName = source.wifiName;
    service.lanAddresses = source.lanAddresses;
    service.currentPairingCode = source.pairingCode;
    service.port = 8787;
    service.serverState = LanServerState::running;
    QList<ConnectedPhone> connected;
    for (int i = 0; i < 50; ++i) {
        connected.append(phone(i));
    }
    service.connectedPhones = connected;
    SettingsController controller;
    QList<PairedPhone> paired;
    for (int i = 0; i < 500; ++i) {
        paired.append({u"s"_s + QString::number(i), u"Caller "_s + QString::number(i),
            QDateTime::currentDateTimeUtc().addSecs(-i * 60)});
    }
    controller.pairedPhones = paired;

    QImage page(760, 200, QImage::Format_ARGB32_Premultiplied);
    measureOurs(
        "phone_server_settings_section",
        [&] {
            PhoneConnectionSection section(controller, service);
            // As the settings screen's scroll area shows it: laid out whole, its top painted.
            section.resize(760, section.sizeHint().height());
            section.render(&page);
        },
        kTiming);

    PhoneConnectionSection section(controller, service);
    section.resize(760, section.sizeHint().height());
    section.render(&page);
    int next = 50;
    measureOurs(
        "phone_server_settings_rebuild",
        [&] {
            connected.append(phone(next++));
            service.connectedPhones = connected;
            section.rebuildNow();
            section.resize(760, section.sizeHint().height());
            section.render(&page);
            // The rows it replaced go as the event loop would take them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        kTiming);

    measureTablesWithSettings(quick);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    return zavod::bench::runGuarded([quick] { return zavod::run(quick); });
}
