#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace zavod {

// `usb`: a printer of the system spooler, whatever its port; `lan`: a network printer on TCP.
enum class PrinterMode { usb, lan };

// "PrinterMode.usb" / "PrinterMode.lan"
QString printerModeText(PrinterMode mode);

// What one paper width gives the layouts: characters per line in font A (text printing) and
// printable dots (raster printing).
struct PaperGeometry {
    int charactersPerLine = 48;
    int printableDots = 576;
};

// 58 mm paper is 32 characters / 384 dots; anything else is 80 mm: 48 characters / 576 dots.
PaperGeometry paperGeometry(int paperWidthMm);

// A stored logo size: a decimal integer kept within 100..200 dots; 150 when it is not a number.
int parseReceiptLogoSize(const std::optional<QString>& text);

// The receipt printer's settings as the printer service holds them. The defaults are those of a
// store that never saved its printer settings.
struct PrinterConfig {
    static constexpr int kDefaultPort = 9100;

    PrinterMode mode = PrinterMode::usb;
    QString printerName; // spooler printer, for usb
    QString printerIp; // host address, for lan
    int printerPort = kDefaultPort;
    int paperWidthMm = 80; // 58 or 80
    QString receiptHeader;
    QString receiptFooter;
    QString logoPath;
    bool showLogo = true;
    int logoSize = 150; // dots
    bool showBarcode = true;
    bool autoCut = true;
    bool autoPrintReceipt = true;
    bool openDrawerOnSale = true;

    PaperGeometry paper() const { return paperGeometry(paperWidthMm); }

    // Reads every printer key of `settings` (the whole app_settings table): texts are trimmed, a
    // missing or empty value gives the default, and a flag is on only for exactly "1" — unlike
    // the other stored booleans, "true" is off here.
    static PrinterConfig fromSettings(const QHash<QString, QString>& settings);

    bool operator==(const PrinterConfig&) const = default;
};

} // namespace zavod
