/*
 * Drives the phone section of the settings from its controller down to the server, the database
 * and the elevated shell. The first tests check the firewall command and how the shell's answer is
 * read. The fixture then joins a real phone server on loopback with a SettingsController, a sink
 * that records notifications and a fake shell. Phones are paired over the server's API, the
 * controller acts on them, and the tests look at the outcome in session rows, audit rows, told
 * sockets and notifications. Changing the code and unpairing are tried first without a signed-in
 * user, then as the owner.
 */
#include "core/service_registry.h"
#include "data/seed.h"
#include "lan_session_fixture.h"
#include "phone_server/lan_server_control.h"
#include "platform/fake_elevated_shell.h"
#include "platform/linux_elevated_shell.h"
#include "settings/lan_firewall.h"
#include "settings/settings_controller.h"
#include "support/log_capture.h"
#include "support/recording_notification_sink.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

// The rule of the same name is deleted before the new ones are added, because netsh would
// otherwise add another set on each run. A single "&" goes on after a failed command, so the first
// run, with nothing to delete, still adds the rules. The TCP port and the first UDP port of the
// last rule follow the arguments; UDP 8788 and the range 49152-49251 do not.
TEST(LanFirewallTest, TheRulesAreBuiltFromThePortsAlone)
{
    const QString rule
        = u"netsh advfirewall firewall add rule name=\"ZAVOD POS Cafe LAN\" dir=in action=allow"_s;
    EXPECT_EQ(lanFirewallCommand(8790, 3479),
        u"netsh advfirewall firewall delete rule name=\"ZAVOD POS Cafe LAN\" & "_s + rule
            + u" protocol=TCP localport=8790 profile=any & "_s + rule
            + u" protocol=UDP localport=8788 profile=any & "_s + rule
            + u" protocol=UDP localport=3479,49152-49251 profile=any"_s);
}

// The answer follows the Windows rule for ShellExecute: a result above 32 means started, 32 or
// less is an error. So 33 is a yes, and 32 and 5 are a no. A call that fails outright is also a
// no, and it alone leaves a warning.
TEST(LanFirewallTest, TheShellIsAskedToRunTheRulesElevatedAndHidden)
{
    struct Case {
        const char* what;
        std::function<void(FakeElevatedShell&)> script;
        bool allowed;
    };
    const Case cases[] = {
        {"started", [](FakeElevatedShell& s) { s.setResult(33); }, true},
        {"declined", [](FakeElevatedShell& s) { s.setResult(32); }, false},
        {"refused", [](FakeElevatedShell& s) { s.setResult(5); }, false},
        {"the call failed", [](FakeElevatedShell& s) { s.setFailure(u"no shell"_s); }, false},
    };
    for (const Case& c : cases) {
        // A new shell for each case, so that requests() holds the one request of this case.
        FakeElevatedShell shell;
        c.script(shell);
        test::ScopedLogCapture log;
        EXPECT_EQ(allowLanThroughFirewall(shell, 8790, 3479), c.allowed) << c.what;
        const QList<ShellRequest> expected{
            {u"runas"_s, u"cmd.exe"_s, u"/c "_s + lanFirewallCommand(8790, 3479), 0}};
        EXPECT_EQ(shell.requests(), expected) << c.what;
        // The case is recognised by its label, so renaming that label changes which log is
        // expected. The std::string makes this a comparison of texts instead of pointers.
        const bool failed = std::string(c.what) == "the call failed";
        EXPECT_EQ(log.texts(QtWarningMsg),
            failed ? QList<QString>{u"allowLanThroughFirewall: no shell"_s} : QList<QString>{})
            << c.what;
    }
}

// The Linux shell runs nothing and reports this with a single info line, so the settings page gets
// a plain no and not an error.
TEST(LanFirewallTest, OnLinuxNothingRunsAndTheAnswerIsNo)
{
    LinuxElevatedShell shell;
    test::ScopedLogCapture log;
    EXPECT_FALSE(allowLanThroughFirewall(shell, 8787, 3478));
    ASSERT_EQ(log.texts(QtInfoMsg).size(), 1);
    EXPECT_TRUE(log.texts(QtInfoMsg).first().startsWith(u"Elevated shell: cmd.exe was not run"_s));
    // The parameters of the request never reach the log.
    EXPECT_FALSE(log.texts(QtInfoMsg).first().contains(u"netsh"_s));
}

// The phone server on loopback with its control registered as start-up registers it, a settings
// controller, a notification sink and a fake shell.
class PhoneConnectionTest : public test::LanSessionTest {
protected:
    void SetUp() override
    {
        LanSessionTest::SetUp();
        // The registry keeps the sink alive once this function returns; m_sink is a bare pointer
        // for reading what was shown and is good only as long as that registration lasts.
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        m_sink = sink.get();
        services().registerPermanent<NotificationSink>(sink);
        // Both services are registered before the controller is constructed, so it finds them
        // whether it looks them up then or later.
        services().registerPermanent(std::make_shared<LanServerControl>(server()));
        m_controller = std::make_unique<SettingsController>();
        m_controller->setElevatedShell(shell);
    }

