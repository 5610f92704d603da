/*
 * Checks how a receipt turns into the bytes sent to an ESC/POS printer. The first tests pin the
 * Code 128 helpers, from splitting text into code sets to choosing a bar width for the paper,
 * because the receipt's barcode is built on them. The fixture then varies one sample sale, builds
 * the whole byte stream and looks for text pieces in order or for command bytes. The expected
 * labels are English, so the fixture sets that language before its tests.
 */
#include "core/translations.h"
#include "printing/escpos_generator.h"
#include "printing/printer_config.h"
#include "printing/text_receipt.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Appends value by value, so a zero stays in the data; a plain string literal turned into a
// QByteArray would end at it.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

TEST(Code128Segments, AnInvoiceNumberSwitchesBetweenSetsBAndC)
{
    // The blanks around the number are trimmed and take up no symbols.
    const auto segments = encodeCode128Segments(u" INV-20240101-0001 "_s);
    ASSERT_TRUE(segments);
    EXPECT_EQ(*segments,
        (QList<Code128Segment>{
            {u'B', {'I', 'N', 'V', '-'}}, {u'C', {20, 24, 1, 1}}, {u'B', {'-'}}, {u'C', {0, 1}}}));
    EXPECT_EQ(code128EscPosData(u"INV-20240101-0001"_s),
        QByteArray("{BINV-{C") + bytes({20, 24, 1, 1}) + "{B-{C" + bytes({0, 1}));
    // Counts 16 symbols of 11 modules plus a 13-module stop: start, 4 for "INV-", switch, 4 pairs,
    // switch, "-", switch, 2 pairs and the check symbol give 176 + 13 = 189.
    EXPECT_EQ(code128ModuleCount(u"INV-20240101-0001"_s), 189);
    // Three dots per module would make 567 of the 576 dots, yet 2 is expected, so a barcode needs
    // room beyond its bars.
    EXPECT_EQ(escPosBarcodeModuleWidth(189, 576), 2);
}

// Set C packs two digits into one symbol. An odd run of five leaves its first digit in set B, so
// 12345 becomes "1", 23, 45, while a run of three stays in set B whole.
TEST(Code128Segments, DigitRuns)
{
    struct Case {
        QString text;
        QList<Code128Segment> segments;
    };
    for (const Case& c : {
             Case{u"AB12345"_s, {{u'B', {'A', 'B', '1'}}, {u'C', {23, 45}}}},
             Case{u"A123"_s, {{u'B', {'A', '1', '2', '3'}}}},
             Case{u"1234"_s, {{u'C', {12, 34}}}},
             Case{u"A{B"_s, {{u'B', {'A', '{', 'B'}}}},
         }) {
        EXPECT_EQ(encodeCode128Segments(c.text), c.segments) << c.text.toStdString();
    }
    // A brace introduces a code set choice in the printer data, so a literal one is doubled there
    // but not in the segments.
    EXPECT_EQ(code128EscPosData(u"A{B"_s), QByteArray("{BA{{B"));
}

TEST(Code128Segments, TextOutsidePrintableAsciiCannotBeEncoded)
{
    // Blank text is empty after trimming. The accented letter fails too, although Latin-1 has it,
    // because the limit is printable ASCII.
    for (const QString& text : {u""_s, u"   "_s, u"INV\u0628"_s, u"A\tB"_s, u"caf\u00E9"_s}) {
        EXPECT_EQ(encodeCode128Segments(text), std::nullopt) << text.toStdString();
        EXPECT_EQ(code128ModuleCount(text), std::nullopt);
    }
}

