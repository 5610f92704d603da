/*
 * Runs the phone server against a fresh till database and checks how stored settings become its
 * state: ids and secrets made when needed, the switch and the business mode, a held port, live
 * reloads and the stop. Most tests write rows before startServer(), which reads them, or save them
 * afterwards with an event. A save is followed by settle(), because the reload it triggers runs on
 * the event loop and would otherwise be unfinished when the values are read. Results are taken
 * from the published values, the stored rows and real requests to the port.
 */
#include "lan_server_fixture.h"
#include "phone_server/lan_server_settings.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class LanServerLifecycleTest : public test::LanServerTest {
protected:
    // Matches on the entity id, since the event record also holds changes to other settings and a
    // plain total would move with them.
    qsizetype settingsEventsFor(const QString& key) const
    {
        qsizetype count = 0;
        for (const DataChangeEvent& event : eventsOf(DataDomain::settings)) {
            count += event.entityId == key ? 1 : 0;
        }
        return count;
    }

    // Keeps the "readStart" and "readEnd" entries in their order, so that pushes recorded between
    // two reads don't disturb a comparison of the sequence.
    QStringList readSteps()
    {
        QStringList reads;
        for (const QString& step : server().steps) {
            if (step.startsWith(u"read"_s)) {
                reads.append(step);
            }
        }
        return reads;
    }

    // Opens a new connection for each question, so the answer tells whether the port serves
    // requests now. A refused connection and a missing reply both count as no; the second can take
    // the whole default timeout of reply().
    bool answersInfo(quint16 onPort)
    {
        test::RawClient client(onPort);
        if (!client.connected()) {
            return false;
        }
        // The empty line ends the request head; without it the server would go on waiting for
        // headers.
        client.send("GET /api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n");
        const std::optional<test::RawReply> reply = client.reply();
        return reply && reply->status == 200;
    }
};

TEST_F(LanServerLifecycleTest, AMissingServerIdIsMadeOnceAndKeptAcrossRestarts)
{
    // A null value deletes the row and leaves no event, so the one event counted at the end comes
    // from the server saving the id it made.
    writeSetting(u"lan_server_id"_s, std::nullopt);
    const QString made = startServer().serverId.value();
    EXPECT_EQ(made.size(), 36);
    EXPECT_EQ(storedSetting(u"lan_server_id"_s), made);
    stopServer();

    // A new run of the program: the same id, nothing written again.
    EXPECT_EQ(startServer().serverId.value(), made);
    settle();
    // One event over both starts: the second start found the row and saved nothing.
    EXPECT_EQ(settingsEventsFor(u"lan_server_id"_s), 1);
    EXPECT_EQ(storedSetting(u"lan_server_id"_s), made);
}

TEST_F(LanServerLifecycleTest, StoredPairingCodesAndSecretsAreKeptOrReplacedAndSaved)
{
    struct Case {
        QString key;
        QString stored;
        bool kept;
    };
    // A pairing code is kept when six digits remain after trimming, so five digits, seven digits
    // and a letter among six are replaced. A secret is judged by its decoded size: 12 bytes are
    // replaced, 16 are kept.
    const Case cases[] = {
        {u"lan_pairing_code"_s, u"12345"_s, false},
        {u"lan_pairing_code"_s, u"1234567"_s, false},
        {u"lan_pairing_code"_s, u"12a456"_s, false},
        {u"lan_pairing_code"_s, u" 123456 "_s, true},
        {u"turn_secret"_s, QString::fromLatin1(QByteArray(12, 's').toBase64()), false},
        {u"turn_secret"_s, QString::fromLatin1(QByteArray(16, 's').toBase64()), true},
    };
    for (const Case& c : cases) {
        const std::string label = c.key.toStdString() + "=" + c.stored.toStdString();
        writeSetting(c.key, c.stored);
        // Events pile up over the cases, so each case compares with its own starting count: a
        // replaced value adds one, a kept value none.
        const qsizetype eventsBefore = settingsEventsFor(c.key);
        test::RecordingLanServer& lan = startServer();
        const std::optional<QString> stored = storedSetting(c.key);
        if (c.kept) {
            // A kept value stays exactly as stored: " 123456 " keeps its spaces in the row, while
            // pairingCode() gives 123456.
            EXPECT_EQ(stored, c.stored) << label;
            EXPECT_EQ(settingsEventsFor(c.key), eventsBefore) << label;
        } else {
            EXPECT_EQ(settingsEventsFor(c.key), eventsBefore + 1) << label;
            ASSERT_TRUE(stored) << label;
            EXPECT_NE(*stored, c.stored) << label;
        }
        if (c.key == u"lan_pairing_code"_s) {
            EXPECT_EQ(lan.pairingCode(), stored->trimmed()) << label;
            EXPECT_EQ(lan.pairingCode().size(), 6) << label;
        } else {
            EXPECT_EQ(lan.settings().turnSecret, *decodeTurnSecret(*stored)) << label;
            EXPECT_GE(lan.settings().turnSecret.size(), 16) << label;
            if (!c.kept) {
                // Base64 writes four characters for every three bytes begun, so a new secret of 32
                // bytes takes 11 groups, which is 44 characters.
                EXPECT_EQ(stored->size(), 44) << label;
                EXPECT_EQ(lan.settings().turnSecret.size(), 32) << label;
            }
        }
        stopServer();
    }
}

