/*
 * Runs print jobs and printer queries against a FakeSpooler, which logs its calls, keeps the bytes
 * it received and can be told to take less, stall or fail at a given step. A job goes through
 * open, startDocument, startPage, the writes, endPage, endDocument and close. Comparing the log
 * with that order shows which steps were undone after a failure. Errors come back as a
 * PrinterException whose full message is compared.
 */
#include "platform/fake_spooler.h"
#include "printing/printer_exception.h"
#include "printing/spooler_printer.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Step = FakeSpooler::Step;

const QString kPrinter = u"Till Printer"_s;

QByteArray job(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        // The pattern repeats only after 251 bytes, so in the short jobs used here no two bytes
        // are equal and a lost, doubled or swapped chunk shows up.
        bytes.append(static_cast<char>(i % 251));
    }
    return bytes;
}

// The message of the `PrinterException` that `fn` throws, or "<no exception>".
template <typename F> QString failureOf(F fn)
{
    // Only PrinterException is caught; an exception of another type escapes and fails the test.
    try {
        fn();
    } catch (const PrinterException& e) {
        return e.message();
    }
    return u"<no exception>"_s;
}

TEST(SpoolerPrinter, SendsOneRawJobNamedPosReceipt)
{
    FakeSpooler spooler;
    // The escape ends at the @, which is not a hex digit, so the job is four bytes long.
    writeToSpoolerPrinter(spooler, kPrinter, "\x1b@hi");
    EXPECT_EQ(spooler.received(), QByteArray("\x1b@hi"));
    const QStringList expected{u"open Till Printer"_s, u"startDocument POS Receipt RAW"_s, u"startPage"_s,
        u"write 4"_s, u"endPage"_s, u"endDocument"_s, u"close"_s};
    EXPECT_EQ(spooler.calls(), expected);
}

TEST(SpoolerPrinter, PartialWritesDeliverEveryByteInOrder)
{
    FakeSpooler spooler;
    // Ten bytes at no more than four per call take three writes: 4, 4 and 2. The log shows the
    // bytes taken by each call.
    spooler.setMaxBytesPerWrite(4);
    const QByteArray bytes = job(10);
    writeToSpoolerPrinter(spooler, kPrinter, bytes);
    EXPECT_EQ(spooler.received(), bytes);
    EXPECT_EQ(spooler.calls().filter(u"write"_s), (QStringList{u"write 4"_s, u"write 4"_s, u"write 2"_s}));
}

TEST(SpoolerPrinter, APrinterThatTakesNothingStopsTheJob)
{
    FakeSpooler spooler;
    spooler.setMaxBytesPerWrite(3);
    // The nine bytes go out as 3, then 2 when the limit of 5 is reached, then 0. A write that
    // succeeds but takes nothing has to end the job, or the sending loop would never finish.
    spooler.setStallAfter(5);
    EXPECT_EQ(failureOf([&] { writeToSpoolerPrinter(spooler, kPrinter, job(9)); }),
        u"Printer \"Till Printer\" stopped accepting data mid-job."_s);
    EXPECT_EQ(spooler.received(), job(5));
    EXPECT_EQ(spooler.calls().mid(3),
        (QStringList{u"write 3"_s, u"write 2"_s, u"write 0"_s, u"endPage"_s, u"endDocument"_s, u"close"_s}));
}

struct FailingStep {
    Step step;
    quint32 error;
    QString message;
    QStringList calls; // the whole job, clean-up included
};

TEST(SpoolerPrinter, EachFailingStepGivesItsTextAndUndoesOnlyWhatSucceeded)
{
    // A step is undone only if it succeeded. When startPage fails there is no endPage, but
    // endDocument and close still run; when open fails there is nothing to close.
    const FailingStep cases[] = {
        {Step::open, 1801,
            u"Printer \"Till Printer\" could not be opened (Windows error 1801). Check that it is installed and online."_s,
            {u"open Till Printer"_s}},
        {Step::startDocument, 1804,
            u"Printer \"Till Printer\" rejected the print job (Windows error 1804). It may be offline or paused."_s,
            {u"open Till Printer"_s, u"startDocument POS Receipt RAW"_s, u"close"_s}},
        {Step::startPage, 6, u"Printer \"Till Printer\" failed to start a page (Windows error 6)."_s,
            {u"open Till Printer"_s, u"startDocument POS Receipt RAW"_s, u"startPage"_s, u"endDocument"_s,
                u"close"_s}},
        {Step::write, 31,
            u"Writing to printer \"Till Printer\" failed (Windows error 31). The printer may have gone offline."_s,
            {u"open Till Printer"_s, u"startDocument POS Receipt RAW"_s, u"startPage"_s, u"write 0"_s,
                u"endPage"_s, u"endDocument"_s, u"close"_s}},
    };
    for (const FailingStep& c : cases) {
        // A fresh spooler for each case keeps the logs and the set failure apart.
        FakeSpooler spooler;
        spooler.failAt(c.step, c.error);
        EXPECT_EQ(failureOf([&] { writeToSpoolerPrinter(spooler, kPrinter, job(8)); }), c.message);
        EXPECT_EQ(spooler.calls(), c.calls) << c.message.toStdString();
    }
}

TEST(SpoolerPrinter, FailuresWhileClosingDoNotFailADeliveredJob)
{
    for (const Step step : {Step::endPage, Step::endDocument, Step::close}) {
        FakeSpooler spooler;
        spooler.failAt(step, 5);
        EXPECT_EQ(failureOf([&] { writeToSpoolerPrinter(spooler, kPrinter, job(3)); }), u"<no exception>"_s);
        // The bytes are already delivered, so an error here is not reported, and the later closing
        // steps still run. mid(4) skips open, startDocument, startPage and the single write.
        EXPECT_EQ(spooler.calls().mid(4), (QStringList{u"endPage"_s, u"endDocument"_s, u"close"_s}));
        EXPECT_EQ(spooler.received(), job(3));
    }
}

TEST(SpoolerPrinter, PrinterListIsSortedCaseBlindWithoutEmptyNames)
{
    FakeSpooler spooler;
    // Plain character order would put Epson before brother. Ignoring case, brother comes first,
    // and EPSON raw precedes Epson TM-T20 because r sorts before t.
    spooler.setPrinters({u"zebra GK420"_s, u"Epson TM-T20"_s, QString(), u"brother QL"_s, u"EPSON raw"_s});
    EXPECT_EQ(listSpoolerPrinters(spooler),
        (QStringList{u"brother QL"_s, u"EPSON raw"_s, u"Epson TM-T20"_s, u"zebra GK420"_s}));
}

TEST(SpoolerPrinter, NoPrintersIsAnEmptyListAndAFailedQueryAnError)
{
    FakeSpooler spooler;
    EXPECT_TRUE(listSpoolerPrinters(spooler).isEmpty());
    // A failed query must not look like a computer without printers, so it throws instead of
    // giving an empty list.
    spooler.failAt(Step::enumerate, 1722);
    EXPECT_EQ(failureOf([&] { listSpoolerPrinters(spooler); }),
        u"Could not list installed printers (Windows error 1722)."_s);
}

} // namespace
} // namespace zavod
