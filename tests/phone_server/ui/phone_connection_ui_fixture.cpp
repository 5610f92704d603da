/*
 * Gives the widget tests a phone server with values set by hand and a way to read a QR picture.
 * SetUp() registers the server under LanServerService, where the cards look for it, and
 * setRunningShop() makes it appear to run by writing its fields. decodeQr() hands the picture to
 * the zbarimg program through a PNG file.
 */
#include "phone_connection_ui_fixture.h"

#include "core/service_registry.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

// Clears the start error as well, but leaves the phone lists and the relay fields as they are.
void HandSetLanServer::setRunningShop(int listening)
{
    enabled = true;
    serverId = u"a1b2"_s;
    serverName = u"Café Central"_s;
    currentPairingCode = u"123456"_s;
    wifiName = u"Shop WiFi"_s;
    lanAddresses = QStringList{u"192.168.1.10"_s, u"10.0.0.5"_s};
    port = listening;
    lastStartError = std::nullopt;
    serverState = LanServerState::running;
}

void PhoneConnectionUiTest::SetUp()
{
    WindowTest::SetUp();
    LanServerOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    auto server = std::make_shared<HandSetLanServer>(options);
    // The plain pointer stays valid for as long as the registry holds the shared one.
    m_server = server.get();
    services().registerPermanent<LanServerService>(server);
}

std::optional<QString> decodeQr(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"code.png"_s);
    if (!image.save(path)) {
        ADD_FAILURE() << "the picture could not be saved";
        return std::nullopt;
    }
    QProcess zbar;
    // With --raw the output is the bare text without the code type in front, and -q drops the
    // summary.
    zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, path});
    if (!zbar.waitForFinished(15000)) {
        ADD_FAILURE() << "zbarimg did not finish: " << zbar.errorString().toStdString();
        zbar.kill();
        zbar.waitForFinished(1000);
        return std::nullopt;
    }
    // Finding no code is an answer and not a test failure, so the caller decides what it means.
    if (zbar.exitCode() != 0) {
        return std::nullopt;
    }
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    // Removes just the line end that zbarimg adds after the text.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

} // namespace zavod::test
