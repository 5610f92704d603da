// The pairing card and the phone-connection section, off screen:
// (a) one 200 px caller card's code as the section makes it (payload, link, QR matrix, paint into
//     an image) against libqrencode alone encoding the same link at level M in the same run;
// (b) the section's first paint with 500 paired and 50 connected phones;
// (c) its rebuild and paint after one more phone connects.
// Prints one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/ui/lan_qr_card.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/pairing_link.h"
#include "phone_server/ui/phone_connection_section.h"
#include "settings/settings_controller.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <stdexcept>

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

int run()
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
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
