/*
 * Follows one phone call through the running program, from the ring to the saved delivery order
 * and back to the phone's call list. A Python child process plays the phone over a WebSocket, curl
 * makes the HTTP requests, and the test acts as the cashier by clicking real widgets. The database
 * is filled before launch(), which starts the program and signs the owner in. After that, each
 * step that finishes in its own time is polled for with a time limit before its result is checked.
 */
#include "app/startup.h"
#include "cafe/incoming_call_controller.h"
#include "cafe/ui/incoming_call_panel.h"
#include "cafe/ui/incoming_call_widgets.h"
#include "core/actor.h"
#include "core/clock.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "data/settings_repository.h"
#include "lan_live_fixture.h"
#include "lan_server_fixture.h"
#include "phone_server/lan_server_service.h"
#include "pos/pos_controller.h"
#include "pos/ui/call_link_banner.h"
#include "products/product_repository.h"
#include "support/test_environment.h"
#include "support/wait_for.h"
#include "users/login_controller.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The caller phone script, its output read line by line while the test goes on.
class CallerScript {
public:
    // Output comes in through a Qt signal, so m_lines grows while events are processed and not in
    // the background. The script path is a macro that must expand to a string literal, as
    // QStringLiteral needs one.
    CallerScript(const QString& url, const QString& phone, const QString& callId)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            // canReadLine() leaves an unfinished line in the buffer until its end arrives, so each
            // entry in m_lines is a whole line.
            while (m_process.canReadLine()) {
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            }
        });
        m_process.start(u"/usr/bin/python3"_s, {QStringLiteral(ZAVOD_CALL_PHONE_SCRIPT), url, phone, callId});
    }
    // Closing the input asks the script to end by itself. After 5 seconds it is killed and given
    // one more second, so that the process is not left running when a test stops early.
    ~CallerScript()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // The messages received so far with this type.
    QList<Json> received(const std::string& type) const
    {
        QList<Json> out;
        for (const QString& line : m_lines) {
            // Parsing with exceptions off turns a line that is not JSON into a discarded value,
            // which is_object() rejects; other output of the script is skipped this way.
            const Json message = Json::parse(line.toStdString(), nullptr, false);
            if (message.is_object() && message.value("type", "") == type) {
                out << message;
            }
        }
        return out;
    }
    // The count covers all messages of the type since the script started, not only new ones. To
    // wait for one more, pass the number already received plus one.
    bool waitFor(const std::string& type, qsizetype count)
    {
        const bool arrived = test::waitFor(
            [&] { return received(type).size() >= count; }, std::chrono::milliseconds(15'000));
        // On a timeout the lines received and the script's error output are printed, since a
        // script that failed to start or connect would otherwise look like a silent phone.
        EXPECT_TRUE(arrived) << type << " x" << count << " never came; got:\n"
                             << m_lines.join(u'\n').toStdString()
                             << m_process.readAllStandardError().toStdString();
        return arrived;
    }
    // Closes its input: the phone closes its socket and ends.
    int finish()
    {
        m_process.closeWriteChannel();
        test::waitFor(
            [&] { return m_process.state() == QProcess::NotRunning; }, std::chrono::milliseconds(15'000));
        // A crash gives -1, so it cannot be mistaken for the exit code 0 of a normal end.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The whole program in this process on a café database, its phone server on loopback (as every
// test program starts it), a caller-ID phone of another make against it.
class LanCallsEndToEndTest : public test::TempHomeTest {
protected:
    // The window exists only once launch() has run, so a skipped test goes straight to the base.
    // Otherwise the program shuts down while its window is still there, then the window goes, and
    // the base clean-up comes last.
    void TearDown() override
    {
        if (m_window) {
            shutdownProgram();
            m_window.reset();
            // The window's close may queue a quit that would end the next test's loops.
            QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
        }
        TempHomeTest::TearDown();
    }

    void launch()
    {
        // Built in the optional member, so the window outlives this method and stays until
        // TearDown().
        m_window.emplace();
        launchProgram(*m_window);
        // Start-up goes on after launchProgram() returns, so the services are looked up with
        // find(), which may give null, until the login page and its controller are both there.
        ASSERT_TRUE(test::waitFor(
            [] {
                const Router* router = services().find<Router>();
                return router && router->currentPath() == u"/login"_s && services().find<LoginController>();
            },
            30s));
        LoginController& login = services().get<LoginController>();
        // Signs in with the seeded owner account; reaching the dashboard is the proof that it
        // worked.
        login.setUsername(u"admin"_s);
        login.setPassword(initialOwnerPassword());
        test::await(login.signInWithPassword());
        ASSERT_EQ(services().get<Router>().currentPath(), u"/dashboard"_s);
    }

    static test::CurlResult curl(const QStringList& arguments) { return test::runCurl(arguments); }
    // Output that is not JSON gives a discarded value instead of an exception, so the test's own
    // checks report it.
    static Json json(const test::CurlResult& result)
    {
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return Json::parse(result.out.toStdString(), nullptr, false);
    }
    // value(0) gives an empty map when no row has that id, so a later comparison of its status
    // fails without reading past the end.
    static QVariantMap callRow(const QString& id)
    {
        return test::await(DatabaseService::instance().run([id](Connection& c) {
            return c.rawQuery(u"SELECT status, order_id, customer_id FROM call_logs WHERE id = ?"_s, {id});
        })).value(0);
    }
    static int callRows()
    {
        return int(test::await(DatabaseService::instance().run(
            [](Connection& c) { return c.rawQuery(u"SELECT id FROM call_logs"_s).size(); })));
    }

    // Valid only after launch(), since it dereferences the optional window.
    QMainWindow& window() { return *m_window; }

private:
    std::optional<QMainWindow> m_window;
};

TEST_F(LanCallsEndToEndTest, ACallFromAScriptPhonePopsUpAndTheDeliveryOrderSavedForItHandlesIt)
{
    // The script phone needs tools from the machine; without them the test is skipped and does not
    // fail.
    if (const std::optional<QString> missing = test::scriptPhonesMissing()) {
        GTEST_SKIP() << missing->toStdString();
    }
    Customer sara;
    sara.name = u"Sara"_s;
    sara.phone = u"0770 123 4567"_s;
    sara.address = u"Palestine St. 12"_s;
    Product tea;
    tea.name = u"Tea"_s;
    tea.salePrice = 750;
    tea.stockQty = 50;
    // One transaction before launch(), so the program starts with café mode, the customer and the
    // product in place. The objects are replaced by what create() returns, whose ids are used
    // below. Capturing them by reference works because await() holds this scope until the
    // transaction ends.
    test::await(DatabaseService::instance().transaction([&sara, &tea](Connection& tx) {
        const Actor actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
        SettingsRepository::set(tx, u"business_mode"_s, u"cafe"_s, actor, nowIso());
        sara = CustomerRepository::create(tx, sara, actor, nowIso());
        tea = ProductRepository::create(tx, tea, actor, nowIso());
    }));
    launch();
    LanServerService& server = services().get<LanServerService>();
    // Port 0 means the server is not listening yet. The port is read at run time, so the addresses
    // can be built only after this.
    ASSERT_TRUE(test::waitFor([&] { return server.listeningPort() != 0; }));
    const QString base = u"http://127.0.0.1:%1/api/v1"_s.arg(server.listeningPort());

    // The phone pairs with the code the till shows.
    const Json paired = json(curl({u"-X"_s, u"POST"_s, base + u"/auth/device/pair"_s, u"-H"_s,
        u"content-type: application/json"_s, u"--data"_s,
        QString::fromStdString(
            Json{{"code", server.pairingCode().toStdString()}, {"deviceName", "Front desk"}}.dump())}));
    ASSERT_TRUE(paired.contains("token")) << paired.dump();
    const QString token = QString::fromStdString(paired["token"].get<std::string>());
    const QString bearer = u"authorization: Bearer "_s + token;

    // It reports the ringing call over its socket, then the same call again over HTTP.
    CallerScript phone(u"ws://127.0.0.1:%1/ws?token=%2"_s.arg(server.listeningPort()).arg(token),
        u"+964 770 123 4567"_s, u"c1"_s);
    // The acknowledgement carries two ids: "c1", which the phone chose, and callId, which names
    // the row in the till's database.
    ASSERT_TRUE(phone.waitFor("call.ack", 1));
    const Json ack = phone.received("call.ack").first();
    EXPECT_EQ(ack.value("id", ""), "c1");
    const QString callId = QString::fromStdString(ack.value("callId", ""));
    ASSERT_FALSE(callId.isEmpty());
    // Repeats the report by another route with the same client id. The same callId and a single
    // row show that duplicates are recognised across the socket and HTTP alike.
    const Json posted = json(curl({u"-X"_s, u"POST"_s, base + u"/calls"_s, u"-H"_s, bearer, u"-H"_s,
        u"content-type: application/json"_s, u"--data"_s, uR"({"phone":"+964 770 123 4567","id":"c1"})"_s}));
    EXPECT_EQ(posted.value("callId", ""), callId.toStdString()) << posted.dump();
    EXPECT_EQ(callRows(), 1);
    ASSERT_TRUE(phone.waitFor("calls.changed", 1));
    // The number of change messages so far is not fixed, so it is noted here and the later wait
    // asks for one more than this.
    const qsizetype changesBefore = phone.received("calls.changed").size();

    // The till pops the call up with its customer.
    IncomingCallController& calls = services().get<IncomingCallController>();
    // The panel is searched for again on each poll, because it may not exist yet or may still be
    // hidden.
    ASSERT_TRUE(test::waitFor([&] {
        const IncomingCallPanel* panel = window().findChild<IncomingCallPanel*>();
        return panel && panel->isVisible() && calls.current.value();
    }));
    EXPECT_EQ(calls.current.value()->id, callId);
    // The call came as +964 770 123 4567 and the customer is stored as 0770 123 4567, so a
    // customer here means the two forms were matched.
    ASSERT_TRUE(calls.current.value()->customer);
    EXPECT_EQ(calls.current.value()->customer->id, sara.id);
    auto* panel = window().findChild<IncomingCallPanel*>();
    EXPECT_TRUE(panel->findChild<CallActionButton*>(u"orders.call.viewHistory"_s));
    auto* delivery = panel->findChild<CallActionButton*>(u"orders.call.newDelivery"_s);
    ASSERT_TRUE(delivery);
    // A click on a hidden or disabled button does nothing, so the test waits until it can be used.
    ASSERT_TRUE(test::waitFor([&] { return delivery->isVisible() && delivery->isEnabled(); }));

    // "New delivery order": the selling screen takes the customer, the number and the banner.
    QTest::mouseClick(delivery, Qt::LeftButton, {}, delivery->rect().center());
    ASSERT_TRUE(test::waitFor([] {
        const Router* router = services().find<Router>();
        return router && router->currentPath() == u"/pos"_s && services().find<PosController>()
            && services().find<PosController>()->pendingCall.value();
    }));
    // Taking the call to the selling screen ends the pop-up: the call is now held in pendingCall
    // and no longer in current.
    EXPECT_FALSE(calls.current.value());
    PosController& till = services().get<PosController>();
    EXPECT_EQ(till.orderType.value(), u"delivery"_s);
    ASSERT_TRUE(till.customer.value());
    EXPECT_EQ(till.customer.value()->id, sara.id);
    // The delivery phone is the customer's stored number, not the international form the call came
    // with.
    EXPECT_EQ(till.deliveryDetails.value().phone, u"0770 123 4567"_s);
    EXPECT_EQ(till.pendingCall.value()->id, callId);
    ASSERT_TRUE(test::waitFor([&] {
        const CallLinkBanner* banner = window().findChild<CallLinkBanner*>();
        return banner && banner->isVisible() && banner->summary() == u"Sara · 0 previous orders"_s;
    }));
    // Opening the order screen changes nothing in the log yet: the call stays ringing until an
    // order is saved.
    EXPECT_EQ(callRow(callId).value(u"status"_s), u"ringing"_s);

    // Saving the order writes the call handled with it.
    till.addProductQty1(tea);
    auto* save = window().findChild<QAbstractButton*>(u"cafeSaveOrder"_s);
    ASSERT_TRUE(save);
    ASSERT_TRUE(test::waitFor([&] { return save->isVisible() && save->isEnabled(); }));
    save->click();
    // The click returns before the save is finished, so the database row is polled. The order id
    // is read only after the status has turned to handled.
    ASSERT_TRUE(test::waitFor([&] { return callRow(callId).value(u"status"_s) == u"handled"_s; }));
    const QVariantMap handled = callRow(callId);
    const QString orderId = handled.value(u"order_id"_s).toString();
    EXPECT_FALSE(orderId.isEmpty());
    EXPECT_EQ(handled.value(u"customer_id"_s), sara.id);
    // The phone must also hear of the handling over its open socket, as one more message than was
    // counted before.
    EXPECT_TRUE(phone.waitFor("calls.changed", changesBefore + 1));

    // The phone's list shows the call with the order it led to.
    const Json listed = json(curl({base + u"/calls"_s, u"-H"_s, bearer}));
    // The single call was reported twice, so a total of 1 confirms over the API what the row count
    // showed earlier.
    ASSERT_EQ(listed.value("total", -1), 1) << listed.dump();
    const Json& entry = listed["data"][0];
    EXPECT_EQ(entry.value("id", ""), callId.toStdString());
    EXPECT_EQ(entry.value("status", ""), "handled");
    EXPECT_EQ(entry["customer"].value("name", ""), "Sara");
    ASSERT_TRUE(entry["order"].is_object()) << entry.dump();
    EXPECT_EQ(entry["order"].value("id", ""), orderId.toStdString());
    EXPECT_EQ(entry["order"].value("type", ""), "delivery");
    // This is the first order in the test's database, hence #0001.
    EXPECT_EQ(entry["order"].value("shortNo", ""), "#0001");
    // Exit code 0 means that the script closed its socket and ended normally once its input was
    // closed.
    EXPECT_EQ(phone.finish(), 0);
}

} // namespace
} // namespace zavod
