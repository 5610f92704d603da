#pragma once

#include "printing/escpos_capability_profile.h"
#include "printing/printer_config.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

class QImage;

namespace zavod {

enum class EscPosAlign { left, center, right };

// The character style of printed text. Sizes are the printer's magnification factors, 1..8.
struct EscPosStyle {
    EscPosAlign align = EscPosAlign::left;
    bool bold = false;
    int width = 1;
    int height = 1;

    bool operator==(const EscPosStyle&) const = default;
};

// One column of a row: its width in twelfths of the line, its text and style.
struct EscPosColumn {
    int twelfths = 12;
    QString text;
    EscPosStyle style;
};

// How a barcode symbol prints. The human-readable text always goes below the bars; a module
// width or text font left out keeps the printer's own default.
struct EscPosBarcodeOptions {
    EscPosBarcodeOptions(
        int barHeight, std::optional<int> module = std::nullopt, std::optional<int> textFont = std::nullopt)
        : height(barHeight)
        , moduleWidth(module)
        , hriFont(textFont)
    {
    }

    int height; // dots, 1..255
    std::optional<int> moduleWidth; // 1..6
    std::optional<int> hriFont; // 0 (font A) or 1 (font B)
};

// Builds one job of ESC/POS commands for one paper width. It remembers the style it last sent, so
// a style command goes out only when the style changes. Text is sent as Latin-1; a character
// outside it prints as "?". Invalid arguments and commands the profile lacks throw
// std::invalid_argument / std::runtime_error and add nothing.
class EscPosGenerator {
public:
    EscPosGenerator(EscPosCapabilityProfile profile, int paperWidthMm);

    const EscPosCapabilityProfile& profile() const { return m_profile; }
    const PaperGeometry& paper() const { return m_paper; }
    // The width of one font-A character, in dots.
    int characterDots() const { return m_paper.printableDots / m_paper.charactersPerLine; }

    const QByteArray& bytes() const { return m_bytes; }

    // ESC @; the remembered style returns to plain, left-aligned, normal size.
    void reset();
    // One line of text at the left margin in `style`, ended by LF.
    void text(const QString& text, const EscPosStyle& style = {});
    // One printed row of columns whose twelfths add up to 12. A text longer than its column
    // continues in following rows of the same columns.
    void row(const QList<EscPosColumn>& columns);
    // A plain line of `character` across the whole paper.
    void rule(QChar character = u'-');
    // ESC d n: print and feed n lines, 0..255; any other count sends nothing.
    void feed(int lines);
    // Five line feeds to bring the last line past the blade, then a full cut.
    void cut();
    // A CODE128 symbol, centred; `data` is the GS k data, code-set selectors included, 1..255 bytes.
    void code128(const QByteArray& data, const EscPosBarcodeOptions& options);
    // An EAN-13 symbol of exactly 13 digits, centred.
    void ean13(const QString& digits, const EscPosBarcodeOptions& options);
    // The picture, centred, one bit per dot: a dot is black where the picture's grey value
    // (transparency over white) is below 128.
    void rasterImage(const QImage& image);
    // ESC p 0 25 250: a 50 ms pulse on the drawer connector's pin 2, then 500 ms off.
    void drawerPulse();
    static QByteArray drawerPulseCommand();
    // Bytes built elsewhere for the same job (a rasterised logo, say), sent as they are.
    void append(const QByteArray& bytes);

private:
    void sendStyle(const EscPosStyle& style);
    void position(int dots);
    void barcodeSetup(const EscPosBarcodeOptions& options);

    EscPosCapabilityProfile m_profile;
    PaperGeometry m_paper;
    EscPosStyle m_style;
    QByteArray m_bytes;
};

} // namespace zavod