TEST_F(LanServerLifecycleTest, TheServerFollowsTheSwitchAndTheBusinessMode)
{
    writeSetting(u"business_mode"_s, u"retail"_s);
    test::RecordingLanServer& lan = startServer();
    // The stored switch and the effective one differ here: `enabled` is on, but isEnabled() also
    // takes in the business mode, and retail keeps the listener down.
    EXPECT_TRUE(lan.enabled.value());
    EXPECT_FALSE(lan.isEnabled());
    EXPECT_EQ(lan.serverState.value(), LanServerState::stopped);
    EXPECT_FALSE(answersInfo(port));

    struct Step {
        QString key;
        QString value;
        LanServerState state;
    };
    // Each step changes one key and builds on the steps before it. "0" turns the switch off while
    // "false" counts as on, so the third step runs again in cafe mode.
    const Step steps[] = {
        {u"business_mode"_s, u"cafe"_s, LanServerState::running},
        {u"lan_server_enabled"_s, u"0"_s, LanServerState::stopped},
        {u"lan_server_enabled"_s, u"false"_s, LanServerState::running},
        {u"business_mode"_s, u"retail"_s, LanServerState::stopped},
        {u"business_mode"_s, u"restaurant"_s, LanServerState::running},
        {u"lan_server_enabled"_s, u"1"_s, LanServerState::running},
    };
    for (const Step& step : steps) {
        const std::string label = step.key.toStdString() + "=" + step.value.toStdString();
        saveSetting(step.key, step.value);
        settle();
        EXPECT_EQ(lan.serverState.value(), step.state) << label;
        EXPECT_EQ(answersInfo(port), step.state == LanServerState::running) << label;
        // The configured port stays published through the stopped steps too.
        EXPECT_EQ(lan.port.value(), port) << label;
    }
}

TEST_F(LanServerLifecycleTest, AHeldPortIsAnErrorUntilASettingsChangeRetries)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    QString systemMessage;
    {
        // A second listen on the held port fails with the system's own wording, which can differ
        // between machines, so the expected text is taken from a real failure.
        QTcpServer second;
        second.listen(QHostAddress::LocalHost, port);
        systemMessage = second.errorString();
    }
    ASSERT_FALSE(systemMessage.isEmpty());

    test::ScopedLogCapture log;
    test::RecordingLanServer& lan = startServer();
    EXPECT_EQ(lan.serverState.value(), LanServerState::error);
    EXPECT_EQ(lan.lastStartError.value(), systemMessage);
    EXPECT_FALSE(lan.hasListener());
    EXPECT_TRUE(log.texts(QtWarningMsg)
                    .contains(u"LAN server could not start on port "_s + QString::number(port) + u": "_s
                        + systemMessage));

    // Nothing is retried by itself; a settings change with the server still wanted restarts it.
    holder.close();
    saveSetting(u"receipt_footer"_s, u"Thanks"_s);
    settle();
    EXPECT_EQ(lan.serverState.value(), LanServerState::running);
    EXPECT_EQ(lan.lastStartError.value(), std::nullopt);
    EXPECT_TRUE(answersInfo(port));

    // And a failed start with the server no longer wanted ends stopped.
    stopServer();
    // This works only because the server was stopped first; while running, it would hold the port
    // itself.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    test::RecordingLanServer& failed = startServer();
    ASSERT_EQ(failed.serverState.value(), LanServerState::error);
    // The port is still held, so the state leaves error because the server is no longer wanted and
    // not because a retry succeeded.
    saveSetting(u"lan_server_enabled"_s, u"0"_s);
    settle();
    EXPECT_EQ(failed.serverState.value(), LanServerState::stopped);
}

