/*
 * Runs PrinterService against a fake spooler, a loopback network printer and a settings database
 * in a temporary home. Most tests store settings through configure, start a job, and read its
 * outcome from failureOf and its bytes from the fake that should have received them. The tests of
 * automatic reloading instead register a change bus, call init and let settings events do the
 * work. Others cover the capability profile's loading and the lookup in the registry.
 */
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/escpos_generator.h"
#include "printing/printer_exception.h"
#include "printing/printer_service.h"
#include "printing/printer_test_page.h"
#include "support/log_capture.h"
#include "support/loopback_printer.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Gives each test a new service that shares its spooler with the fixture, so a test can prepare
// failures or printers and afterwards read what was sent.
class PrinterServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        m_spooler = std::make_shared<FakeSpooler>();
        m_service = std::make_shared<PrinterService>(m_spooler);
    }

    void TearDown() override
    {
        // Closing is needed besides dropping the pointer: a test may have registered the service,
        // and then the registry still holds the same object.
        m_service->close();
        m_service.reset();
        test::TempHomeTest::TearDown();
    }

    // Stores the settings and reloads them into the service.
    void configure(const SettingValues& values)
    {
        test::await(SettingsRepository().setMany(values));
        // The reload is explicit because the tests that use this helper never call init, so no
        // settings event would reload the service for them.
        test::await(m_service->reloadConfig());
    }

    // The message of the `PrinterException` that the task ends with, or "<done>".
    static QString failureOf(QCoro::Task<> task)
    {
        try {
            test::await(std::move(task));
        } catch (const PrinterException& e) {
            return e.message();
        }
        return u"<done>"_s;
    }

    std::shared_ptr<FakeSpooler> m_spooler;
    std::shared_ptr<PrinterService> m_service;
};

TEST_F(PrinterServiceTest, HoldsTheDefaultsUntilTheFirstReload)
{
    EXPECT_EQ(m_service->config(), PrinterConfig());
    // The mode has blanks and capitals, the port is no number and the cut switch holds true, which
    // counts as off. The stored texts thus pass through the same rules as in
    // PrinterConfig::fromSettings.
    configure({{u"printer_mode"_s, u" LAN "_s}, {u"printer_ip"_s, u"10.0.0.9"_s},
        {u"printer_port"_s, u"abc"_s}, {u"receipt_auto_cut"_s, u"true"_s}});
    EXPECT_EQ(m_service->config().mode, PrinterMode::lan);
    EXPECT_EQ(m_service->config().printerIp, u"10.0.0.9"_s);
    EXPECT_EQ(m_service->config().printerPort, 9100);
    EXPECT_FALSE(m_service->config().autoCut);
}

TEST_F(PrinterServiceTest, ReloadsOnEverySettingsEvent)
{
    // The bus is registered before init, so that the service can find it there when it starts to
    // listen.
    services().registerPermanent(std::make_shared<ChangeEventBus>());
    test::await(m_service->init());
    EXPECT_EQ(m_service->config().paperWidthMm, 80);

    test::await(SettingsRepository().set(u"paper_width"_s, u"58"_s));
    // Nothing here asks for a reload, and the one started by the event finishes later, so the
    // check waits for it.
    EXPECT_TRUE(test::waitFor([this] { return m_service->config().paperWidthMm == 58; }));

    m_service->close();
    test::await(SettingsRepository().set(u"paper_width"_s, u"80"_s));
    // There is no event to wait for when nothing should happen, so the loop runs on for a while to
    // let an unwanted reload show itself. It would be visible, as 80 differs from the 58 still
    // held.
    test::spinEventLoop(400);
    EXPECT_EQ(m_service->config().paperWidthMm, 58);
}

