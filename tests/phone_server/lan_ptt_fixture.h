#pragma once

#include "lan_live_fixture.h"
#include "ptt_phone.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace zavod {
class LanPttSignalling;
}

namespace zavod::test {

// A phone session made through the store, as a sign-in leaves it.
struct PttPeer {
    QString id;
    QString token;
    // {"peerId", "kind", "name"} as the other phones are told.
    nlohmann::ordered_json info;
};

// One message from a phone and every text each phone should get for it; phones not named
// should get nothing.
struct PttStep {
    const char* what;
    PttPhone* from;
    QString message;
    QList<std::pair<PttPhone*, QStringList>> expected;
};

// The real phone server of the live-channel suites, and phones that connect to it over real
// sockets.
class LanPttTest : public LiveChannelTest {
public:
    void TearDown() override;

    // A waiter (named "<username> Full") signed in on a device of that name.
    PttPeer waiterPeer(const QString& username);
    // A caller-ID phone paired under the device name.
    PttPeer callerPeer(const QString& deviceName);
    // A new socket of the peer's session that has had its connect messages, kept until the
    // test ends or it is dropped.
    PttPhone& connectSocket(const PttPeer& peer, const QString& label = {});
    // Closes the phone's socket and waits until the server let it go.
    void disconnect(PttPhone& phone);
    // Every phone's pings answered, `first`'s before the others': what the server sent in
    // answer to `first`'s last message has arrived everywhere.
    void syncAll(PttPhone* first = nullptr);
    // Sends each step's message, waits until its answers have arrived and compares them.
    void expectSteps(const QList<PttStep>& steps);
    // Forgets whatever every phone received.
    void clearAll();
    // The fake clock moved on, the due timers fired on the way, the phones kept answering.
    void passTime(qint64 ms);
    LanPttSignalling& signalling();
    // The sockets the server holds now.
    qsizetype openSockets();

    QList<PttPhone*> phones;

private:
    std::vector<std::unique_ptr<PttPhone>> m_owned;
    int m_devices = 0;
};

// The texts the server sends, built as the phones should read them, key order included.
namespace ptt {
QString granted(const QString& to);
QString denied(const QString& to, const char* reason);
QString talking(const nlohmann::ordered_json& from);
QString silent(const nlohmann::ordered_json& from);
QString released(const QString& to, const char* reason);
QString rtc(const nlohmann::ordered_json& from, const nlohmann::ordered_json& data);
QString rtcError(const QString& to, const char* code);
QString press(const QString& to);
QString release(const QString& to);
QString rtcTo(const QString& to, const nlohmann::ordered_json& data);
} // namespace ptt

} // namespace zavod::test