TEST(Code128Segments, ModuleWidthFollowsThePaper)
{
    // Thirty letters with start and check make 32 symbols: 32 * 11 + 13 = 365 modules.
    const QString thirty = QString(30, u'X');
    EXPECT_EQ(code128ModuleCount(thirty), 365);
    EXPECT_EQ(escPosBarcodeModuleWidth(365, 384), 1);
    EXPECT_EQ(escPosBarcodeModuleWidth(100, 576), 3);
    // Zero means that no bar width fits, or that there is nothing to print.
    EXPECT_EQ(escPosBarcodeModuleWidth(381, 384), 0);
    EXPECT_EQ(escPosBarcodeModuleWidth(0, 576), 0);

    const EscPosGenerator narrow(loadEscPosCapabilityProfile(u"default"_s), 58);
    const QByteArray barcode = receiptBarcodeBytes(narrow, thirty);
    EXPECT_TRUE(barcode.startsWith(bytes({0x1b, 'd', 1})));
    EXPECT_TRUE(barcode.contains(bytes({0x1d, 'w', 1})));
    EXPECT_TRUE(barcode.contains(bytes({0x1d, 'h', 64})));
    const EscPosGenerator wide(loadEscPosCapabilityProfile(u"default"_s), 80);
    const QByteArray invoice = receiptBarcodeBytes(wide, u"INV-20240101-0001"_s);
    EXPECT_TRUE(invoice.contains(bytes({0x1d, 'w', 2})));
    EXPECT_TRUE(invoice.contains(bytes({0x1d, 'h', 80})));
    // The 19 is the data length: 8 bytes of "{BINV-{C", 4 pairs, 5 bytes of "{B-{C" and 2 pairs.
    EXPECT_TRUE(invoice.contains(bytes({0x1d, 'k', 73, 19}) + "{BINV-{C"));
    // 302 symbols need 3335 modules, more than the paper has dots, so no barcode bytes come out at
    // all.
    EXPECT_TRUE(receiptBarcodeBytes(wide, QString(300, u'X')).isEmpty());
}

TEST(Latin1Safe, ReplacesEachCodeUnitAbove255)
{
    EXPECT_EQ(latin1Safe(u"Caf\u00E9"_s), u"Caf\u00E9"_s);
    EXPECT_EQ(latin1Safe(u"\u0645\u062A\u062C\u0631 1"_s), u"???? 1"_s);
    // The emoji is a surrogate pair, two UTF-16 code units, and so gives two question marks.
    EXPECT_EQ(latin1Safe(u"a\U0001F600"_s), u"a??"_s);
}

class TextReceiptTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }

    static Receipt sale()
    {
        // Amounts are in cents and agree with each other: 300 + 500 = 800, less 50 is 750, and
        // 1000 in cash leaves 250 change. Tests that alter one of them must keep this in mind.
        Receipt r;
        r.storeName = u"Corner Shop"_s;
        r.storeAddress = u" 1 Main St "_s;
        r.storePhone = u"555-0100"_s;
        r.number = u"INV-20240101-0001"_s;
        // The receipt shows the till's own time, whatever zone the run is in.
        r.date = QDateTime(QDate(2024, 1, 1), QTime(14, 5), Qt::LocalTime);
        r.cashierName = u"Sara"_s;
        r.customerName = u"Mona"_s;
        r.lines = {{u"Tea"_s, 2, 150, 300, u"Green"_s, {{u"a1"_s, u"Extras"_s, u"Lemon"_s, 25}}},
            {u"Cake"_s, 1, 500, 500, std::nullopt, {}}};
        r.subtotal = 800;
        r.discount = 50;
        r.total = 750;
        r.payments = {{u"Cash"_s, 1000}};
        r.change = 250;
        r.footer = u"Thank you"_s;
        return r;
    }

    static QByteArray build(const Receipt& receipt, const PrinterConfig& config = {})
    {
        return buildTextReceipt(receipt, config, loadEscPosCapabilityProfile(u"default"_s), {});
    }

    // Whether the pieces occur in `text` in this order.
    static bool inOrder(const QByteArray& text, const QList<QByteArray>& pieces)
    {
        // The search resumes behind each match, so a repeated piece such as "------" needs a
        // further occurrence. Other text between the pieces is allowed.
        qsizetype from = 0;
        for (const QByteArray& piece : pieces) {
            const qsizetype at = text.indexOf(piece, from);
            if (at < 0) {
                ADD_FAILURE() << "missing after " << from << ": " << piece.toStdString();
                return false;
            }
            from = at + piece.size();
        }
        return true;
    }
};

