/*
 * Checks how the phone server reads the machine's addresses and Wi-Fi name and when it publishes
 * them. Both sources are fakes shared with the running server: a lister over a record that the
 * tests rewrite, and a Wi-Fi tool whose output, failure and gate they set. serverOn() hands both
 * over in the start options, so the read limit has to be chosen before that call. The tests then
 * await refreshNetworkInfo() and compare the published values, the warnings or the number of tool
 * runs.
 */
#include "lan_server_fixture.h"
#include "platform/fake_wifi_tool.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What the machine's adapters hold right now, changed by the test between refreshes.
struct ScriptedAdapters {
    // Returned by the lister as it stands, in this order.
    QList<LanAddress> addresses;
    // Makes the lister throw, whatever `addresses` holds.
    bool failing = false;
};

class LanServerNetworkTest : public test::LanServerTest {
protected:
    void SetUp() override
    {
        // The base goes first, because it prepares the database that the next line writes to.
        LanServerTest::SetUp();
        // Addresses are refreshed whether or not the server runs.
        writeSetting(u"business_mode"_s, u"retail"_s);
    }

    // Copied into the options by serverOn(); a change after that doesn't reach the started server.
    std::chrono::milliseconds wifiReadLimit{12'000};
    std::shared_ptr<FakeWifiTool> wifi = std::make_shared<FakeWifiTool>();

    test::RecordingLanServer& serverOn(std::shared_ptr<ScriptedAdapters> adapters)
    {
        LanServerOptions options;
        // The lambda shares ownership of the record, so it stays alive for as long as the server
        // can call the lister, and a change made by the test shows at the next refresh.
        options.addressLister = [adapters] {
            if (adapters->failing) {
                throw std::runtime_error("no interfaces");
            }
            return adapters->addresses;
        };
        options.wifiTool = wifi;
        options.wifiReadLimit = wifiReadLimit;
        return startServer(std::move(options));
    }
};

TEST_F(LanServerNetworkTest, TheAddressListIsPublishedOnlyWhenItChanges)
{
    auto adapters = std::make_shared<ScriptedAdapters>();
    adapters->addresses = {{u"192.168.1.10"_s, u"Ethernet"_s}, {u"10.0.0.5"_s, u"Ethernet 2"_s}};
    test::RecordingLanServer& lan = serverOn(adapters);
    settle();
    EXPECT_EQ(lan.lanAddresses.value(), (QStringList{u"192.168.1.10"_s, u"10.0.0.5"_s}));

    int published = 0;
    // Added after the first list is out, so only later changes are counted. The notifier has to
    // stay in scope, as its destruction ends the subscription.
    const QPropertyNotifier notifier = lan.lanAddresses.addNotifier([&] { ++published; });
    struct Step {
        const char* label;
        QList<LanAddress> addresses;
        bool failing;
        int published;
        QStringList list;
    };
    const Step steps[] = {
        {"the same adapters again", adapters->addresses, false, 0, {u"192.168.1.10"_s, u"10.0.0.5"_s}},
        {"another adapter whose address ranks the same list",
            {{u"192.168.1.10"_s, u"Ethernet"_s}, {u"10.0.0.5"_s, u"Ethernet 2"_s},
                {u"10.0.0.5"_s, u"docker0"_s}},
            false, 0, {u"192.168.1.10"_s, u"10.0.0.5"_s}},
        {"the order changes", {{u"192.168.1.10"_s, u"Ethernet"_s}, {u"10.0.0.5"_s, u"Wi-Fi"_s}}, false, 1,
            {u"10.0.0.5"_s, u"192.168.1.10"_s}},
        {"the lister fails: the list stays", {}, true, 1, {u"10.0.0.5"_s, u"192.168.1.10"_s}},
        {"every address gone", {}, false, 2, {}},
    };
    for (const Step& step : steps) {
        adapters->addresses = step.addresses;
        adapters->failing = step.failing;
        test::ScopedLogCapture log;
        // Forced, since an unforced refresh soon after the last one is skipped and the step's
        // adapters would go unread.
        test::await(lan.refreshNetworkInfo(true));
        settle();
        EXPECT_EQ(published, step.published) << step.label;
        EXPECT_EQ(lan.lanAddresses.value(), step.list) << step.label;
        const QList<QString> warnings = log.texts(QtWarningMsg);
        const bool loggedFailure
            = !warnings.isEmpty() && warnings.front() == u"LAN addresses unavailable: no interfaces"_s;
        EXPECT_EQ(loggedFailure, step.failing) << step.label;
    }
}

TEST_F(LanServerNetworkTest, TheWifiNameFollowsTheToolAndAHangingToolIsGivenUp)
{
    auto adapters = std::make_shared<ScriptedAdapters>();
    // Set before serverOn() copies it; the hanging step then costs 200 ms instead of the default
    // 12 seconds.
    wifiReadLimit = std::chrono::milliseconds(200);
    test::RecordingLanServer& lan = serverOn(adapters);
    settle();
    EXPECT_EQ(lan.wifiName.value(), std::nullopt) << "the name is read only by network-info refreshes";
    EXPECT_EQ(wifi->runs(), 0);

    struct Step {
        const char* label;
        std::optional<QString> output;
        std::optional<QString> failure;
        bool hangs;
        std::optional<QString> name;
        QString warning;
    };
    // The name is the text after the colon, without the spaces around it, the line end and the
    // direction marks U+202B and U+202C. Having no tool clears the name silently; a hang or a
    // failure clears it with one warning. A listing comes before each of these steps, so there is
    // a name to lose.
    const Step steps[] = {
        {"a listing with a name", u"    SSID : \u202BCafé Wi-Fi\u202C\r\n"_s, std::nullopt, false,
            u"Café Wi-Fi"_s, {}},
        {"no tool", std::nullopt, std::nullopt, false, std::nullopt, {}},
        {"a listing again", u"SSID : Terrace\n"_s, std::nullopt, false, u"Terrace"_s, {}},
        {"a tool that hangs", u"SSID : Late\n"_s, std::nullopt, true, std::nullopt,
            u"Wi-Fi name unavailable: no answer within 200 ms"_s},
        {"a listing again", u"SSID : Terrace\n"_s, std::nullopt, false, u"Terrace"_s, {}},
        {"a tool that fails", std::nullopt, u"access denied"_s, false, std::nullopt,
            u"Wi-Fi name unavailable: access denied"_s},
    };
    for (const Step& step : steps) {
        wifi->setOutput(step.output);
        if (step.failure) {
            wifi->setFailure(*step.failure);
        }
        if (step.hangs) {
            // Behind a closed gate the tool gives no answer, so the refresh ends by the read
            // limit.
            wifi->closeGate();
        }
        test::ScopedLogCapture log;
        test::await(lan.refreshNetworkInfo(true));
        // Lets a hanging run finish, so that it can't hold up the next step.
        wifi->openGate();
        EXPECT_EQ(lan.wifiName.value(), step.name) << step.label;
        const QList<QString> warnings = log.texts(QtWarningMsg);
        EXPECT_EQ(warnings, step.warning.isEmpty() ? QList<QString>() : QList<QString>{step.warning})
            << step.label;
    }
}

TEST_F(LanServerNetworkTest, RefreshesAtOnceShareOneRunAndOneSoonAfterIsSkippedUnlessForced)
{
    // The quiet time is measured on this clock, which lets the steps below stand one millisecond
    // to either side of its end without waiting.
    test::ScopedFakeClock scopedClock;
    test::FakeClock& clock = *scopedClock;
    auto adapters = std::make_shared<ScriptedAdapters>();
    test::RecordingLanServer& lan = serverOn(adapters);
    settle();
    wifi->setOutput(u"SSID : Terrace\n"_s);

    // Holds the first run open while the other calls arrive. If it ended sooner, they would be
    // skipped by the quiet time and sharing would not be tested.
    wifi->closeGate();
    QCoro::Task<> first = lan.refreshNetworkInfo(false);
    QCoro::Task<> second = lan.refreshNetworkInfo(false);
    // The screens' path through the status: not awaited, joins the same run.
    static_cast<LanServerStatus&>(lan).refreshNetworkInfo();
    ASSERT_TRUE(test::waitFor([&] { return wifi->runs() == 1; }));
    wifi->openGate();
    test::await(std::move(first));
    test::await(std::move(second));
    // The call that was not awaited has no task to wait for; settling gives it time to finish, and
    // a second run would show in the count.
    settle();
    EXPECT_EQ(wifi->runs(), 1);
    EXPECT_EQ(lan.wifiName.value(), u"Terrace"_s);

    struct Step {
        const char* label;
        qint64 advanceMs;
        bool force;
        int runs;
    };
    // `runs` is a running total that begins at 1 with the shared run. The quiet time is 5000 ms:
    // 4999 is still inside it, the forced run starts it anew, and after another 4999 one more
    // millisecond completes it and allows the third run.
    const Step steps[] = {
        {"at once", 0, false, 1},
        {"just inside the quiet time", 4999, false, 1},
        {"forced", 0, true, 2},
        {"the quiet time counts from the forced one", 4999, false, 2},
        {"once it has passed", 1, false, 3},
    };
    for (const Step& step : steps) {
        clock.advanceMs(step.advanceMs);
        test::await(lan.refreshNetworkInfo(step.force));
        EXPECT_EQ(wifi->runs(), step.runs) << step.label;
    }
}

} // namespace
} // namespace zavod
