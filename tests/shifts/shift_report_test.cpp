/*
 * Checks the printed shift report at three levels: the text lines it consists of, the paper width
 * picked from a setting, and the bytes sent to the printer. The fixture builds an open shift and
 * its summary in memory, and the closed variants are copies of that shift with the closing figures
 * filled in. Line tests compare LabelRasterLine values, while the job test parses the bytes back
 * into a picture and compares it with the same lines rasterized directly. Settings are stored
 * first and then reloaded into the printer service, because the job depends on both. The last test
 * works on a stored shift to show that building a job leaves the shift rows and the audit count as
 * they were.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "platform/fake_spooler.h"
#include "printing/printer_service.h"
#include "printing/raster_text_lines.h"
#include "shifts/shift_report.h"
#include "shifts_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zavod {

// Readable lines in failure messages.
void PrintTo(const LabelRasterLine& line, std::ostream* os)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in the
    // namespace of the type and not in the unnamed one below. A rule is printed as a bare marker
    // because its text and style carry no meaning.
    if (line.separator) {
        *os << "<rule>";
        return;
    }
    *os << '"' << line.text.toStdString() << '"';
    if (line.trailingText) {
        *os << " | \"" << line.trailingText->toStdString() << '"';
    }
    *os << " bold=" << line.bold << " scale=" << line.scale << " align=" << static_cast<int>(line.align);
}

namespace {

using namespace Qt::StringLiterals;

// Both times are fixed in UTC. The tests format them after toLocalTime(), so the expected text
// holds in whatever time zone the machine runs.
const QDateTime kOpened(QDate(2026, 3, 14), QTime(6, 0), Qt::UTC);
const QDateTime kClosed(QDate(2026, 3, 14), QTime(15, 45), Qt::UTC);

// The fixture's clock moves a millisecond a reading, so the printed minute is the same in every
// build of a test.
// A printer service on a fake spooler and a shift with sales, returns, expenses and payments;
// the interface untranslated (texts are their keys), amounts at two decimals with "$".
class ShiftReportTest : public test::ShiftsTest {
protected:
    // Money settings and language are shared by the whole process, so the settings in force are
    // saved before they are replaced and TearDown puts them back.
    void SetUp() override
    {
        ShiftsTest::SetUp();
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings());
        AppTranslations::instance().setCurrentLanguage(QString());
        m_printer = std::make_shared<PrinterService>(std::make_shared<FakeSpooler>());

        // The figures agree with each other: 5000 float + 12000 cash - 1000 returns - 500 expenses
        // = 15500 expected, and the two payments add up to the 20000 of sales. Change one and the
        // amounts written out in the tests have to follow.
        openShift.id = u"0123456789abcdef"_s;
        openShift.userId = u"u1"_s;
        openShift.openedAt = kOpened;
        openShift.openingCash = 5000;
        summary.salesCount = 3;
        summary.salesTotal = 20000;
        summary.returnsTotal = 1000;
        summary.expensesTotal = 500;
        // Card comes before cash here, while the report prints cash first, so the expected lines
        // also prove the reordering.
        summary.paymentsByMethod = {{u"card"_s, 8000}, {u"cash"_s, 12000}};
        summary.openingCash = 5000;
        summary.expectedCash = 15500;
    }

    // Undoes SetUp in reverse: the printer service is closed while the base fixture is still up,
    // and the base class is torn down last.
    void TearDown() override
    {
        m_printer->close();
        m_printer.reset();
        AppTranslations::instance().setCurrentLanguage(QString());
        setCurrentMoneySettings(m_money);
        ShiftsTest::TearDown();
    }

    // Both steps are awaited in this order, so the reload reads the values just stored. Without it
    // the printer service would keep its earlier configuration.
    void configure(const SettingValues& values)
    {
        test::await(SettingsRepository().setMany(values));
        test::await(m_printer->reloadConfig());
    }

    // The temporary report lives until the end of the caller's full expression, so it outlasts the
    // task awaited in that same expression.
    ShiftReport report() { return ShiftReport(*m_printer, SettingsRepository()); }

    // The shift closed with `closing` counted against 155.00 expected.
    Shift closedShift(
        qint64 closing, std::optional<qint64> difference, std::optional<QString> notes = {}) const
    {
        // Starts from a copy of openShift, so the id, the user, the opening time and the float
        // stay the same as in the X report.
        Shift s = openShift;
        s.status = ShiftStatus::closed;
        s.closedAt = kClosed;
        s.expectedCash = 15500;
        s.closingCash = closing;
        // Taken from the caller instead of being computed from the count, so a test can leave it
        // out and see what the report does then.
        s.cashDifference = difference;
        s.closingNotes = std::move(notes);
        return s;
    }

    // isFinal chooses between the X and the Z report independently of the shift's status, which
    // lets a test ask for a plain reading of a closed shift.
    QList<LabelRasterLine> linesOf(bool isFinal, const Shift& shift)
    {
        return test::await(report().lines({u"Sara"_s, isFinal, shift, summary}));
    }

    // Returns the first line with this text, or nullptr. The pointer leads into `lines`, so the
    // caller has to keep the list alive while using it.
    static const LabelRasterLine* find(const QList<LabelRasterLine>& lines, const QString& text)
    {
        for (const LabelRasterLine& line : lines) {
            if (!line.separator && line.text == text) {
                return &line;
            }
        }
        return nullptr;
    }

    // The settings found before the test, held for TearDown.
    MoneySettings m_money;
    std::shared_ptr<PrinterService> m_printer;
    // This shift and its summary exist only in memory; nothing in SetUp stores them. A test may
    // change them freely, since each test gets a new fixture object.
    Shift openShift;
    ShiftSummary summary;
};

// A label with its value in the trailing text. The braces follow the member order of
// LabelRasterLine, so a change of that order has to be made here and in single().
LabelRasterLine row(const QString& label, const QString& value, bool bold = false, double scale = 1.0)
{
    return {label, bold, scale, RasterTextAlign::start, value, false};
}

// A line without a value. Its trailing text is nullopt and not an empty string, so it does not
// compare equal to a row whose value is empty.
LabelRasterLine single(const QString& text, RasterTextAlign align, bool bold = false, double scale = 1.0)
{
    return {text, bold, scale, align, std::nullopt, false};
}

// Compares the complete list, so the order, the weight, the scale and the alignment of the lines
// are fixed along with their texts. The shift id is cut to its first eight characters, and the net
// is 200.00 - 10.00 - 5.00 = 185.00.
TEST_F(ShiftReportTest, AnXReportReadsTheOpenShiftAndSaysItIsNotFinal)
{
    const LabelRasterLine rule = LabelRasterLine::rule();
    const QList<LabelRasterLine> expected{
        single(u"My Caf\u00E9"_s, RasterTextAlign::center, true, 2.0),
        single(u"shifts.report.xTitle"_s, RasterTextAlign::center, true),
        rule,
        row(u"shifts.report.shift"_s, u"01234567"_s),
        row(u"shifts.report.cashier"_s, u"Sara"_s),
        row(u"shifts.report.opened"_s, formatDateTime(kOpened.toLocalTime())),
        row(u"shifts.report.printed"_s, formatDateTime(Clock::current().now().toLocalTime())),
        rule,
        single(u"shifts.report.salesSummary"_s, RasterTextAlign::start, true),
        row(u"shifts.report.transactions"_s, u"3"_s),
        row(u"shifts.report.grossSales"_s, u"$200.00"_s),
        row(u"shifts.report.returns"_s, u"-$10.00"_s),
        row(u"shifts.report.expenses"_s, u"-$5.00"_s),
        rule,
        row(u"shifts.report.net"_s, u"$185.00"_s, true),
        rule,
        single(u"shifts.report.paymentsByMethod"_s, RasterTextAlign::start, true),
        row(u"shifts.report.cash"_s, u"$120.00"_s),
        row(u"shifts.report.card"_s, u"$80.00"_s),
        rule,
        single(u"shifts.report.cashDrawer"_s, RasterTextAlign::start, true),
        row(u"shifts.report.openingFloat"_s, u"$50.00"_s),
        row(u"shifts.report.cashPayments"_s, u"$120.00"_s),
        row(u"shifts.report.expectedCash"_s, u"$155.00"_s),
        single(u" "_s, RasterTextAlign::center),
        single(u"shifts.report.notFinal"_s, RasterTextAlign::center),
    };
    EXPECT_EQ(linesOf(false, openShift), expected);

    // A reading of a closed shift (its details while it is not Z) still leaves out the closing.
    const QList<LabelRasterLine> reading = linesOf(false, closedShift(15500, 0, u"ok"_s));
    // An equal line count shows that nothing was added for the closing, although this shift
    // carries a count, a difference and notes.
    EXPECT_EQ(reading.size(), expected.size());
    EXPECT_EQ(reading.last().text, u"shifts.report.notFinal"_s);
    EXPECT_FALSE(find(reading, u"shifts.report.closed"_s));
}

// Runs one closed shift per case and checks the title, the closing time, the variance with its
// sign, the drawer status and the last line.
TEST_F(ShiftReportTest, AZReportPrintsTheClosingAndTheSignedVariance)
{
    struct Case {
        qint64 closing;
        std::optional<qint64> difference;
        QString variance;
        QString status;
    };
    // Against 15500 expected, a count of 15750 is 250 over and prints as +$2.50, while 15200 is
    // 300 short. In the last case the report has to work out 14500 - 15500 = -1000 itself.
    const Case cases[] = {
        {15500, 0, u"$0.00"_s, u"shifts.report.drawerBalanced"_s},
        {15750, 250, u"+$2.50"_s, u"shifts.report.drawerOver"_s},
        {15200, -300, u"-$3.00"_s, u"shifts.report.drawerShort"_s},
        // Without a stored difference it is counted less expected.
        {14500, std::nullopt, u"-$10.00"_s, u"shifts.report.drawerShort"_s},
    };
    for (const Case& c : cases) {
        const QList<LabelRasterLine> lines = linesOf(true, closedShift(c.closing, c.difference));
        // Has to stop the test on failure, because the fixed positions read below would otherwise
        // lie outside a short list.
        ASSERT_GE(lines.size(), 8);
        EXPECT_EQ(lines[1].text, u"shifts.report.zTitle"_s);
        // In the X report position 6 holds the printing time; here the closing time stands there,
        // right after the opening time.
        EXPECT_EQ(lines[6], row(u"shifts.report.closed"_s, formatDateTime(kClosed.toLocalTime())));
        EXPECT_EQ(lines.last(), single(u"shifts.report.endOfShift"_s, RasterTextAlign::center));
        // The row serves as the anchor for the lines after it, so the checks do not depend on how
        // many lines come before. indexOf gives -1 when the row is missing, which the assertion
        // catches.
        const qsizetype counted = lines.indexOf(row(u"shifts.report.countedCash"_s, formatMoney(c.closing)));
        ASSERT_GT(counted, 0) << c.closing;
        EXPECT_EQ(lines.mid(counted + 1, 3),
            (QList<LabelRasterLine>{LabelRasterLine::rule(),
                row(u"shifts.report.variance"_s, c.variance, true, 1.3),
                single(c.status, RasterTextAlign::center)}))
            << c.closing;
        // Positions counted + 1 to counted + 3 are the rule, the variance and the status. A blank
        // spacer right after them leaves no room for notes.
        EXPECT_EQ(lines[counted + 4].text, u" "_s) << "no notes block";
    }
}

// Notes made of blanks print like missing notes, and blanks around real text are trimmed.
TEST_F(ShiftReportTest, NotesPrintOnlyWhenTheyHoldText)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {u"    "_s, std::nullopt},
        {u"  Float left in safe "_s, u"shifts.report.notes: Float left in safe"_s},
    };
    for (const auto& [notes, printed] : cases) {
        const QList<LabelRasterLine> lines = linesOf(true, closedShift(15500, 0, notes));
        // The count equals the expected cash, so the status is drawerBalanced in every case and
        // can serve as the anchor for what follows.
        const qsizetype status
            = lines.indexOf(single(u"shifts.report.drawerBalanced"_s, RasterTextAlign::center));
        ASSERT_GT(status, 0);
        if (printed) {
            // Printed notes bring their own rule and are aligned to the start, unlike the centred
            // status above them.
            EXPECT_EQ(lines.mid(status + 1, 2),
                (QList<LabelRasterLine>{LabelRasterLine::rule(), single(*printed, RasterTextAlign::start)}));
        } else {
            EXPECT_EQ(lines[status + 1].text, u" "_s);
        }
    }
}

// The known methods keep their own order whatever the order of the summary: card, voucher, cash
// prints as cash, card, voucher. A method outside that order, such as voucher or gift, comes last
// with its raw name as the label.
TEST_F(ShiftReportTest, PaymentsPrintInTheFixedMethodOrderThenTheRest)
{
    const std::pair<QList<std::pair<QString, qint64>>, QList<LabelRasterLine>> cases[] = {
        {{}, {single(u"shifts.report.noPayments"_s, RasterTextAlign::start)}},
        {{{u"card"_s, 100}, {u"voucher"_s, 200}, {u"cash"_s, 300}},
            {row(u"shifts.report.cash"_s, u"$3.00"_s), row(u"shifts.report.card"_s, u"$1.00"_s),
                row(u"voucher"_s, u"$2.00"_s)}},
        {{{u"other"_s, 1}, {u"gift"_s, 2}, {u"credit"_s, 3}},
            {row(u"shifts.report.credit"_s, u"$0.03"_s), row(u"shifts.report.other"_s, u"$0.01"_s),
                row(u"gift"_s, u"$0.02"_s)}},
    };
    for (const auto& [payments, printed] : cases) {
        // Replaces the payments alone. The totals no longer match them, which does not matter
        // because only the payment block is read.
        summary.paymentsByMethod = payments;
        const QList<LabelRasterLine> lines = linesOf(false, openShift);
        const qsizetype heading
            = lines.indexOf(single(u"shifts.report.paymentsByMethod"_s, RasterTextAlign::start, true));
        ASSERT_GT(heading, 0);
        EXPECT_EQ(lines.mid(heading + 1, printed.size()), printed);
        // The rule directly after the expected rows shows that no further method was printed.
        EXPECT_TRUE(lines[heading + 1 + printed.size()].separator);
    }
}

// The name is read again for each report, so a changed setting shows in the next one without a new
// fixture.
TEST_F(ShiftReportTest, TheStoreNameSettingHeadsTheReportEvenWhenEmpty)
{
    EXPECT_EQ(linesOf(false, openShift).first().text, u"My Caf\u00E9"_s);
    configure({{u"store_name"_s, QString()}});
    EXPECT_EQ(linesOf(false, openShift).first().text, QString());
    configure({{u"store_name"_s, u"Corner Shop"_s}});
    EXPECT_EQ(linesOf(false, openShift).first().text, u"Corner Shop"_s);
}

// Amounts are wrapped in a left-to-right isolate; in right-to-left text a leading sign could
// otherwise be displayed on the wrong side of the digits. The lines are looked up by translated
// label, because the keys no longer appear.
TEST_F(ShiftReportTest, ArabicReportsKeepAmountsLeftToRightSoSignsStayBeforeTheDigits)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    const QList<LabelRasterLine> lines = linesOf(true, closedShift(15750, 250));
    const LabelRasterLine* variance = find(lines, trKey(u"shifts.report.variance"_s));
    ASSERT_TRUE(variance);
    EXPECT_EQ(variance->trailingText, ltrIsolate(u"+$2.50"_s));
    const LabelRasterLine* returns = find(lines, trKey(u"shifts.report.returns"_s));
    ASSERT_TRUE(returns);
    EXPECT_EQ(returns->trailingText, ltrIsolate(u"-$10.00"_s));
    // Guards the lookups above: if the Arabic texts failed to load, trKey would give the key back
    // and the lines would still be found.
    EXPECT_NE(trKey(u"shifts.report.variance"_s), u"shifts.report.variance"_s) << "Arabic labels";
}

// Blanks around the number are ignored, but the rest has to be exactly 58: "58mm" and "72" both
// give the 80 mm paper.
TEST(ShiftReportPaperTest, OnlyFiftyEightMeansTheNarrowPaper)
{
    const std::pair<QString, ReportPaper> cases[] = {
        {u" 58 "_s, ReportPaper::mm58},
        {u"58"_s, ReportPaper::mm58},
        {u"72"_s, ReportPaper::mm80},
        {u"80"_s, ReportPaper::mm80},
        {u""_s, ReportPaper::mm80},
        {u"58mm"_s, ReportPaper::mm80},
    };
    for (const auto& [stored, paper] : cases) {
        EXPECT_EQ(ShiftReport::paperSizeOf(stored), paper) << stored.toStdString();
    }
    // At eight dots to a byte these widths are 48 and 72 bytes, the row sizes the job test
    // expects.
    EXPECT_EQ(ShiftReport::dotsOf(ReportPaper::mm58), 384);
    EXPECT_EQ(ShiftReport::dotsOf(ReportPaper::mm80), 576);
}

// Reads the job command by command and fails on any byte the report does not send.
struct ParsedJob {
    // One bit per dot, so the picture is eight times as many dots wide.
    int widthBytes = 0;
    int height = 0;
    QImage picture; // black dots black, the rest white
    bool cut = false;
};

// Walks through the job with `at` as the read position: fixed opening commands, the picture's
// size, its packed rows, the feed and an optional cut. On a mismatch it records a failure and
// returns what was read so far.
ParsedJob parseJob(const QByteArray& job)
{
    ParsedJob parsed;
    qsizetype at = 0;
    // Moves on only when the bytes match. Near the end of the job mid() returns fewer bytes, so a
    // truncated command counts as a mismatch and is not read past the end.
    const auto take = [&](const QByteArray& expected) {
        if (job.mid(at, expected.size()) != expected) {
            ADD_FAILURE() << "at byte " << at << " expected " << expected.toHex(' ').toStdString()
                          << ", found " << job.mid(at, expected.size()).toHex(' ').toStdString();
            return false;
        }
        at += expected.size();
        return true;
    };
    // Two bytes, low one first: 80 01 in hex is 0x0180 = 384. The cast to quint8 stops a byte
    // above 127 from turning negative where char is signed. There is no bounds check here, so the
    // caller has to make sure that the bytes exist.
    const auto word = [&] {
        const int value = static_cast<quint8>(job.at(at)) | (static_cast<quint8>(job.at(at + 1)) << 8);
        at += 2;
        return value;
    };
    // The conditions run left to right and stop at the first mismatch. The size check comes last
    // because `at` must already be past the commands; its four bytes cover both calls of word()
    // below.
    if (!take(QByteArray::fromHex("1b40")) || !take(QByteArray::fromHex("1b6131"))
        || !take(QByteArray::fromHex("1d763000")) || job.size() < at + 4) {
        return parsed;
    }
    parsed.widthBytes = word();
    parsed.height = word();
    // Widened before multiplying, so the product is not computed in int.
    const qsizetype dataSize = static_cast<qsizetype>(parsed.widthBytes) * parsed.height;
    if (job.size() < at + dataSize) {
        ADD_FAILURE() << "the picture is cut short";
        return parsed;
    }
    parsed.picture = QImage(parsed.widthBytes * 8, parsed.height, QImage::Format_RGB32);
    for (int y = 0; y < parsed.height; ++y) {
        for (int x = 0; x < parsed.widthBytes * 8; ++x) {
            const auto byte
                = static_cast<quint8>(job.at(at + static_cast<qsizetype>(y) * parsed.widthBytes + x / 8));
            // The highest bit of a byte is the leftmost dot: x = 0 reads bit 7 of byte 0, and x =
            // 9 reads bit 6 of byte 1.
            const bool black = (byte >> (7 - x % 8)) & 1;
            parsed.picture.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    at += dataSize;
    if (!take(QByteArray::fromHex("1b6402"))) {
        return parsed;
    }
    // Anything left after the feed has to be the cut command; a job that ends here has no cut.
    if (at < job.size()) {
        parsed.cut = take(QByteArray::fromHex("0a0a0a0a0a1d5630"));
    }
    EXPECT_EQ(at, job.size()) << "bytes after the end of the report";
    return parsed;
}

// `picture` as the printer prints it: black where the grey value is below 128.
QImage printedDots(const QImage& picture)
{
    // QImage equality takes the format into account, so this uses the same RGB32 and the same two
    // colours as parseJob.
    QImage dots(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            dots.setPixel(x, y, qGray(picture.pixel(x, y)) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return dots;
}

// Covers the path from the stored settings to the bytes. The paper width decides the row size and
// the cut setting decides the ending, in X and Z reports alike.
TEST_F(ShiftReportTest, TheJobIsResetThePictureTheFeedAndTheCutWhenAskedFor)
{
    struct Case {
        QString paperWidth;
        QString autoCut;
        bool isFinal;
        int widthBytes;
        bool cut;
    };
    const Case cases[] = {
        {u" 58 "_s, u"1"_s, false, 48, true},
        {u"80"_s, u"0"_s, true, 72, false},
        {u"72"_s, u""_s, true, 72, true},
    };
    for (const Case& c : cases) {
        configure({{u"paper_width"_s, c.paperWidth}, {u"receipt_auto_cut"_s, c.autoCut}});
        // The Z cases use a short drawer with notes, so the variance and the notes block are part
        // of the compared picture.
        const Shift shift = c.isFinal ? closedShift(15200, -300, u"Short after lunch"_s) : openShift;
        const QByteArray job = test::await(report().build({u"Sara"_s, c.isFinal, shift, summary}));
        const ParsedJob parsed = parseJob(job);
        EXPECT_EQ(parsed.widthBytes, c.widthBytes) << c.paperWidth.toStdString();
        EXPECT_EQ(parsed.cut, c.cut) << c.autoCut.toStdString();
        // Draws the lines again, apart from the job, at the job's width in dots. The printed
        // picture must match this drawing dot for dot once it is reduced to black and white.
        const QImage drawn = rasterizeTextLines(linesOf(c.isFinal, shift), c.widthBytes * 8);
        EXPECT_EQ(parsed.height, drawn.height());
        EXPECT_EQ(parsed.picture, printedDots(drawn)) << c.paperWidth.toStdString();
    }
}

TEST_F(ShiftReportTest, PrintingAReportWritesNothing)
{
    const QString user = cashier(u"sara"_s);
    const Shift shift = test::await(shifts().openShift(2000, user));
    const ShiftSummary figures = test::await(shifts().loadSummary(shift.id));
    // Taken after the shift was opened, because opening writes a row and an audit entry of its
    // own.
    const ValueRows before = shiftRows();
    const int audits = auditCount();
    const QByteArray job = test::await(report().build({u"Sara"_s, false, shift, figures}));
    EXPECT_FALSE(job.isEmpty());
    EXPECT_EQ(shiftRows(), before);
    EXPECT_EQ(auditCount(), audits);
}

} // namespace
} // namespace zavod