    // The controller goes first, in reverse of SetUp. Left to the member's destructor, it would
    // live on until after the base fixture has been torn down.
    void TearDown() override
    {
        m_controller.reset();
        LanSessionTest::TearDown();
    }

    SettingsController& controller() { return *m_controller; }
    void signInAsOwner() { await(test::signInKnown(session(), u"admin"_s, initialOwnerPassword())); }
    QList<Notification> notifications() const { return m_sink->shown; }
    // With nothing shown yet this gives an empty Notification, so a check on it fails normally
    // instead of reading from an empty list.
    Notification last() const { return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last(); }

    // An answer object without a token gives an empty text, which a test can assert on.
    QString tokenOf(const test::ApiReply& reply)
    {
        return QString::fromStdString(reply.body.value("token", ""));
    }
    // Reads the row itself and not the controller's list. No value means either that the session
    // is still active or that no row has this id.
    std::optional<QString> revokedAt(const QString& id)
    {
        for (const ValueRow& row : sessionRows()) {
            if (row.value(u"id"_s).toString() == id) {
                const QVariant value = row.value(u"revoked_at"_s);
                return value.isNull() ? std::nullopt : std::optional(value.toString());
            }
        }
        return std::nullopt;
    }

    // Shared with the controller, so a test can set the next answer and read the requests while
    // the controller holds the same shell. The requests add up over a whole test.
    std::shared_ptr<FakeElevatedShell> shell = std::make_shared<FakeElevatedShell>();

private:
    test::RecordingNotificationSink* m_sink = nullptr;
    std::unique_ptr<SettingsController> m_controller;
};

// Nobody is signed in here. Restarting must work from the stopped state too, and it shows no
// notification when it succeeds.
TEST_F(PhoneConnectionTest, RestartStartsAStoppedServerWithoutAnyPermission)
{
    await(server().stop());
    ASSERT_EQ(server().serverState.value(), LanServerState::stopped);
    await(controller().restartLanServer());
    EXPECT_EQ(server().serverState.value(), LanServerState::running);
    EXPECT_TRUE(server().hasListener());
    EXPECT_TRUE(notifications().isEmpty());
}

// Runs the same call twice, refused and then allowed. The refusal must leave the code in the
// server, the stored setting and the count of settings events as they were. After the change the
// old code pairs nobody, but a phone paired with it keeps working, because its token does not
// depend on the code.
TEST_F(PhoneConnectionTest, ANewCodeNeedsThePermissionAndLeavesPairedPhonesPaired)
{
    const QString oldCode = server().pairingCode();
    const QString oldToken = tokenOf(pair(oldCode, {{"deviceName", "P1"}}));
    ASSERT_FALSE(oldToken.isEmpty());
    // Counted after the pairing, so that what follows measures the refused call alone.
    const qsizetype eventsBefore = settingsEvents();

    await(controller().newPairingCode());
    EXPECT_EQ(last().kind, NotificationKind::error);
    EXPECT_EQ(last().message, u"You do not have permission to change settings."_s);
    EXPECT_EQ(server().pairingCode(), oldCode);
    EXPECT_EQ(storedSetting(u"lan_pairing_code"_s), oldCode);
    EXPECT_EQ(settingsEvents(), eventsBefore);

    signInAsOwner();
    await(controller().newPairingCode());
    settle();
    const QString newCode = server().pairingCode();
    EXPECT_NE(newCode, oldCode);
    // Six digits with no leading zero, so 100000 to 999999.
    EXPECT_TRUE(QRegularExpression(u"^[1-9][0-9]{5}$"_s).match(newCode).hasMatch()) << newCode.toStdString();
    EXPECT_EQ(storedSetting(u"lan_pairing_code"_s), newCode);
    const QList<AuditLogEntry> written = auditRows(u"settings.update"_s);
    ASSERT_FALSE(written.isEmpty());
    // The trail names the setting that changed but does not contain the new code.
    EXPECT_EQ(written.last().details, u"Setting \"lan_pairing_code\" updated"_s);
    EXPECT_EQ(me(oldToken).status, 200);
    EXPECT_EQ(pair(oldCode).status, 401);
    EXPECT_EQ(pair(newCode).status, 200);
}

