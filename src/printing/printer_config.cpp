/*
 * Turns the stored settings, which are all text, into a typed printer configuration. Every key is
 * read through `textOr`, so a blank value counts as a missing one, and a value that cannot be used
 * gives way to a default instead of an error.
 */
#include "printing/printer_config.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

QString printerModeText(PrinterMode mode)
{
    return mode == PrinterMode::lan ? u"PrinterMode.lan"_s : u"PrinterMode.usb"_s;
}

PaperGeometry paperGeometry(int paperWidthMm)
{
    if (paperWidthMm == 58) {
        return {32, 384};
    }
    return {48, 576};
}

int parseReceiptLogoSize(const std::optional<QString>& text)
{
    bool ok = false;
    // "250" gives 200 and "40" gives 100, while "12.5", an empty text or a number too large for an
    // int fails to parse and gives 150.
    const int size = text.value_or(QString()).trimmed().toInt(&ok, 10);
    if (!ok) {
        return 150;
    }
    return std::clamp(size, 100, 200);
}

namespace {

// The trimmed stored text, or `fallback` when the key is missing or its value empty.
QString textOr(const QHash<QString, QString>& settings, const QString& key, const QString& fallback = {})
{
    // A missing key yields an empty string, so it takes the same path as a blank value.
    const QString value = settings.value(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

bool flag(const QHash<QString, QString>& settings, const QString& key)
{
    // The fallback is "1", so a flag that was never stored is on, like the defaults of
    // `PrinterConfig`.
    return textOr(settings, key, u"1"_s) == u"1"_s;
}

} // namespace

PrinterConfig PrinterConfig::fromSettings(const QHash<QString, QString>& settings)
{
    PrinterConfig config;
    // Case does not matter here: "LAN" selects the network printer, and any other word means usb.
    config.mode = textOr(settings, u"printer_mode"_s, u"usb"_s).toLower() == u"lan"_s ? PrinterMode::lan
                                                                                      : PrinterMode::usb;
    config.printerName = textOr(settings, u"printer_name"_s);
    config.printerIp = textOr(settings, u"printer_ip"_s);

    bool ok = false;
    const int port = textOr(settings, u"printer_port"_s, QString::number(kDefaultPort)).toInt(&ok, 10);
    // "0", "70000" and "abc" all end up as 9100, the first two by the range and the last by `ok`.
    config.printerPort = ok && port >= 1 && port <= 65535 ? port : kDefaultPort;

    // Compared as text, so only exactly "58" selects the narrow paper; "58mm" gives 80.
    config.paperWidthMm = textOr(settings, u"paper_width"_s, u"80"_s) == u"58"_s ? 58 : 80;
    config.receiptHeader = textOr(settings, u"receipt_header"_s);
    config.receiptFooter = textOr(settings, u"receipt_footer"_s);
    config.logoPath = textOr(settings, u"receipt_logo_path"_s);
    config.showLogo = flag(settings, u"receipt_show_logo"_s);
    const QString logoSize = textOr(settings, u"receipt_logo_size"_s);
    config.logoSize = parseReceiptLogoSize(logoSize.isEmpty() ? std::nullopt : std::optional(logoSize));
    config.showBarcode = flag(settings, u"receipt_show_barcode"_s);
    config.autoCut = flag(settings, u"receipt_auto_cut"_s);
    config.autoPrintReceipt = flag(settings, u"auto_print_receipt"_s);
    config.openDrawerOnSale = flag(settings, u"open_drawer_on_sale"_s);
    return config;
}

} // namespace zavod
