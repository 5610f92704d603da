/*
 * Lays the labels out as a grid of cells in a PDF. printLabelSheet expands each line into one cell
 * per copy, works out how many cells fit the page body, and walks them row by row, starting a page
 * when the grid is full. drawCell stacks the header and title from the top and the price from the
 * bottom, and drawSymbol gets the space left between them. Sizes are in points, and text heights
 * are measured with the same style that draws them.
 */
#include "products/label_sheet.h"

#include "core/translations.h"
#include "printing/pdf_document.h"
#include "printing/raster_receipt_barcode.h"
#include "products/barcodes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The body is what remains of the page inside these margins; an A4 page of about 595 × 842 points
// leaves about 559 × 806.
constexpr qreal kPageMargin = 18;
constexpr qreal kCellWidth = 168;
constexpr qreal kCellHeight = 96;
constexpr qreal kCellGap = 8;
constexpr qreal kCellPadding = 6;
constexpr qreal kCellRadius = 4;
// Has to stay within the cell's inner width, 168 − 2 × 6 = 156 points, because drawSymbol uses it
// without looking at the area's width.
constexpr qreal kSymbolWidth = 150;
constexpr qreal kSymbolHeight = 38;
constexpr int kTitleLines = 2;
constexpr qsizetype kQuietModules = 10;

// A text of a cell: centred, clipped to its box and running the way its letters say.
PdfTextStyle cellText(qreal size, bool bold, QColor color = Qt::black)
{
    return PdfTextStyle{.size = size,
        .bold = bold,
        .color = color,
        .align = PdfAlign::center,
        .direction = PdfTextDirection::ownLetters,
        .wrap = QTextOption::NoWrap,
        .clip = true};
}

const PdfTextStyle kHeaderStyle = cellText(7, true, QColor(97, 97, 97));
// Unlike the other cell texts the title may wrap, even inside a long word, but is held to two
// lines so that it leaves room for the symbol.
const PdfTextStyle kTitleStyle = [] {
    PdfTextStyle style = cellText(9, true);
    style.wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    style.maxLines = kTitleLines;
    return style;
}();
const PdfTextStyle kSymbolTextStyle = cellText(7, false);
const PdfTextStyle kPriceStyle = cellText(11, true);
const PdfTextStyle kNoneStyle{
    .size = 12, .align = PdfAlign::center, .middle = true, .direction = PdfTextDirection::ownLetters};

PdfFonts sheetFonts(const std::optional<QFont>& labelFont)
{
    // Shared by the sheet and pdfLabelText, so both choose between the default face and the label
    // font in the same way.
    return PdfFonts(QFont(), labelFont);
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
void drawSymbol(PdfDocument& document, const QString& code, const QRectF& area, qreal height)
{
    // The caption's height is taken out of the symbol's height, so the bars get shorter and the
    // total stays as asked.
    const qreal captionHeight = document.lineHeight(kSymbolTextStyle, code);
    const QRectF symbol(
        area.center().x() - kSymbolWidth / 2, area.center().y() - height / 2, kSymbolWidth, height);
    const std::optional<RasterBarcode> barcode = sheetBarcode(code);
    // Without a barcode the bars are skipped, yet the code's text below is still drawn.
    if (barcode && !barcode->modules.isEmpty()) {
        // The quiet zones are part of the symbol's width: a short code stretched edge to edge
        // would leave its bars too little white on either side to be scanned.
        const qreal module = kSymbolWidth / static_cast<qreal>(barcode->modules.size() + (2 * kQuietModules));
        // Shifts the first bar past the left quiet zone. With 95 modules one module is 150 / (95 +
        // 20), about 1.3 points, so the bars start about 13 points in.
        const qreal barsLeft = symbol.left() + kQuietModules * module;
        // At least one point of bar is kept even when the caption would use up the whole height.
        const qreal barHeight = std::max<qreal>(height - captionHeight, 1);
        QPainter& painter = document.painter();
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QList<bool>& modules = barcode->modules;
        // Neighbouring equal modules are taken as one run and a dark run is drawn as a single
        // rectangle, so no thin seams can show inside a wide bar. For dark, dark, light, dark this
        // draws one bar two modules wide and one a single module wide.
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
    document.drawText(QRectF(symbol.left(), symbol.bottom() - captionHeight, kSymbolWidth, captionHeight),
        code, kSymbolTextStyle);
}

void drawCell(PdfDocument& document, const LabelPrintLine& line, const LabelText& text, const QRectF& cell)
{
    document.drawGridBox(cell, kCellRadius);
    const QRectF inner = cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding);
    // These two edges close in on each other: texts at the top push the first down, the price
    // pulls the second up. A text that is switched off moves nothing, and its space goes to the
    // symbol.
    qreal top = inner.top();
    qreal bottom = inner.bottom();
    if (!text.header.isEmpty()) {
        const qreal height = document.lineHeight(kHeaderStyle, text.header);
        document.drawText(QRectF(inner.left(), top, inner.width(), height), text.header, kHeaderStyle);
        top += height;
    }
    if (text.showName) {
        const QString title = labelTitle(line);
        // Measured at the width it is drawn with, as that decides where the title wraps and so how
        // far the symbol moves down.
        const qreal height = document.height(title, kTitleStyle, inner.width());
        document.drawText(QRectF(inner.left(), top, inner.width(), height), title, kTitleStyle);
        top += height;
    }
    if (text.showPrice) {
        const QString price = labelPriceText(line);
        const qreal height = document.lineHeight(kPriceStyle, price);
        // The edge moves before the price is drawn, because the box is placed by its top.
        bottom -= height;
        document.drawText(QRectF(inner.left(), bottom, inner.width(), height), price, kPriceStyle);
    }
    // Never negative, even when the texts together are taller than the cell.
    const QRectF area(inner.left(), top, inner.width(), std::max<qreal>(bottom - top, 0));
    drawSymbol(document, labelCode(line), area, std::min(kSymbolHeight, area.height()));
}

} // namespace

