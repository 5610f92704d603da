/*
 * Drives the settings controller's test print and printer list from sign-in to paper. Each test
 * signs in, loads the controller, edits its printer fields and then checks the stored rows, the
 * notification shown and the bytes that came out. Network jobs go to a loopback printer on this
 * machine; spooler jobs go to a CUPS queue or, where that cannot run, to the in-memory spooler.
 * The fields are edited after openAndLoad, so the first load is over by then.
 */
#include "platform/cups_spooler.h"
#include "settings_fixture.h"
#include "support/cups_queue.h"
#include "support/loopback_printer.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Every ESC/POS job begins by resetting the printer.
const QByteArray kInitialize("\x1b\x40", 2);

class SettingsPrintingTest : public test::SettingsTest {
public:
    // Only edits the controller's fields; the rows are written later, by testPrint. The port is
    // set as text because the field holds what a user would type.
    void useLanPrinter(const QString& ip, quint16 port)
    {
        controller().printerMode = PrinterMode::lan;
        controller().printerIp = ip;
        controller().printerPort = QString::number(port);
    }
};

TEST_F(SettingsPrintingTest, ATestPageReachesANetworkPrinterAfterThePrinterKeysAreSaved)
{
    test::LoopbackPrinter printer;
    signInAsOwner();
    openAndLoad();
    // The blanks around the address must be gone from the stored row checked below.
    useLanPrinter(u" 127.0.0.1 "_s, printer.port());
    // Belongs to the receipt rather than to the connection, yet a test print saves it too, as the
    // audit detail below shows.
    controller().receiptAutoCut = false;
    EXPECT_TRUE(test::await(controller().testPrint()));
    // The bytes are examined only after a whole job has been counted, since the missing cut could
    // otherwise just be a page still arriving.
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(printer.received().startsWith(kInitialize))
        << printer.received().left(8).toHex().toStdString();
    // No cut at the end: the page follows the saved settings, not the old ones.
    EXPECT_FALSE(printer.received().contains(QByteArray("\x1d\x56", 2)));

    const QHash<QString, QString> stored = storedSettings();
    EXPECT_EQ(stored.value(u"printer_mode"_s), u"lan"_s);
    EXPECT_EQ(stored.value(u"printer_ip"_s), u"127.0.0.1"_s);
    EXPECT_EQ(stored.value(u"printer_port"_s), QString::number(printer.port()));
    EXPECT_EQ(stored.value(u"receipt_auto_cut"_s), u"0"_s);
    // The detail also names printer_name, which this test never sets, so it is not simply a list
    // of the fields edited here.
    EXPECT_EQ(auditRows(u"settings.update"_s).last().details,
        u"Settings updated: printer_mode, printer_name, printer_ip, printer_port, receipt_auto_cut"_s);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().title, u"Printer"_s);
    EXPECT_EQ(lastNotification().message, u"Test ticket sent to the printer."_s);
    EXPECT_FALSE(controller().testPrinting.value());
}

TEST_F(SettingsPrintingTest, AnInvalidAddressWritesNothingAndPrintsNothing)
{
    test::LoopbackPrinter printer;
    signInAsOwner();
    openAndLoad();
    // A copy of the whole table, so that a write to any key would show, not only one to a printer
    // key.
    const QHash<QString, QString> before = storedSettings();
    // 300 is above the 255 an address part may reach. The port is a listening one, so a job sent
    // in spite of that could be noticed.
    useLanPrinter(u"127.0.0.300"_s, printer.port());
    EXPECT_FALSE(test::await(controller().testPrint()));
    // Gives work that was wrongly started a chance to run before the jobs and rows are checked.
    test::drainEvents();
    EXPECT_EQ(printer.finishedJobs(), 0);
    EXPECT_EQ(storedSettings(), before);
    // Exactly one message: the rejected address must not be followed by a second one about
    // printing.
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().title, u"Printer"_s);
    EXPECT_EQ(lastNotification().message, u"Enter a valid printer IP address (e.g. 192.168.1.50)."_s);
}

TEST_F(SettingsPrintingTest, AFailedTestPageKeepsThePrinterSettingsSaved)
{
    signInAsOwner();
    openAndLoad();
    // The address itself is valid, so the save goes through and only the connection fails.
    useLanPrinter(u"127.0.0.1"_s, test::closedPort());
    EXPECT_FALSE(test::await(controller().testPrint()));
    // The rows are written before printing and are not rolled back when the printer cannot be
    // reached.
    EXPECT_EQ(storedSettings().value(u"printer_mode"_s), u"lan"_s);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Printer"_s);
    EXPECT_FALSE(controller().testPrinting.value());
}

