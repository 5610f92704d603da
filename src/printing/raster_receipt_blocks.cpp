/*
 * Draws the stacked pieces of a receipt picture: text, label and value rows, rules, the item table
 * and the barcode. Painting goes top down: each block gets its top as `y` and returns how far it
 * advanced. Neither `height` nor `paint` keeps a layout; each lays the text out again from its
 * width, so the sums in the two must stay equal, or blocks placed by `height` would overlap or
 * leave gaps. Text, rows and tables work inside the margins, while the barcode uses the whole
 * picture width.
 */
#include "printing/raster_receipt_blocks.h"

#include "printing/raster_receipt_paragraph.h"

#include <QPainter>

#include <cmath>
#include <optional>

namespace zavod {

namespace {

// Blank dots below text and row blocks, counted in their height. The other blocks carry their own
// spacing.
constexpr qreal kBlockGap = 4.0;
constexpr qreal kTableRule = 2.0;
constexpr qreal kCellPadding = 5.0;
// Taken off the width in `layOut` and given back as an offset in `paint`; change both together.
constexpr qreal kSubRowIndent = 14.0;

void fillBar(QPainter& painter, qreal left, qreal top, qreal right, qreal bottom)
{
    painter.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), Qt::black);
}

// Swaps only the left and right flags and keeps the others; a centred alignment comes back
// unchanged. `RasterParagraph` treats alignments as absolute, so the swap has to happen before the
// text gets there.
Qt::Alignment mirrored(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignLeft) {
        return (alignment & ~Qt::AlignLeft) | Qt::AlignRight;
    }
    if (alignment & Qt::AlignRight) {
        return (alignment & ~Qt::AlignRight) | Qt::AlignLeft;
    }
    return alignment;
}

} // namespace

RasterTextBlock::RasterTextBlock(QString text, qreal size, bool bold, Qt::Alignment alignment)
    : m_text(std::move(text))
    , m_size(size)
    , m_bold(bold)
    , m_alignment(alignment)
{
}

qreal RasterTextBlock::height(qreal contentWidth) const
{
    return RasterParagraph(m_text, m_size, m_bold, m_alignment, contentWidth).height() + kBlockGap;
}

qreal RasterTextBlock::paint(QPainter& painter, qreal y, qreal contentWidth) const
{
    const RasterParagraph paragraph(m_text, m_size, m_bold, m_alignment, contentWidth);
    paragraph.paint(painter, QPointF(kRasterMargin, y));
    return paragraph.height() + kBlockGap;
}

RasterRowBlock::RasterRowBlock(QString label, QString value, bool bold, qreal size, bool rightToLeft)
    : m_label(std::move(label))
    , m_value(std::move(value))
    , m_bold(bold)
    , m_size(size)
    , m_rightToLeft(rightToLeft)
{
}

qreal RasterRowBlock::height(qreal contentWidth) const
{
    // The label may wrap over several lines while the value shrinks first, so the taller of the
    // two sets the row height.
    const qreal half = contentWidth / 2;
    const RasterParagraph label(
        m_label, m_size, m_bold, m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft, half);
    const RasterParagraph value = RasterParagraph::fitted(
        m_value, m_size, m_bold, m_rightToLeft ? Qt::AlignLeft : Qt::AlignRight, half);
    return std::max(label.height(), value.height()) + kBlockGap;
}

qreal RasterRowBlock::paint(QPainter& painter, qreal y, qreal contentWidth) const
{
    const qreal half = contentWidth / 2;
    const RasterParagraph label(
        m_label, m_size, m_bold, m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft, half);
    const RasterParagraph value = RasterParagraph::fitted(
        m_value, m_size, m_bold, m_rightToLeft ? Qt::AlignLeft : Qt::AlignRight, half);
    // With a content width of 560 each half is 280 dots: the label starts at 8 and the value at
    // 288, or the other way round in a right-to-left row.
    label.paint(painter, QPointF(m_rightToLeft ? kRasterMargin + half : kRasterMargin, y));
    value.paint(painter, QPointF(m_rightToLeft ? kRasterMargin : kRasterMargin + half, y));
    return std::max(label.height(), value.height()) + kBlockGap;
}

RasterRuleBlock::RasterRuleBlock(QChar character)
    : m_character(character)
{
}

qreal RasterRuleBlock::height(qreal /*contentWidth*/) const
{
    return 14;
}

