/*
 * Builds the ESC/POS byte stream that prints labels on a receipt printer. For each line the texts
 * are rendered once into a picture, then every copy appends that picture, the barcode and the feed
 * to one generator. The barcode comes from labelBarcodeBytes, which works on a copy of the
 * generator and answers with empty bytes when it cannot make a symbol; the job then prints the
 * code as text.
 */
#include "products/label_printer_bytes.h"

#include "printing/escpos_capability_profile.h"
#include "printing/escpos_generator.h"
#include "printing/raster_text_lines.h"
#include "printing/text_receipt.h"
#include "products/barcodes.h"

#include <QDebug>
#include <QImage>

#include <exception>
#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLabelPaperMm = 80;
constexpr int kLabelDots = 576;
constexpr int kBarHeight = 60;
constexpr int kMaxDataBytes = 255;
constexpr int kModulesPerSymbol = 11;
constexpr int kStopModules = 13;

EscPosStyle centred()
{
    EscPosStyle style;
    style.align = EscPosAlign::center;
    return style;
}

// Code set B throughout, as the label's data says: "{B", then the characters, "{" escaped.
std::optional<QByteArray> code128SetBData(const QString& code)
{
    QByteArray data("{B");
    for (QChar c : code) {
        // Control characters and anything beyond ASCII make the whole code unusable here, rather
        // than being dropped, since the bars would otherwise encode a different code.
        if (c.unicode() < 32 || c.unicode() > 126) {
            return std::nullopt;
        }
        data.append(static_cast<char>(c.unicode()));
        // An escaped brace takes two data bytes: "a{b" becomes "{Ba{{b", six bytes for three
        // characters.
        if (c == u'{') {
            data.append('{');
        }
    }
    return data;
}

// Start, one symbol per character, check symbol and stop.
int code128SetBModules(const QString& code)
{
    // Counts the characters of the code, not the data bytes, as "{{" prints as a single symbol.
    // Ten characters take 11 × (10 + 2) + 13 = 145 modules.
    return kModulesPerSymbol * (static_cast<int>(code.size()) + 2) + kStopModules;
}

// Texts from top to bottom: header, bold name, then the price bold at double scale. With all of
// them off the list is empty and the label gets no picture.
QList<LabelRasterLine> rasterLinesOf(const LabelPrintLine& line, const LabelText& text)
{
    const auto centredLine = [](const QString& value, bool bold, double scale) {
        return LabelRasterLine{value, bold, scale, RasterTextAlign::center, std::nullopt, false};
    };
    QList<LabelRasterLine> lines;
    if (!text.header.isEmpty()) {
        lines.append(centredLine(text.header, false, 1.0));
    }
    if (text.showName) {
        lines.append(centredLine(labelTitle(line), true, 1.0));
    }
    if (text.showPrice) {
        lines.append(centredLine(labelPriceText(line), true, 2.0));
    }
    return lines;
}

} // namespace

QByteArray labelBarcodeBytes(const EscPosGenerator& generator, const QString& code)
{
    // Built on a copy, so a refused command leaves nothing half-written in the job.
    EscPosGenerator part = generator;
    // The copy already holds the job so far; only the bytes past this mark are the symbol, and the
    // caller appends just those.
    const qsizetype start = part.bytes().size();
    try {
        // EAN-13 goes first, because a valid one would also pass as Code 128 data.
        if (isValidEan13(code)) {
            part.ean13(code, EscPosBarcodeOptions(kBarHeight));
            return part.bytes().mid(start);
        }
        if (code.size() < 2) {
            return {};
        }
        const std::optional<QByteArray> data = code128SetBData(code);
        // The limit applies to the finished data, so the "{B" prefix and doubled braces count
        // towards the 255 bytes.
        if (!data || data->size() > kMaxDataBytes) {
            return {};
        }
        // The printer's default width would run a long code off the paper as unreadable bars.
        const int moduleWidth
            = escPosBarcodeModuleWidth(code128SetBModules(code), part.paper().printableDots);
        if (moduleWidth == 0) {
            return {};
        }
        part.code128(*data, EscPosBarcodeOptions(kBarHeight, moduleWidth));
    } catch (const std::exception& e) {
        // A refused barcode is logged and costs only its symbol; the rest of the job goes on.
        qWarning().noquote() << u"Label barcode could not be built: "_s + QString::fromUtf8(e.what());
        return {};
    }
    return part.bytes().mid(start);
}

QByteArray printLabelsToPrinter(const QList<LabelPrintLine>& lines, bool autoCut, const LabelText& text)
{
    EscPosGenerator g(loadEscPosCapabilityProfile(u"default"_s), kLabelPaperMm);
    g.reset();
    for (const LabelPrintLine& line : lines) {
        const QList<LabelRasterLine> rasterLines = rasterLinesOf(line, text);
        // Rendered outside the copy loop, since all copies of a line carry the same texts.
        const std::optional<QImage> picture = rasterLines.isEmpty()
            ? std::nullopt
            : std::optional<QImage>(rasterizeTextLines(rasterLines, kLabelDots));
        const QString code = labelCode(line);
        for (int copy = 0; copy < line.printedCopies(); ++copy) {
            if (picture) {
                g.rasterImage(*picture);
            }
            const QByteArray symbol = labelBarcodeBytes(g, code);
            if (symbol.isEmpty()) {
                g.text(latin1Safe(code), centred());
            } else {
                g.append(symbol);
            }
            g.feed(1);
            // The cut belongs to each copy, so three copies come out as three separate pieces.
            if (autoCut) {
                g.cut();
            }
        }
    }
    return g.bytes();
}

} // namespace zavod