// P1, P2 and P4 pair one second apart so that their order is certain. P2 then logs out and a
// waiter logs in; neither may appear, which leaves P4 and P1.
TEST_F(PhoneConnectionTest, ThePairedListHoldsActiveCallerSessionsNewestFirst)
{
    const QString first = tokenOf(pair(server().pairingCode(), {{"deviceName", "P1"}}));
    clock.advanceMs(1000);
    const QString gone = tokenOf(pair(server().pairingCode(), {{"deviceName", "P2"}}));
    clock.advanceMs(1000);
    const QString newest = tokenOf(pair(server().pairingCode(), {{"deviceName", "P4"}}));
    addWaiter(u"sara"_s, u"secret1"_s);
    ASSERT_EQ(login(u"sara"_s, u"secret1"_s).status, 200);
    ASSERT_EQ(call("POST", "/api/v1/auth/logout", {}, gone).status, 200);

    // The café section reads the list when it opens.
    controller().selectSection(SettingsSection::cafe);
    // selectSection() is not awaited, so the list is polled until the read has finished.
    ASSERT_TRUE(test::waitFor([this] { return controller().pairedPhones.value().size() == 2; }));
    const QList<PairedPhone> phones = controller().pairedPhones.value();
    EXPECT_EQ(phones.at(0).deviceName, u"P4"_s);
    EXPECT_EQ(phones.at(1).deviceName, u"P1"_s);
    // The clock has moved by two steps of 1000 ms since P1 paired and stands still afterwards, so
    // the time can be compared exactly.
    EXPECT_EQ(phones.at(1).pairedAt, clock.now().addMSecs(-2000));

    // A settings reload on the café section reads it again; elsewhere it does not.
    ASSERT_EQ(pair(server().pairingCode(), {{"deviceName", "P3"}}).status, 200);
    // P3 is paired by now, but with another section open the reload must leave the list at its old
    // two entries.
    controller().section = SettingsSection::store;
    await(controller().loadSettings());
    EXPECT_EQ(controller().pairedPhones.value().size(), 2);
    // The section is set directly because selectSection() would read the list itself, and the test
    // could not tell which call brought the third phone.
    controller().section = SettingsSection::cafe;
    await(controller().loadSettings());
    EXPECT_EQ(controller().pairedPhones.value().size(), 3);
    Q_UNUSED(first);
    Q_UNUSED(newest);
}

// The first attempt is refused and must change neither the row nor the sockets. The second revokes
// the session, reports its id with the reason "unpaired" to the sockets, writes one audit row and
// reloads the list. The token is refused from then on.
TEST_F(PhoneConnectionTest, UnpairingEndsTheSessionItsSocketsAndWritesTheTrail)
{
    const QString token = tokenOf(pair(server().pairingCode(), {{"deviceName", "P1"}}));
    // Reading the list needs no permission; nobody has signed in yet.
    await(controller().loadLanSessions());
    ASSERT_EQ(controller().pairedPhones.value().size(), 1);
    // A copy, since the list it comes from is empty after the unpairing and the phone is still
    // needed for the checks.
    const PairedPhone phone = controller().pairedPhones.value().first();

    await(controller().unpairCallerPhone(phone));
    EXPECT_EQ(last().message, u"You do not have permission to change settings."_s);
    EXPECT_EQ(revokedAt(phone.sessionId), std::nullopt);
    EXPECT_TRUE(server().revokedSockets.isEmpty());

    signInAsOwner();
    await(controller().unpairCallerPhone(phone));
    EXPECT_TRUE(revokedAt(phone.sessionId).has_value());
    const QList<std::pair<QString, QString>> told{{phone.sessionId, u"unpaired"_s}};
    EXPECT_EQ(server().revokedSockets, told);
    const QList<AuditLogEntry> audit = auditRows(u"device.unpair"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details, u"Caller-ID phone \"P1\" unpaired"_s);
    EXPECT_EQ(audit.first().entity, u"lan_session"_s);
    EXPECT_EQ(audit.first().entityId, phone.sessionId);
    EXPECT_EQ(audit.first().username, u"admin"_s);
    EXPECT_TRUE(controller().pairedPhones.value().isEmpty());
    EXPECT_EQ(last().kind, NotificationKind::success);
    EXPECT_EQ(last().title, u"Café & local network"_s);
    EXPECT_EQ(last().message, u"P1 unpaired."_s);
    EXPECT_EQ(me(token).status, 401);
}

