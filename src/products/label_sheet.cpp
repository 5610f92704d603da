#include "products/label_sheet.h"

#include "core/translations.h"
#include "printing/label_fonts.h"
#include "printing/pdf_document_info.h"
#include "printing/pdf_grid_border.h"
#include "printing/raster_receipt_barcode.h"
#include "products/barcodes.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPageMargin = 18;
constexpr qreal kCellWidth = 168;
constexpr qreal kCellHeight = 96;
constexpr qreal kCellGap = 8;
constexpr qreal kCellPadding = 6;
constexpr qreal kCellRadius = 4;
constexpr qreal kSymbolWidth = 150;
constexpr qreal kSymbolHeight = 38;
constexpr int kTitleLines = 2;
constexpr qsizetype kQuietModules = 10;

const PdfLabelTextStyle kHeaderStyle{7, true, QColor(97, 97, 97)};
const PdfLabelTextStyle kTitleStyle{9, true, Qt::black};
const PdfLabelTextStyle kSymbolTextStyle{7, false, Qt::black};
const PdfLabelTextStyle kPriceStyle{11, true, Qt::black};
const PdfLabelTextStyle kNoneStyle{12, false, Qt::black};

bool isArabicLetter(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

bool hasBeyondLatin1(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

QFont outlineFont(QFont font, const PdfLabelTextStyle& style)
{
    font.setPointSizeF(style.points);
    font.setBold(style.bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal lineHeight(const PdfLabelText& text, QPaintDevice* device)
{
    return QFontMetricsF(text.font, device).height();
}

// Draws the text centred in `box`, wrapped when `lines` allows more than one, and clipped there.
void drawText(QPainter& painter, const PdfLabelText& text, const QRectF& box, bool wrap)
{
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(text.direction);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    painter.save();
    painter.setClipRect(box);
    painter.setFont(text.font);
    painter.setPen(text.color);
    painter.drawText(box, text.text, option);
    painter.restore();
}

// The height the wrapped text needs within `width`, at most `maxLines` lines.
qreal wrappedHeight(const PdfLabelText& text, qreal width, int maxLines, QPaintDevice* device)
{
    const QFontMetricsF metrics(text.font, device);
    const QRectF needed = metrics.boundingRect(
        QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWrapAnywhere | Qt::TextWordWrap, text.text);
    return std::min(needed.height(), metrics.height() * maxLines);
}

// The symbol of the label's code: EAN-13 for a valid one, Code 128 otherwise.
std::optional<RasterBarcode> sheetBarcode(const QString& code)
{
    if (isValidEan13(code)) {
        return ean13Barcode(code);
    }
    return rasterBarcode(code);
}

// Bars over their text, together `height` points high and `kSymbolWidth` wide, centred in `area`.
void drawSymbol(QPainter& painter, const QString& code, const std::optional<QFont>& labelFont,
    const QRectF& area, qreal height, QPaintDevice* device)
{
    const PdfLabelText caption = pdfLabelText(code, labelFont, kSymbolTextStyle);
    const qreal captionHeight = lineHeight(caption, device);
    const QRectF symbol(
        area.center().x() - kSymbolWidth / 2, area.center().y() - height / 2, kSymbolWidth, height);
    const std::optional<RasterBarcode> barcode = sheetBarcode(code);
    if (barcode && !barcode->modules.isEmpty()) {
        // The quiet zones are part of the symbol's width: a short code stretched edge to edge
        // would leave its bars too little white on either side to be scanned.
        const qreal module = kSymbolWidth / static_cast<qreal>(barcode->modules.size() + (2 * kQuietModules));
        const qreal barsLeft = symbol.left() + kQuietModules * module;
        const qreal barHeight = std::max<qreal>(height - captionHeight, 1);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QList<bool>& modules = barcode->modules;
        for (qsizetype start = 0; start < modules.size();) {
            qsizetype end = start;
            while (end < modules.size() && modules[end] == modules[start]) {
                ++end;
            }
            if (modules[start]) {
                painter.drawRect(QRectF(barsLeft + module * static_cast<qreal>(start), symbol.top(),
                    module * static_cast<qreal>(end - start), barHeight));
            }
            start = end;
        }
        painter.restore();
    }
    drawText(painter, caption,
        QRectF(symbol.left(), symbol.bottom() - captionHeight, kSymbolWidth, captionHeight), false);
}

void drawCell(QPainter& painter, const LabelPrintLine& line, const LabelText& text,
    const std::optional<QFont>& labelFont, const QRectF& cell, QPaintDevice* device)
{
    drawPdfGridBox(painter, cell, kCellRadius);
    const QRectF inner = cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding);
    qreal top = inner.top();
    qreal bottom = inner.bottom();
    if (!text.header.isEmpty()) {
        const PdfLabelText header = pdfLabelText(text.header, labelFont, kHeaderStyle);
        const qreal height = lineHeight(header, device);
        drawText(painter, header, QRectF(inner.left(), top, inner.width(), height), false);
        top += height;
    }
    if (text.showName) {
        const PdfLabelText title = pdfLabelText(labelTitle(line), labelFont, kTitleStyle);
        const qreal height = wrappedHeight(title, inner.width(), kTitleLines, device);
        drawText(painter, title, QRectF(inner.left(), top, inner.width(), height), true);
        top += height;
    }
    if (text.showPrice) {
        const PdfLabelText price = pdfLabelText(labelPriceText(line), labelFont, kPriceStyle);
        const qreal height = lineHeight(price, device);
        bottom -= height;
        drawText(painter, price, QRectF(inner.left(), bottom, inner.width(), height), false);
    }
    const QRectF area(inner.left(), top, inner.width(), std::max<qreal>(bottom - top, 0));
    drawSymbol(painter, labelCode(line), labelFont, area, std::min(kSymbolHeight, area.height()), device);
}

} // namespace

bool hasArabicLetter(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) { return isArabicLetter(c); });
}