TEST_F(TextReceiptTest, ASaleHasItsRowsInOrder)
{
    const QByteArray out = build(sale());
    EXPECT_TRUE(out.startsWith(bytes({0x1b, '@'})));
    EXPECT_TRUE(inOrder(out,
        {"Corner Shop\n", "1 Main St\n", "Tel: 555-0100\n", "------", "Invoice", "INV-20240101-0001", "Date",
            "01/01/2024 02:05 PM", "Cashier", "Sara", "Customer", "Mona", "------", "Item", "Total", "Tea\n",
            "  2 x $1.50", "$3.00", "    Green\n", "    + Lemon  $0.25\n", "Cake\n", "  1 x $5.00",
            "Subtotal", "$8.00", "Discount", "-$0.50", "======", "TOTAL", "$7.50", "------", "Cash", "$10.00",
            "Change", "$2.50", "------", "Thank you\n", "{BINV-{C"}));
    // Paper is fed before the cut command, which must be the last thing sent.
    EXPECT_TRUE(out.endsWith(bytes({'\n', '\n', '\n', '\n', '\n', 0x1d, 'V', '0'})));
    EXPECT_FALSE(out.contains("RETURN"));
    EXPECT_FALSE(out.contains("BILL"));
}

TEST_F(TextReceiptTest, AReturnAndABillCarryTheirTitles)
{
    Receipt refund = sale();
    refund.isReturn = true;
    EXPECT_TRUE(inOrder(build(refund), {"------", "*** RETURN RECEIPT ***\n", "Invoice", "REFUND"}));
    // The match is case-sensitive, so "Subtotal" and the "Total" column heading do not count here.
    EXPECT_FALSE(build(refund).contains("TOTAL"));

    Receipt bill = sale();
    bill.isBill = true;
    // Without payments and with zero change, the bill has no "Change" row.
    bill.payments.clear();
    bill.change = 0;
    bill.number = u"ORD-20240101-0003"_s;
    bill.orderInfo = ReceiptOrderInfo{
        u"dine_in"_s, u"#0003"_s, u"T4"_s, u"Omar"_s, 2, u"0100"_s, u"Street 9"_s, u"Window seat"_s};
    const QByteArray out = build(bill);
    EXPECT_TRUE(inOrder(out,
        {"*** BILL - NOT PAID ***\n", "DINE-IN - T4\n", "Order", "ORD-20240101-0003", "Date", "Cashier",
            "Waiter", "Omar", "Customer", "Phone", "0100", "Address: Street 9\n", "Notes: Window seat\n",
            "TOTAL"}));
    EXPECT_FALSE(out.contains("Invoice"));
    EXPECT_FALSE(out.contains("Change"));
    EXPECT_FALSE(out.contains("#0003"));
}

TEST_F(TextReceiptTest, AnArabicStoreNameBecomesQuestionMarks)
{
    Receipt r = sale();
    r.storeName = u"\u0645\u062A\u062C\u0631"_s;
    EXPECT_TRUE(build(r).contains("????\n"));
}

TEST_F(TextReceiptTest, ABlankOwnHeaderTakesThePrintersHeader)
{
    PrinterConfig config;
    config.receiptHeader = u"Printer header"_s;
    config.receiptFooter = u"Printer footer"_s;
    Receipt r = sale();
    // A header of blanks counts as missing, just like the footer without a value below; both fall
    // back to the printer's texts.
    r.header = u"   "_s;
    r.footer.reset();
    EXPECT_TRUE(
        inOrder(build(r, config), {"Tel: 555-0100\n", "Printer header\n", "------", "Printer footer\n"}));
    r.header = u"Own header"_s;
    EXPECT_TRUE(build(r, config).contains("Own header\n"));
    EXPECT_FALSE(build(r, config).contains("Printer header"));
}

TEST_F(TextReceiptTest, ABarcodeThatCannotBeEncodedLeavesTheRestAndAutoCutOffEndsWithAFeed)
{
    PrinterConfig config;
    config.autoCut = false;
    Receipt r = sale();
    // This text takes the place of the receipt number, and no barcode is printed from the number
    // when it cannot be encoded.
    r.barcodeText = u"\u0641\u0627\u062A\u0648\u0631\u0629"_s;
    const QByteArray out = build(r, config);
    EXPECT_FALSE(out.contains(bytes({0x1d, 'k'})));
    EXPECT_TRUE(out.contains("Thank you\n"));
    EXPECT_TRUE(out.endsWith(bytes({0x1b, 'd', 1})));

    config.showBarcode = false;
    EXPECT_FALSE(build(sale(), config).contains(bytes({0x1d, 'k'})));
}

} // namespace
} // namespace zavod