qreal RasterRuleBlock::paint(QPainter& painter, qreal y, qreal contentWidth) const
{
    // The bar starts 6 dots down, which leaves 6 blank dots under a thin bar and 5 under a thick
    // one within the fixed 14.
    fillBar(painter, kRasterMargin, y + 6, kRasterMargin + contentWidth, y + (m_character == u'=' ? 9 : 8));
    return 14;
}

struct RasterItemTable::LaidRow {
    // By column index; an empty cell has no paragraph.
    std::array<std::optional<RasterParagraph>, 4> cells;
    bool subRow = false;
    qreal height = 0;
};

RasterItemTable::RasterItemTable(
    std::array<RasterTableColumn, 4> columns, QList<RasterTableRow> rows, bool rightToLeft)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_rightToLeft(rightToLeft)
{
    // Only the alignments are mirrored here. The columns keep their given order, so cells and
    // columns still share an index; `columnAt` does the reversal for display.
    if (m_rightToLeft) {
        for (RasterTableColumn& column : m_columns) {
            column.alignment = mirrored(column.alignment);
        }
    }
}

int RasterItemTable::columnAt(int position) const
{
    return m_rightToLeft ? 3 - position : position;
}

// Builds the paragraphs of every row at their column widths. Row 0 is the header and the only bold
// one. A row's height is its tallest cell plus padding.
QList<RasterItemTable::LaidRow> RasterItemTable::layOut(qreal contentWidth) const
{
    QList<LaidRow> laid;
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const RasterTableRow& row = m_rows.at(r);
        const bool header = r == 0;
        LaidRow out;
        out.subRow = row.subRow;
        qreal tallest = 0;
        for (int c = 0; c < 4; ++c) {
            const QString& text = row.cells.at(static_cast<size_t>(c));
            // A sub-row's quantity cell is dropped even when it has text, because the item cell
            // takes its place.
            if (text.isEmpty() || (row.subRow && c == 1)) {
                continue;
            }
            const RasterTableColumn& column = m_columns.at(static_cast<size_t>(c));
            qreal width = column.fraction * contentWidth - 2 * kCellPadding;
            if (row.subRow && c == 0) {
                // With fractions 0.4 and 0.1 of 560 dots, the spanning cell gets 280 - 10 - 14 =
                // 256 dots.
                width = (column.fraction + m_columns[1].fraction) * contentWidth - 2 * kCellPadding
                    - kSubRowIndent;
            }
            // In a very narrow column the padding can exceed the width; this keeps the paragraph
            // width positive.
            width = std::max<qreal>(1, width);
            const qreal size = row.subRow ? kRasterSubRowSize : kRasterTextSize;
            RasterParagraph paragraph = column.fitted
                ? RasterParagraph::fitted(text, size, header, column.alignment, width)
                : RasterParagraph(text, size, header, column.alignment, width);
            tallest = std::max(tallest, paragraph.height());
            out.cells.at(static_cast<size_t>(c)) = std::move(paragraph);
        }
        // Half of this padding lies above the text: `paint` starts the cell 1 dot down in a
        // sub-row and 4 in a normal row.
        out.height = tallest + (row.subRow ? 2 : 8);
        laid.append(std::move(out));
    }
    return laid;
}

qreal RasterItemTable::height(qreal contentWidth) const
{
    const QList<LaidRow> laid = layOut(contentWidth);
    qreal total = kTableRule + 4;
    for (qsizetype r = 0; r < laid.size(); ++r) {
        total += laid.at(r).height;
        // The rule is left out when a sub-row follows, so an item and its sub-rows share one box.
        // `paint` uses the same test.
        if (r + 1 == laid.size() || !laid.at(r + 1).subRow) {
            total += kTableRule;
        }
    }
    return total;
}

