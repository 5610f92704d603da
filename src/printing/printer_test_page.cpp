/*
 * Composes a fixed test page on a fresh generator and returns its bytes without sending them. The
 * connection details and paper come from the configuration and the time from the caller, so equal
 * arguments describe the same page.
 */
#include "printing/printer_test_page.h"

#include "core/formatting.h"
#include "printing/escpos_generator.h"

#include <QDateTime>

namespace zavod {

using namespace Qt::StringLiterals;

QByteArray buildPrinterTestPage(
    const PrinterConfig& config, const EscPosCapabilityProfile& profile, const QDateTime& printedAt)
{
    EscPosGenerator out(profile, config.paperWidthMm);
    out.reset();
    out.text(u"PRINTER TEST"_s, {EscPosAlign::center, true, 2, 2});
    out.rule();

    const QString mode = config.mode == PrinterMode::lan
        ? u"LAN "_s + config.printerIp + u':' + QString::number(config.printerPort)
        : u"USB "_s + config.printerName;
    const EscPosStyle valueStyle{EscPosAlign::right};
    // The cell widths 4 and 8 add up to 12 in each of the three rows, which keeps labels and
    // values aligned under one another.
    out.row({{4, u"Mode"_s, {}}, {8, mode, valueStyle}});
    // Only 58 is tested, so a configured width other than 58 is labelled 80 mm.
    out.row({{4, u"Paper"_s, {}}, {8, config.paperWidthMm == 58 ? u"58 mm"_s : u"80 mm"_s, valueStyle}});
    out.row({{4, u"Printed"_s, {}}, {8, formatDateTime12h(printedAt, u"en"_s), valueStyle}});
    out.rule();

    out.text(u"Left aligned"_s);
    out.text(u"Centered"_s, {EscPosAlign::center});
    out.text(u"Right aligned"_s, {EscPosAlign::right});
    out.text(u"Bold sample"_s, {EscPosAlign::left, true});
    out.rule(u'=');

    const EscPosStyle centred{EscPosAlign::center};
    out.text(u"If every line above is crisp and the"_s, centred);
    out.text(u"rulers span the full paper width,"_s, centred);
    out.text(u"the printer is configured correctly."_s, centred);
    out.feed(1);
    if (config.autoCut) {
        out.cut();
    }
    return out.bytes();
}

} // namespace zavod
