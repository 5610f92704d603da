/*
 * Gives push-to-talk tests their phones, a scripted way to check who hears what, and builders for
 * the messages. A test creates a peer, which stores a session, connects a socket with its token,
 * then runs steps that send one message and compare what each connected phone received. The phones
 * list holds the connected ones, while m_owned keeps the objects alive until the end of the test.
 */
#include "lan_ptt_fixture.h"

#include "cafe/lan_session_repository.h"
#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_server_service.h"
#include "support/wait_for.h"

#include <algorithm>

namespace zavod::test {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

QString text(const Json& value)
{
    // ordered_json keeps keys in the order written and expectSteps() compares whole texts, so
    // swapping two keys in a builder below would break the comparison.
    return QString::fromStdString(value.dump());
}

} // namespace

void LanPttTest::TearDown()
{
    // The plain pointers go before the phones they point to, and events left by closing are
    // drained before the base class tears down.
    phones.clear();
    m_owned.clear();
    drainEvents();
    LiveChannelTest::TearDown();
}

PttPeer LanPttTest::waiterPeer(const QString& username)
{
    const Waiter waiter = addWaiter(username);
    const IssuedLanSession issued = await(sessions.create(
        u"device-%1"_s.arg(++m_devices), username + u" phone"_s, QString(LanSession::kWaiter), waiter.id));
    return {issued.session.id, issued.token,
        Json{{"peerId", issued.session.id.toStdString()}, {"kind", "waiter"},
            {"name", waiter.fullName.toStdString()}}};
}

PttPeer LanPttTest::callerPeer(const QString& deviceName)
{
    const IssuedLanSession issued
        = await(sessions.create(u"device-%1"_s.arg(++m_devices), deviceName, QString(LanSession::kCaller)));
    return {issued.session.id, issued.token,
        Json{{"peerId", issued.session.id.toStdString()}, {"kind", "caller"},
            {"name", deviceName.toStdString()}}};
}

PttPhone& LanPttTest::connectSocket(const PttPeer& peer, const QString& label)
{
    const qsizetype before = openSockets();
    // The phone is held by pointer, so the returned reference stays valid when the vector grows.
    m_owned.push_back(std::make_unique<PttPhone>(port, peer.token, label));
    PttPhone& phone = *m_owned.back();
    phones.append(&phone);
    waitFor([&] { return openSockets() == before + 1; });
    // A waiter's connect ends with the tables, read from the database after the rest.
    if (peer.info.is_object() && peer.info.value("kind", "") == "waiter") {
        EXPECT_TRUE(phone.waitFor(u"tables"_s)) << label.toStdString();
    }
    phone.sync();
    return phone;
}

void LanPttTest::disconnect(PttPhone& phone)
{
    const qsizetype before = openSockets();
    // Taken off the list so that later steps neither sync nor check it; the object stays in
    // m_owned, so the caller's reference remains valid.
    phones.removeOne(&phone);
    phone.close();
    waitFor([&] { return openSockets() == before - 1; });
}

void LanPttTest::syncAll(PttPhone* first)
{
    if (first) {
        // The sender goes first, so the server has dealt with its message before the others are
        // asked for what they received.
        first->sync();
    }
    for (PttPhone* phone : std::as_const(phones)) {
        if (phone != first) {
            phone->sync();
        }
    }
}

void LanPttTest::expectSteps(const QList<PttStep>& steps)
{
    for (const PttStep& step : steps) {
        step.from->sendText(step.message);
        syncAll(step.from);
        for (PttPhone* phone : std::as_const(phones)) {
            // A connected phone that the step does not name must have received nothing: its list
            // stays empty.
            QStringList expected;
            for (const auto& [who, texts] : step.expected) {
                if (who == phone) {
                    expected = texts;
                }
            }
            EXPECT_EQ(phone->take(), expected) << step.what << ", at " << phone->label().toStdString();
        }
    }
}

void LanPttTest::clearAll()
{
    syncAll();
    for (PttPhone* phone : std::as_const(phones)) {
        phone->take();
    }
}

void LanPttTest::passTime(qint64 ms)
{
    // In steps shorter than the keep-alive period, so that the phones' answers to the server's
    // pings keep their sockets open.
    while (ms > 0) {
        // 25,000 ms goes as 10,000, 10,000 and 5,000, with a sync after each.
        const qint64 step = std::min<qint64>(ms, 10'000);
        timers->advance(step);
        ms -= step;
        syncAll();
    }
}

LanPttSignalling& LanPttTest::signalling()
{
    return lan().pttSignalling();
}

qsizetype LanPttTest::openSockets()
{
    // Counts on the server's side, so waiting for a change here means the server itself has added
    // or dropped the socket.
    return channel().clients().size();
}

namespace ptt {

QString granted(const QString& to)
{
    return text(Json{{"type", "ptt.granted"}, {"to", to.toStdString()}});
}

QString denied(const QString& to, const char* reason)
{
    return text(Json{{"type", "ptt.denied"}, {"to", to.toStdString()}, {"reason", reason}});
}

QString talking(const Json& from)
{
    return text(Json{{"type", "ptt.talking"}, {"from", from}});
}

QString silent(const Json& from)
{
    return text(Json{{"type", "ptt.silent"}, {"from", from}});
}

QString released(const QString& to, const char* reason)
{
    return text(Json{{"type", "ptt.released"}, {"to", to.toStdString()}, {"reason", reason}});
}

QString rtc(const Json& from, const Json& data)
{
    return text(Json{{"type", "rtc"}, {"from", from}, {"data", data}});
}

QString rtcError(const QString& to, const char* code)
{
    return text(Json{{"type", "rtc.error"}, {"to", to.toStdString()}, {"code", code}});
}

QString press(const QString& to)
{
    return text(Json{{"type", "ptt.press"}, {"to", to.toStdString()}});
}

QString release(const QString& to)
{
    return text(Json{{"type", "ptt.release"}, {"to", to.toStdString()}});
}

// The sending form of rtc(): a phone names the receiver in "to", while the receiver sees the
// sender in "from".
QString rtcTo(const QString& to, const Json& data)
{
    return text(Json{{"type", "rtc"}, {"to", to.toStdString()}, {"data", data}});
}

} // namespace ptt

} // namespace zavod::test
