/*
 * Sends jobs to a private print scheduler and checks what its queue writes to a file. Setup starts
 * the scheduler and adds one queue; tests then reach it through the socket, either directly with a
 * spooler or through the printer service, which takes the queue name from the settings. Output
 * appears asynchronously, so a test polls for it.
 */
#include "data/settings_repository.h"
#include "platform/cups_spooler.h"
#include "printing/printer_exception.h"
#include "printing/printer_service.h"
#include "printing/spooler_printer.h"
#include "support/cups_queue.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the comparison fails instead of the helper.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private CUPS scheduler with one raw queue "ZavodTest"; skips the test where cupsd cannot run.
class CupsQueueTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        if (const std::optional<std::string> reason = m_cups.start()) {
            GTEST_SKIP() << *reason;
        }
        addQueue(u"ZavodTest"_s);
    }

    QString outputOf(const QString& queue) const { return m_cups.outputOf(queue); }

    void addQueue(const QString& queue)
    {
        if (const std::optional<std::string> reason = m_cups.addQueue(queue)) {
            GTEST_SKIP() << *reason;
        }
    }

    test::CupsQueue m_cups;
};

TEST_F(CupsQueueTest, AJobThroughARawQueueArrivesUnchanged)
{
    // The payload is 2 + 4096 + 8 = 4106 bytes and holds each byte value at least 16 times, so a
    // filter that changed or dropped control bytes would show.
    QByteArray bytes("\x1b@");
    for (int i = 0; i < 4096; ++i) {
        bytes.append(static_cast<char>(i % 256));
    }
    bytes.append(QByteArray::fromHex("0a0a0a0a0a1d5630"));

    auto spooler = std::make_shared<CupsSpooler>(m_cups.socket());
    PrinterService service(spooler);
    test::await(SettingsRepository().set(u"printer_name"_s, u"ZavodTest"_s));
    test::await(service.reloadConfig());
    test::await(service.sendBytes(bytes));

    const QString output = outputOf(u"ZavodTest"_s);
    // Waiting for "at least" the size lets a job with extra bytes end the wait and fail in the
    // comparison below.
    EXPECT_TRUE(test::waitFor(
        [&] { return QFileInfo(output).size() >= bytes.size(); }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(readFile(output).toHex(), bytes.toHex());
}

TEST_F(CupsQueueTest, ListsTheQueuesSortedCaseBlind)
{
    addQueue(u"alpha"_s);
    CupsSpooler spooler(m_cups.socket());
    // A case-sensitive sort would put "ZavodTest" first, since Z comes before a.
    EXPECT_EQ(listSpoolerPrinters(spooler), (QStringList{u"alpha"_s, u"ZavodTest"_s}));
}

TEST_F(CupsQueueTest, AnUnknownQueueCannotBeOpened)
{
    CupsSpooler spooler(m_cups.socket());
    // Stays empty if nothing is thrown, which fails the comparison.
    QString message;
    try {
        writeToSpoolerPrinter(spooler, u"Missing"_s, "x");
    } catch (const PrinterException& e) {
        message = e.message();
    }
    // The number is the scheduler's status: client-error-not-found.
    EXPECT_EQ(message,
        u"Printer \"Missing\" could not be opened (Windows error 1030). Check that it is installed and online."_s);
}

} // namespace
} // namespace zavod
