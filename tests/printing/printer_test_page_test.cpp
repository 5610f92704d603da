/*
 * Checks the bytes of the printer test page without a printer. The page helper builds them from a
 * configuration, the default capability profile and a fixed time, and the tests search them for
 * texts, rulers and control codes. The configuration decides the connection line, the ruler length
 * and the ending.
 */
#include "core/formatting.h"
#include "printing/escpos_capability_profile.h"
#include "printing/printer_config.h"
#include "printing/printer_test_page.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A fixed time in UTC keeps the printed line the same on every machine.
const QDateTime kPrintedAt(QDate(2026, 3, 14), QTime(15, 5), Qt::UTC);

QByteArray page(const PrinterConfig& config)
{
    return buildPrinterTestPage(config, loadEscPosCapabilityProfile(u"default"_s), kPrintedAt);
}

// The offsets of `texts` in `bytes`, each searched after the one before; -1 from the first missing.
QList<qsizetype> offsetsInOrder(const QByteArray& bytes, const QList<QByteArray>& texts)
{
    QList<qsizetype> offsets;
    qsizetype from = 0;
    for (const QByteArray& text : texts) {
        // Once a text is missing, from stays at -1 and all later offsets are -1 too. Otherwise the
        // search goes on behind the match, so repeated texts must each be found: the two dashed
        // rulers need two separate runs.
        const qsizetype at = from < 0 ? -1 : bytes.indexOf(text, from);
        offsets.append(at);
        from = at < 0 ? -1 : at + text.size();
    }
    return offsets;
}

TEST(PrinterTestPage, CarriesItsTextsInOrder)
{
    PrinterConfig config;
    config.mode = PrinterMode::lan;
    config.printerIp = u"10.0.0.9"_s;
    config.printerPort = 9101;
    config.paperWidthMm = 58;
    const QByteArray bytes = page(config);

    // The rulers have 32 characters because 58 mm paper holds 32 in a line.
    const QList<QByteArray> texts{
        "\x1b@",
        "PRINTER TEST",
        QByteArray(32, '-'),
        "Mode",
        "LAN 10.0.0.9:9101",
        "Paper",
        "58 mm",
        "Printed",
        formatDateTime12h(kPrintedAt, u"en"_s).toLatin1(),
        QByteArray(32, '-'),
        "Left aligned",
        "Centered",
        "Right aligned",
        "Bold sample",
        QByteArray(32, '='),
        "If every line above is crisp and the",
        "rulers span the full paper width,",
        "the printer is configured correctly.",
    };
    for (const qsizetype offset : offsetsInOrder(bytes, texts)) {
        EXPECT_GE(offset, 0) << bytes.toStdString();
    }
    EXPECT_TRUE(bytes.startsWith("\x1b@"));
    // The title: centred, bold, double width and height.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("1b6131 1b4501 1d2111 1c2e") + "PRINTER TEST\n"));
    // ESC a sets right alignment and FS . leaves Kanji mode. The text follows directly, so no bold
    // or size command stands between them as it does for the title.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("1b6132 1c2e") + "Right aligned\n"));
}

TEST(PrinterTestPage, NamesTheSpoolerPrinterAndThePaper)
{
    PrinterConfig config;
    config.printerName = u"EPSON TM-T20"_s;
    const QByteArray bytes = page(config);
    EXPECT_TRUE(bytes.contains("USB EPSON TM-T20"));
    EXPECT_TRUE(bytes.contains("80 mm"));
    // The default 80 mm paper holds 48 characters, so its ruler is 48 long.
    EXPECT_TRUE(bytes.contains(QByteArray(48, '=')));
    EXPECT_FALSE(bytes.contains("LAN "));
}

TEST(PrinterTestPage, CutsOnlyWithAutomaticCutting)
{
    PrinterConfig config;
    // The ending is ESC d feeding one line, five line feeds, and GS V for the cut. The feeds
    // belong to the cut: with cutting off, the page ends right after ESC d.
    EXPECT_TRUE(page(config).endsWith(QByteArray::fromHex("1b6401 0a0a0a0a0a 1d5630")));
    config.autoCut = false;
    const QByteArray uncut = page(config);
    EXPECT_TRUE(uncut.endsWith(QByteArray::fromHex("1b6401")));
    EXPECT_FALSE(uncut.contains(QByteArray::fromHex("1d5630")));
}

} // namespace
} // namespace zavod