qreal RasterItemTable::paint(QPainter& painter, qreal y, qreal contentWidth) const
{
    const QList<LaidRow> laid = layOut(contentWidth);
    // Edges at display positions 0..4.
    std::array<qreal, 5> edges{};
    // Fractions 0.4, 0.1, 0.2 and 0.3 of 500 dots give edges 0, 200, 250, 350, 500, or 0, 150,
    // 250, 300, 500 from right to left.
    for (int position = 0; position < 4; ++position) {
        edges.at(static_cast<size_t>(position) + 1) = edges.at(static_cast<size_t>(position))
            + m_columns.at(static_cast<size_t>(columnAt(position))).fraction * contentWidth;
    }
    const auto edgeOf
        = [&](int column) { return edges.at(static_cast<size_t>(m_rightToLeft ? 3 - column : column)); };
    // The edge between the item and quantity columns, which sub-rows span.
    const int spannedEdge = m_rightToLeft ? 3 : 1;

    const qreal left = kRasterMargin;
    const qreal right = kRasterMargin + contentWidth;
    fillBar(painter, left, y, right, y + kTableRule);
    qreal t = y + kTableRule;
    for (qsizetype r = 0; r < laid.size(); ++r) {
        const LaidRow& row = laid.at(r);
        const qreal cellTop = t + (row.subRow ? 1 : 4);
        for (int c = 0; c < 4; ++c) {
            const std::optional<RasterParagraph>& cell = row.cells.at(static_cast<size_t>(c));
            if (!cell) {
                continue;
            }
            qreal x = left + edgeOf(c) + kCellPadding;
            // A right-to-left sub-row starts at the quantity column, which lies left of the item
            // column. It needs no offset: the narrower width already leaves the indent free on the
            // right.
            if (row.subRow && c == 0) {
                x = m_rightToLeft ? left + edgeOf(1) + kCellPadding : x + kSubRowIndent;
            }
            cell->paint(painter, QPointF(x, cellTop));
        }
        qreal bottom = t + row.height;
        if (r + 1 == laid.size() || !laid.at(r + 1).subRow) {
            fillBar(painter, left, bottom, right, bottom + kTableRule);
            bottom += kTableRule;
        }
        for (int e = 0; e < 5; ++e) {
            if (row.subRow && e == spannedEdge) {
                continue;
            }
            // The outer bars stay inside the content, the inner ones start at their edge.
            const qreal x = left + edges.at(static_cast<size_t>(e));
            const qreal barLeft = e == 4 ? x - kTableRule : x;
            // Starting one rule thickness above the row makes the bar cross the rule there, or
            // overlap the bar of the row above a sub-row, so the lines join without a break.
            fillBar(painter, barLeft, t - kTableRule, barLeft + kTableRule, bottom);
        }
        t = bottom;
    }
    return t + 4 - y;
}

RasterBarcodeBlock::RasterBarcodeBlock(RasterBarcode barcode, int width)
    : m_barcode(std::move(barcode))
    , m_width(width)
{
}

// The symbol must fit the whole picture width, not the content width.
int RasterBarcodeBlock::moduleWidth() const
{
    return barcodeModuleWidth(m_barcode, m_width);
}

int RasterBarcodeBlock::barHeight() const
{
    // One-dot modules get the lower bars.
    return moduleWidth() < 2 ? 64 : 80;
}

qreal RasterBarcodeBlock::height(qreal /*contentWidth*/) const
{
    const RasterParagraph text
        = RasterParagraph::fitted(m_barcode.text, kRasterBarcodeTextSize, false, Qt::AlignHCenter, m_width);
    // 12 blank dots above the bars, 4 between bars and text, and 4 below; `paint` returns the same
    // sum.
    return barHeight() + 12 + 4 + text.height() + 4;
}

qreal RasterBarcodeBlock::paint(QPainter& painter, qreal y, qreal /*contentWidth*/) const
{
    const int m = moduleWidth();
    const auto count = static_cast<int>(m_barcode.modules.size());
    // 95 modules of 3 dots on a 576-dot picture start at (576 - 285) / 2 = 145.
    const int x0 = (m_width - m * count) / 2;
    // Text heights can leave `y` fractional; rounding up starts the bars on a whole dot.
    const qreal top = std::ceil(y + 12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int s = 0; s < count;) {
        if (!m_barcode.modules.at(s)) {
            ++s;
            continue;
        }
        int n = 1;
        // Adjacent black modules become one rectangle: three modules of 2 dots are filled as a
        // single bar of 6.
        while (s + n < count && m_barcode.modules.at(s + n)) {
            ++n;
        }
        painter.fillRect(QRect(x0 + m * s, static_cast<int>(top), m * n, barHeight()), Qt::black);
        s += n;
    }
    painter.restore();
    const RasterParagraph text
        = RasterParagraph::fitted(m_barcode.text, kRasterBarcodeTextSize, false, Qt::AlignHCenter, m_width);
    // The text box starts at 0 and spans the picture, so the text is centred on the same axis as
    // the bars.
    text.paint(painter, QPointF(0, top + barHeight() + 4));
    return barHeight() + 12 + 4 + text.height() + 4;
}

} // namespace zavod