TEST_F(LanServerLifecycleTest, SettingsChangesRestartHelloOrDoNothing)
{
    test::RecordingLanServer& lan = startServer();
    ASSERT_EQ(lan.serverState.value(), LanServerState::running);
    struct Step {
        QString key;
        QString value;
        int hellos;
    };
    // A new store name or locale sends one hello. Saving the same name again sends none, as the
    // value has not changed, and neither the receipt footer nor the relay's port calls for one.
    const Step steps[] = {
        {u"receipt_footer"_s, u"See you"_s, 0},
        {u"store_name"_s, u"Café Nour"_s, 1},
        {u"store_name"_s, u"Café Nour"_s, 0},
        {u"locale"_s, u"ar"_s, 1},
        {u"turn_port"_s, u"3479"_s, 0},
    };
    for (const Step& step : steps) {
        const std::string label = step.key.toStdString() + "=" + step.value.toStdString();
        lan.steps.clear();
        saveSetting(step.key, step.value);
        settle();
        EXPECT_EQ(lan.steps.count(u"hello"_s), step.hellos) << label;
        EXPECT_TRUE(answersInfo(port)) << label;
    }
    EXPECT_EQ(lan.serverName.value(), u"Café Nour"_s);
    EXPECT_EQ(lan.turnPort.value(), 3479);

    // A new port: the listener moves.
    const quint16 newPort = freePort();
    saveSetting(u"lan_server_port"_s, QString::number(newPort));
    settle();
    EXPECT_EQ(lan.listeningPort(), newPort);
    EXPECT_EQ(lan.port.value(), newPort);
    EXPECT_TRUE(answersInfo(newPort));
    // The old port has to be let go, not served beside the new one.
    EXPECT_FALSE(answersInfo(port));
}

TEST_F(LanServerLifecycleTest, ReloadsRunOneAtATimeAndAFailureDoesNotStopTheNext)
{
    test::RecordingLanServer& lan = startServer();
    // Cleared after the start, whose own reads would otherwise lead the sequence.
    lan.steps.clear();
    lan.failingReads = 1;
    test::ScopedLogCapture log;
    // The three events are sent with no turn of the event loop between them, so reads that wait
    // for the database would overlap if reloads were not queued.
    bus().emitChange(DataDomain::settings, u"settings.update"_s, u"a"_s);
    bus().emitChange(DataDomain::settings, u"settings.update"_s, u"b"_s);
    bus().emitChange(DataDomain::settings, u"settings.update"_s, u"c"_s);
    settle();
    // Each read ends before the next begins, although every one but the failing first waits
    // for the database.
    EXPECT_EQ(readSteps(),
        QStringList(
            {u"readStart"_s, u"readEnd"_s, u"readStart"_s, u"readEnd"_s, u"readStart"_s, u"readEnd"_s}));
    // One warning for one failed read; the two later reloads succeed and the server is still
    // running at the end.
    EXPECT_EQ(log.texts(QtWarningMsg), QList<QString>{u"LAN settings reload failed: disk unplugged"_s});
    EXPECT_EQ(lan.serverState.value(), LanServerState::running);
}

TEST_F(LanServerLifecycleTest, StopDropsOpenConnectionsAndEndsStopped)
{
    test::RecordingLanServer& lan = startServer();
    std::vector<std::unique_ptr<test::RawClient>> phones;
    for (int i = 0; i < 3; ++i) {
        phones.push_back(std::make_unique<test::RawClient>(port));
    }
    // One of them in the middle of a request.
    phones[1]->send("GET /api/v1/info HTTP/1.1\r\nhost:");
    // A client can count as connected while its connection still waits in the system's queue.
    // Waiting for the server's own count makes sure it has taken all three before the stop.
    ASSERT_TRUE(test::waitFor([&] { return lan.openConnections() == 3; }));
    // The stop is awaited to its end, so the listener and the connection count are checked
    // straight after it, with no settle().
    test::await(lan.stop());
    EXPECT_EQ(lan.serverState.value(), LanServerState::stopped);
    EXPECT_FALSE(lan.hasListener());
    EXPECT_EQ(lan.openConnections(), 0);
    for (const auto& phone : phones) {
        EXPECT_TRUE(phone->waitClosed());
    }
    EXPECT_FALSE(answersInfo(port));
}

} // namespace
} // namespace zavod