TEST_F(SettingsPrintingTest, OpeningThePrinterSectionReadsTheInstalledPrintersOnce)
{
    // Stored before the controller opens, so the first load picks the name up.
    store({{u"printer_name"_s, u"Old Epson"_s}});
    signInAsOwner();
    openAndLoad();
    controller().selectSection(SettingsSection::printer);
    ASSERT_TRUE(test::waitFor([this] { return !controller().printersLoading.value(); }));
    // A saved printer that is no longer installed stays selectable, first.
    EXPECT_EQ(controller().printers.value(), (QStringList{u"Old Epson"_s, u"Front desk"_s, u"Kitchen"_s}));
    // Leaving the section and coming back must not read the list again.
    controller().selectSection(SettingsSection::store);
    controller().selectSection(SettingsSection::printer);
    // Lets a second read, had one been started, show up in the count below.
    test::drainEvents();
    EXPECT_EQ(spooler().calls().count(u"enumerate"_s), 1);
    EXPECT_FALSE(controller().printersLoading.value());
}

TEST_F(SettingsPrintingTest, AFailedPrinterListKeepsThePreviousOne)
{
    signInAsOwner();
    openAndLoad();
    // A first read that succeeds provides the list that the failed one must leave alone.
    test::await(controller().refreshPrinters());
    ASSERT_EQ(controller().printers.value(), (QStringList{u"Front desk"_s, u"Kitchen"_s}));
    // The number given here has to turn up unchanged in the message below.
    spooler().failAt(FakeSpooler::Step::enumerate, 1722);
    test::await(controller().refreshPrinters());
    EXPECT_EQ(controller().printers.value(), (QStringList{u"Front desk"_s, u"Kitchen"_s}));
    EXPECT_EQ(lastNotification().title, u"Printer"_s);
    EXPECT_EQ(lastNotification().message, u"Could not list installed printers (Windows error 1722)."_s);
}

// The USB path through the spooler layer: a private CUPS scheduler with a raw queue that writes
// each job to a file where cupsd can run here, else the in-memory spooler.
class SettingsSpoolerTest : public test::SettingsTest {
public:
    static inline const QString kQueue = QStringLiteral("ZavodSettings");

    // CUPS is tried before the base set-up because spoolerForPrinting() decides by m_skipReason.
    // The fake is given its printers after it, since the fixture's spooler pointer is null until
    // then.
    void SetUp() override
    {
        m_skipReason = m_cups.start();
        if (!m_skipReason) {
            m_skipReason = m_cups.addQueue(kQueue);
        }
        SettingsTest::SetUp();
        if (m_skipReason) {
            spooler().setPrinters({kQueue});
            // Records in the test report which of the two spoolers this run used.
            RecordProperty("spooler", "fake: " + *m_skipReason);
        } else {
            RecordProperty("spooler", "cups");
        }
    }

    bool onCups() const { return !m_skipReason; }

    // An output file that cannot be opened yet counts as empty, so a test can poll this until the
    // job has been written.
    QByteArray printed()
    {
        if (!onCups()) {
            return spooler().received();
        }
        QFile file(m_cups.outputOf(kQueue));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

protected:
    std::shared_ptr<Spooler> spoolerForPrinting() override
    {
        if (onCups()) {
            return std::make_shared<CupsSpooler>(m_cups.socket());
        }
        return SettingsTest::spoolerForPrinting();
    }

    test::CupsQueue m_cups;
    // Empty when both the scheduler and the queue came up; otherwise it tells why not, and the
    // fake is used.
    std::optional<std::string> m_skipReason;
};

TEST_F(SettingsSpoolerTest, ATestPageGoesThroughTheSpoolerToTheChosenQueue)
{
    // The test still runs in full without cupsd; the line only tells the reader which path was
    // covered.
    if (!onCups()) {
        std::cout << "[ settings ] cupsd cannot run here, printing through the in-memory spooler: "
                  << *m_skipReason << '\n';
    }
    signInAsOwner();
    openAndLoad();
    test::await(controller().refreshPrinters());
    ASSERT_TRUE(controller().printers.value().contains(kQueue));
    controller().printerMode = PrinterMode::usb;
    controller().printerName = kQueue;
    EXPECT_TRUE(test::await(controller().testPrint()));
    EXPECT_EQ(storedSettings().value(u"printer_name"_s), kQueue);
    // CUPS writes the file on its own time after accepting the job, so a finished testPrint() does
    // not mean there is output yet.
    ASSERT_TRUE(test::waitFor([this] { return !printed().isEmpty(); }, std::chrono::milliseconds(30000)));
    EXPECT_TRUE(printed().startsWith(kInitialize));
    EXPECT_EQ(lastNotification().message, u"Test ticket sent to the printer."_s);
}

} // namespace
} // namespace zavod