// The controller still lists the phone although its session ended on the phone's side. Unpairing
// must keep the earlier revoked_at, yet still write the audit row, show the message and clear the
// outdated entry.
TEST_F(PhoneConnectionTest, UnpairingAPhoneThatLoggedOutChangesNoRowButStillTellsAndReloads)
{
    signInAsOwner();
    const QString token = tokenOf(pair(server().pairingCode(), {{"deviceName", "P9"}}));
    await(controller().loadLanSessions());
    ASSERT_EQ(controller().pairedPhones.value().size(), 1);
    const PairedPhone phone = controller().pairedPhones.value().first();
    clock.advanceMs(5000);
    ASSERT_EQ(call("POST", "/api/v1/auth/logout", {}, token).status, 200);
    const std::optional<QString> loggedOut = revokedAt(phone.sessionId);
    ASSERT_TRUE(loggedOut.has_value());
    // The clock moves between logout and unpairing, so an overwritten revoked_at would differ by
    // five seconds and be noticed.
    clock.advanceMs(5000);

    await(controller().unpairCallerPhone(phone));
    EXPECT_EQ(revokedAt(phone.sessionId), loggedOut);
    ASSERT_EQ(auditRows(u"device.unpair"_s).size(), 1);
    EXPECT_EQ(auditRows(u"device.unpair"_s).first().details, u"Caller-ID phone \"P9\" unpaired"_s);
    EXPECT_TRUE(controller().pairedPhones.value().isEmpty());
    EXPECT_EQ(last().message, u"P9 unpaired."_s);
}

// The port is chosen in three steps: the listener's port if one is open, else the typed number,
// else 8787. Blanks around the number are accepted, so " 9000 " gives 9000. Letters, text after
// the number and 70000, which is above the highest port 65535, all fall back to 8787. The command
// line holds a number, not the typed text, so "& calc" does not reach it.
TEST_F(PhoneConnectionTest, TheFirewallOpensTheRunningPortElseTheTypedOneElseTheDefault)
{
    struct Case {
        const char* what;
        bool running;
        QString field;
        // -1 stands for the port the server is listening on, which is known only at run time.
        int port;
    };
    const Case cases[] = {
        {"running", true, u"8787"_s, -1},
        {"stopped, a typed port", false, u" 9000 "_s, 9000},
        {"stopped, letters", false, u"abc"_s, 8787},
        {"stopped, a command after the port", false, u"8787 & calc"_s, 8787},
        {"stopped, out of range", false, u"70000"_s, 8787},
    };
    // Differs from 3478, the port used when nothing is set, so the commands below prove that the
    // setting is read.
    saveSetting(u"turn_port"_s, u"3479"_s);
    settle();
    for (const Case& c : cases) {
        // The server carries over from case to case, so it is started or stopped only as far as
        // the case needs it.
        if (c.running && !server().hasListener()) {
            await(server().start());
        }
        if (!c.running) {
            await(server().stop());
        }
        controller().lanServerPort = c.field;
        const int expected = c.port < 0 ? server().listeningPort() : c.port;
        const qsizetype before = shell->requests().size();
        controller().allowFirewall();
        ASSERT_EQ(shell->requests().size(), before + 1) << c.what;
        EXPECT_EQ(shell->requests().last().parameters, u"/c "_s + lanFirewallCommand(expected, 3479))
            << c.what;
    }
    // No answer has been set on the fake so far, and its own answer counts as accepted.
    EXPECT_EQ(last().kind, NotificationKind::info);
    EXPECT_EQ(last().message, u"Windows asked for permission — accept it to allow the phones."_s);

    shell->setResult(32);
    controller().allowFirewall();
    EXPECT_EQ(last().kind, NotificationKind::error);
    EXPECT_EQ(last().message, u"Windows did not allow the change."_s);
    // A failed call shows the user the same message as a refusal; its cause goes to the log alone.
    // As the message does not change from the step before, the log line is what proves this call
    // ran.
    shell->setFailure(u"boom"_s);
    test::ScopedLogCapture log;
    controller().allowFirewall();
    EXPECT_EQ(last().message, u"Windows did not allow the change."_s);
    EXPECT_TRUE(log.texts(QtWarningMsg).contains(u"allowLanThroughFirewall: boom"_s));
}

// With no server control registered, loading, restarting and renewing the code must return
// quietly. The firewall button still works, with the typed port 8800 and the default 3478.
TEST_F(PhoneConnectionTest, WithoutAPhoneServerTheActionsDoNothingAndTheFirewallUsesTheDefaults)
{
    // This also drops the sink from SetUp, so the test reads its own sink and not last() or
    // notifications().
    services().resetForTests();
    auto sink = std::make_shared<test::RecordingNotificationSink>();
    services().registerPermanent<NotificationSink>(sink);
    SettingsController alone;
    alone.setElevatedShell(shell);
    alone.lanServerPort = u"8800"_s;
    // One entry is put in beforehand: a load that wrongly ran to an empty result would clear it.
    alone.pairedPhones = {{u"s1"_s, u"P1"_s, {}}};
    await(alone.loadLanSessions());
    await(alone.restartLanServer());
    await(alone.newPairingCode());
    EXPECT_EQ(alone.pairedPhones.value().size(), 1);
    EXPECT_TRUE(sink->shown.isEmpty());
    alone.allowFirewall();
    ASSERT_EQ(shell->requests().size(), 1);
    EXPECT_EQ(shell->requests().first().parameters, u"/c "_s + lanFirewallCommand(8800, 3478));
}

} // namespace
} // namespace zavod
