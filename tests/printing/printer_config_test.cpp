/*
 * Checks how PrinterConfig::fromSettings turns stored texts into a configuration, and pins the
 * defaults and paper measures the rest of printing relies on. The main test changes one setting at
 * a time and compares the whole configuration, so a key that also disturbs another field fails
 * too. A failed comparison prints through PrintTo, which must stay in zavod itself: gtest finds it
 * by the argument's type, and that lookup does not reach into the unnamed namespace.
 */
#include "printing/printer_config.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {

// gtest looks this printer up by its name.
void PrintTo(const PrinterConfig& config, std::ostream* os) // NOLINT(readability-identifier-naming)
{
    *os << printerModeText(config.mode).toStdString() << " name=" << config.printerName.toStdString()
        << " ip=" << config.printerIp.toStdString() << " port=" << config.printerPort
        << " paper=" << config.paperWidthMm << " header=" << config.receiptHeader.toStdString()
        << " footer=" << config.receiptFooter.toStdString() << " logo=" << config.logoPath.toStdString()
        << " showLogo=" << config.showLogo << " logoSize=" << config.logoSize
        << " showBarcode=" << config.showBarcode << " autoCut=" << config.autoCut
        << " autoPrint=" << config.autoPrintReceipt << " drawer=" << config.openDrawerOnSale;
}