PdfLabelText pdfLabelText(
    const QString& text, const std::optional<QFont>& labelFont, const PdfLabelTextStyle& style)
{
    const bool arabic = hasArabicLetter(text);
    const bool useLabelFont = labelFont && (arabic || hasBeyondLatin1(text));
    return PdfLabelText{text, outlineFont(useLabelFont ? *labelFont : QFont(), style),
        arabic ? Qt::RightToLeft : Qt::LeftToRight, style.color};
}

QByteArray printLabelSheet(const QList<LabelPrintLine>& lines, const LabelText& text)
{
    const std::optional<QFont> labelFont = loadLabelFonts();
    QList<const LabelPrintLine*> cells;
    for (const LabelPrintLine& line : lines) {
        for (int copy = 0; copy < line.printedCopies(); ++copy) {
            cells.append(&line);
        }
    }

    const QString title = trKey(u"products.labels.pdfJobName"_s);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(u"ZAVOD POS"_s);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin), QPageLayout::Point));
        const QRectF body = writer.pageLayout().paintRect(QPageLayout::Point);
        const int columns
            = std::max(1, static_cast<int>(std::floor((body.width() + kCellGap) / (kCellWidth + kCellGap))));
        const int rows = std::max(
            1, static_cast<int>(std::floor((body.height() + kCellGap) / (kCellHeight + kCellGap))));
        const int perPage = columns * rows;

        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        if (cells.isEmpty()) {
            const PdfLabelText none
                = pdfLabelText(trKey(u"products.labels.noneSelected"_s), labelFont, kNoneStyle);
            QTextOption option(Qt::AlignCenter);
            option.setTextDirection(none.direction);
            painter.setFont(none.font);
            painter.setPen(none.color);
            painter.drawText(QRectF(0, 0, body.width(), body.height()), none.text, option);
        }
        for (qsizetype index = 0; index < cells.size(); ++index) {
            const int onPage = static_cast<int>(index % perPage);
            if (index > 0 && onPage == 0) {
                writer.newPage();
            }
            const int column = onPage % columns;
            const int row = onPage / columns;
            const qreal x = column * (kCellWidth + kCellGap);
            const qreal y = row * (kCellHeight + kCellGap);
            drawCell(painter, *cells[index], text, labelFont, QRectF(x, y, kCellWidth, kCellHeight), &writer);
        }
        painter.end();
    }
    // The page size in points from its millimetres: the points the page size gives are rounded.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * (72.0 / 25.4);
    return finishPdfDocument(bytes, PdfDocumentInfo{text.header, a4});
}

} // namespace zavod