PdfLabelText pdfLabelText(
    const QString& text, const std::optional<QFont>& labelFont, const PdfLabelTextStyle& style)
{
    return PdfLabelText{text, sheetFonts(labelFont).font(text, style.points, style.bold),
        PdfFonts::direction(text), style.color};
}

QByteArray printLabelSheet(const QList<LabelPrintLine>& lines, const LabelText& text)
{
    // Holds pointers into `lines` instead of copying a product for every copy, so the list must
    // stay unchanged until the document is written.
    QList<const LabelPrintLine*> cells;
    for (const LabelPrintLine& line : lines) {
        for (int copy = 0; copy < line.printedCopies(); ++copy) {
            cells.append(&line);
        }
    }
    const PdfDocumentSetup setup{.title = trKey(u"products.labels.pdfJobName"_s),
        .author = text.header,
        .margins = QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin),
        .fonts = sheetFonts(loadLabelFonts())};
    return PdfDocument::write(setup, [&cells, &text](PdfDocument& document) {
        // The gap is added to the body because the last cell of a row or column needs none after
        // it. A width of 559 gives (559 + 8) / 176 = 3.2, so 3 columns; a height of 806 gives 814
        // / 104 = 7.8, so 7 rows. The lower bound of 1 keeps the division by perPage valid on a
        // tiny page.
        const QSizeF body = document.body();
        const int columns
            = std::max(1, static_cast<int>(std::floor((body.width() + kCellGap) / (kCellWidth + kCellGap))));
        const int rows = std::max(
            1, static_cast<int>(std::floor((body.height() + kCellGap) / (kCellHeight + kCellGap))));
        const int perPage = columns * rows;
        if (cells.isEmpty()) {
            document.drawText(
                QRectF(QPointF(0, 0), body), trKey(u"products.labels.noneSelected"_s), kNoneStyle);
        }
        for (qsizetype index = 0; index < cells.size(); ++index) {
            const int onPage = static_cast<int>(index % perPage);
            // The first cell goes on the page that is already open; with 21 cells to a page,
            // indexes 21 and 42 start new ones.
            if (index > 0 && onPage == 0) {
                document.newPage();
            }
            // Fills a row before the next one: with 3 columns, place 7 is column 1 of row 2, both
            // counted from 0.
            const int column = onPage % columns;
            const int row = onPage / columns;
            const qreal x = column * (kCellWidth + kCellGap);
            const qreal y = row * (kCellHeight + kCellGap);
            drawCell(document, *cells[index], text, QRectF(x, y, kCellWidth, kCellHeight));
        }
    });
}

} // namespace zavod