TEST_F(PrinterServiceTest, AFailedReloadOnAnEventIsLoggedAndKeepsTheConfiguration)
{
    auto& bus = services().registerPermanent(std::make_shared<ChangeEventBus>());
    // A name other than the default makes it possible to tell a kept configuration from one reset
    // to the defaults.
    test::await(SettingsRepository().set(u"printer_name"_s, u"Till"_s));
    test::await(m_service->init());
    const PrinterConfig before = m_service->config();
    ASSERT_EQ(before.printerName, u"Till"_s);

    // With its table gone, the next read of the settings fails.
    test::await(
        DatabaseService::instance().run([](Connection& c) { c.execute(u"DROP TABLE app_settings"_s); }));
    test::ScopedLogCapture log;
    // The event is sent by hand, since a write through the repository would itself fail without
    // the table.
    bus.emitChange(DataDomain::settings, u"settings.update"_s, u"printer_name"_s);
    const auto failureLogged = [&log] {
        for (const QString& line : log.texts(QtWarningMsg)) {
            if (line.startsWith(u"PrinterService.reloadConfig failed: "_s)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(test::waitFor(failureLogged));
    EXPECT_EQ(m_service->config(), before);
}

TEST_F(PrinterServiceTest, AFailedFirstReloadFailsInit)
{
    // An ordinary file stands where the database path needs a folder, so the database cannot be
    // opened. Unlike a reload after an event, which only logs, this first load has to report its
    // failure to the caller.
    const QString blocker = homePath() + u"/not-a-folder"_s;
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DatabaseService::instance().setDatabasePathForTests(blocker + u"/pos.db"_s);
    EXPECT_ANY_THROW(test::await(m_service->init()));
}

TEST_F(PrinterServiceTest, AnEmptyJobSendsNothingInEitherMode)
{
    // No printer is set for either mode, so the job can succeed only if emptiness is checked
    // before the printer.
    for (const QString& mode : {u"usb"_s, u"lan"_s}) {
        configure({{u"printer_mode"_s, mode}});
        EXPECT_EQ(failureOf(m_service->sendBytes({})), u"<done>"_s) << mode.toStdString();
    }
    EXPECT_TRUE(m_spooler->calls().isEmpty());
}

TEST_F(PrinterServiceTest, EachModeNeedsItsPrinterBeforeAnythingIsTried)
{
    EXPECT_EQ(failureOf(m_service->sendBytes("x")),
        u"No USB printer selected. Choose a printer in Settings > Printing."_s);
    // The spooler printer's name is present but must not help in LAN mode; only the IP address
    // counts there.
    configure({{u"printer_mode"_s, u"lan"_s}, {u"printer_name"_s, u"Till"_s}});
    EXPECT_EQ(failureOf(m_service->openCashDrawer()),
        u"No LAN printer configured. Set the printer IP address in Settings > Printing."_s);
    EXPECT_TRUE(m_spooler->calls().isEmpty());
}

TEST_F(PrinterServiceTest, TheDrawerPulseGoesToTheSpoolerPrinter)
{
    configure({{u"printer_name"_s, u"Till"_s}});
    EXPECT_EQ(failureOf(m_service->openCashDrawer()), u"<done>"_s);
    // ESC p sends the pulse: connector 0, then on and off times counted in units of 2 ms, 0x19 =
    // 25 for 50 ms and 0xfa = 250 for 500 ms.
    EXPECT_EQ(m_spooler->received(), QByteArray::fromHex("1b700019fa"));
    EXPECT_EQ(m_spooler->calls().first(), u"open Till"_s);
}

TEST_F(PrinterServiceTest, TheDrawerPulseGoesToTheNetworkPrinter)
{
    test::LoopbackPrinter printer;
    configure({{u"printer_mode"_s, u"lan"_s}, {u"printer_ip"_s, u"127.0.0.1"_s},
        {u"printer_port"_s, QString::number(printer.port())}});
    EXPECT_EQ(failureOf(m_service->openCashDrawer()), u"<done>"_s);
    // The bytes cross a socket, so the receiving end may have them only some time after the send
    // is done.
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.received(), QByteArray::fromHex("1b700019fa"));
    EXPECT_TRUE(m_spooler->calls().isEmpty());
}

TEST_F(PrinterServiceTest, SpoolerFailuresReachTheCaller)
{
    configure({{u"printer_name"_s, u"Till"_s}});
    // The code set here must reappear in the message, which also names the printer.
    m_spooler->failAt(FakeSpooler::Step::open, 1801);
    EXPECT_EQ(failureOf(m_service->sendBytes("x")),
        u"Printer \"Till\" could not be opened (Windows error 1801). Check that it is installed and online."_s);
}

TEST_F(PrinterServiceTest, TheTestPageIsPrintedWithTheSettingsInForce)
{
    // The page carries the time of printing, so the clock is held still for the printed page and
    // the expected one to match byte for byte.
    test::ScopedFakeClock clock;
    configure({{u"printer_name"_s, u"Till"_s}, {u"paper_width"_s, u"58"_s}, {u"receipt_auto_cut"_s, u"0"_s}});
    EXPECT_EQ(failureOf(m_service->printTestPage()), u"<done>"_s);
    const QByteArray expected
        = buildPrinterTestPage(m_service->config(), loadEscPosCapabilityProfile(u"default"_s), clock->now());
    EXPECT_EQ(m_spooler->received(), expected);
    EXPECT_TRUE(expected.contains("USB Till"));
}

TEST_F(PrinterServiceTest, ListsTheSpoolerPrintersSorted)
{
    // The printers are asked for anew each time: none at first, then the three set below. Having
    // no printers is an empty list and not an error.
    EXPECT_TRUE(test::await(m_service->listInstalledPrinters()).isEmpty());
    m_spooler->setPrinters({u"kitchen"_s, u"Bar"_s, u"till"_s});
    EXPECT_EQ(
        test::await(m_service->listInstalledPrinters()), (QStringList{u"Bar"_s, u"kitchen"_s, u"till"_s}));
}

TEST_F(PrinterServiceTest, TheCapabilityProfileIsLoadedOnceAndRetriedAfterAFailure)
{
    int loads = 0;
    // The first load throws and later ones succeed. The failure must reach the caller as a
    // PrinterException and must not be remembered, while a success must be. Of the three requests
    // below, the first fails, the second loads and the third reuses, which makes two loads.
    m_service->setCapabilityProfileLoaderForTests([&loads] {
        if (++loads == 1) {
            throw std::runtime_error("profile file missing");
        }
        return loadEscPosCapabilityProfile(u"default"_s);
    });
    EXPECT_EQ(failureOf(m_service->printTestPage()),
        u"Failed to load the ESC/POS capability profile: profile file missing"_s);
    EXPECT_TRUE(m_spooler->calls().isEmpty());
    EXPECT_EQ(test::await(m_service->loadCapabilityProfile()).name, u"default"_s);
    EXPECT_EQ(test::await(m_service->loadCapabilityProfile()).name, u"default"_s);
    EXPECT_EQ(loads, 2);
}

TEST_F(PrinterServiceTest, FindPrinterServiceLooksInTheRegistry)
{
    EXPECT_EQ(findPrinterService(), nullptr);
    services().registerPermanent(m_service);
    EXPECT_EQ(findPrinterService(), m_service.get());
}

} // namespace
} // namespace zavod