namespace {

using namespace Qt::StringLiterals;

// One stored text and the change it should make. An expect that does nothing means that the text
// is refused or that it gives the default value anyway.
struct ConfigCase {
    const char* key;
    QString stored;
    std::function<void(PrinterConfig&)> expect; // applied to the defaults
};

TEST(PrinterConfig, ReadsEachStoredTextByItsRule)
{
    // The rules differ by kind of setting. Texts are trimmed first. A port outside 1 to 65535 or
    // not a number falls back to 9100 and is not clamped, whereas a logo size is clamped: 90
    // becomes 100 and 250 becomes 200. Only 58 moves the paper away from 80, so 72 and 58mm leave
    // the default. For a switch an empty text keeps the default, 1 turns it on and anything else
    // turns it off, even true, TRUE or yes.
    const ConfigCase cases[] = {
        {"printer_port", u"0"_s, [](PrinterConfig&) {}},
        {"printer_port", u"70000"_s, [](PrinterConfig&) {}},
        {"printer_port", u"abc"_s, [](PrinterConfig&) {}},
        {"printer_port", u"-1"_s, [](PrinterConfig&) {}},
        {"printer_port", u""_s, [](PrinterConfig&) {}},
        {"printer_port", u" 9101 "_s, [](PrinterConfig& c) { c.printerPort = 9101; }},
        {"printer_port", u"1"_s, [](PrinterConfig& c) { c.printerPort = 1; }},
        {"printer_port", u"65535"_s, [](PrinterConfig& c) { c.printerPort = 65535; }},
        {"printer_mode", u" LAN "_s, [](PrinterConfig& c) { c.mode = PrinterMode::lan; }},
        {"printer_mode", u"lan"_s, [](PrinterConfig& c) { c.mode = PrinterMode::lan; }},
        {"printer_mode", u"usb"_s, [](PrinterConfig&) {}},
        {"printer_mode", u""_s, [](PrinterConfig&) {}},
        {"printer_mode", u"wifi"_s, [](PrinterConfig&) {}},
        {"paper_width", u"58"_s, [](PrinterConfig& c) { c.paperWidthMm = 58; }},
        {"paper_width", u" 58 "_s, [](PrinterConfig& c) { c.paperWidthMm = 58; }},
        {"paper_width", u"58mm"_s, [](PrinterConfig&) {}},
        {"paper_width", u"72"_s, [](PrinterConfig&) {}},
        {"paper_width", u""_s, [](PrinterConfig&) {}},
        {"receipt_auto_cut", u"true"_s, [](PrinterConfig& c) { c.autoCut = false; }},
        {"receipt_auto_cut", u"0"_s, [](PrinterConfig& c) { c.autoCut = false; }},
        {"receipt_auto_cut", u" 1 "_s, [](PrinterConfig&) {}},
        {"receipt_auto_cut", u""_s, [](PrinterConfig&) {}},
        {"receipt_show_logo", u"true"_s, [](PrinterConfig& c) { c.showLogo = false; }},
        {"receipt_show_barcode", u"yes"_s, [](PrinterConfig& c) { c.showBarcode = false; }},
        {"auto_print_receipt", u"TRUE"_s, [](PrinterConfig& c) { c.autoPrintReceipt = false; }},
        {"open_drawer_on_sale", u"0"_s, [](PrinterConfig& c) { c.openDrawerOnSale = false; }},
        {"receipt_logo_size", u"90"_s, [](PrinterConfig& c) { c.logoSize = 100; }},
        {"receipt_logo_size", u"250"_s, [](PrinterConfig& c) { c.logoSize = 200; }},
        {"receipt_logo_size", u"x"_s, [](PrinterConfig&) {}},
        {"receipt_logo_size", u" 120 "_s, [](PrinterConfig& c) { c.logoSize = 120; }},
        {"receipt_logo_size", u""_s, [](PrinterConfig&) {}},
        {"printer_name", u"  EPSON TM-T20  "_s, [](PrinterConfig& c) { c.printerName = u"EPSON TM-T20"_s; }},
        {"printer_ip", u" 192.168.1.50 "_s, [](PrinterConfig& c) { c.printerIp = u"192.168.1.50"_s; }},
        {"receipt_header", u" Welcome "_s, [](PrinterConfig& c) { c.receiptHeader = u"Welcome"_s; }},
        {"receipt_footer", u"Thanks\n"_s, [](PrinterConfig& c) { c.receiptFooter = u"Thanks"_s; }},
        {"receipt_logo_path", u" /srv/logo.png"_s, [](PrinterConfig& c) { c.logoPath = u"/srv/logo.png"_s; }},
    };
    for (const ConfigCase& c : cases) {
        // Built afresh for each case, so no change carries over to the next one.
        PrinterConfig expected;
        c.expect(expected);
        // The store name is a setting of no concern to the printer; it must pass without any
        // effect.
        const QHash<QString, QString> settings{
            {QString::fromLatin1(c.key), c.stored}, {u"store_name"_s, u"Shop"_s}};
        EXPECT_EQ(PrinterConfig::fromSettings(settings), expected)
            << c.key << " = \"" << c.stored.toStdString() << '"';
    }
}

TEST(PrinterConfig, NoPrinterSettingsGiveTheDefaults)
{
    const PrinterConfig config = PrinterConfig::fromSettings({});
    // This equality alone would still hold if a default changed, so the lines after it pin the
    // values themselves.
    EXPECT_EQ(config, PrinterConfig());
    EXPECT_EQ(config.mode, PrinterMode::usb);
    EXPECT_EQ(config.printerPort, 9100);
    EXPECT_EQ(config.paperWidthMm, 80);
    EXPECT_EQ(config.logoSize, 150);
    EXPECT_TRUE(config.showLogo && config.showBarcode && config.autoCut && config.autoPrintReceipt
        && config.openDrawerOnSale);
    EXPECT_TRUE(config.printerName.isEmpty() && config.printerIp.isEmpty() && config.logoPath.isEmpty());
}

TEST(PrinterConfig, PaperGeometryAndModeTexts)
{
    // Both widths come to 12 dots for each character: 384 / 32 and 576 / 48. A change to one
    // number of a pair needs the other changed with it.
    EXPECT_EQ(paperGeometry(58).charactersPerLine, 32);
    EXPECT_EQ(paperGeometry(58).printableDots, 384);
    EXPECT_EQ(paperGeometry(80).charactersPerLine, 48);
    EXPECT_EQ(paperGeometry(80).printableDots, 576);
    // The text carries the type's name in front, unlike the plain usb and lan that are read from
    // the settings.
    EXPECT_EQ(printerModeText(PrinterMode::usb), u"PrinterMode.usb"_s);
    EXPECT_EQ(printerModeText(PrinterMode::lan), u"PrinterMode.lan"_s);
    // No stored size gives 150, and the two ends of the range, 100 and 200, are accepted as they
    // are.
    EXPECT_EQ(parseReceiptLogoSize(std::nullopt), 150);
    EXPECT_EQ(parseReceiptLogoSize(u"100"_s), 100);
    EXPECT_EQ(parseReceiptLogoSize(u"200"_s), 200);
}

} // namespace
} // namespace zavod
