/*
 * Builds the totals under a table as a single block. All line heights are measured first, since
 * the block must state its height before it is placed, and the drawing function uses the same
 * heights to step down the lines. That function keeps its own copy of the lines but only a
 * reference to the document.
 */
#include "printing/pdf_totals.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace zavod {

PdfBlock pdfTotalsBlock(
    PdfDocument& document, std::vector<PdfTotalsLine> lines, qreal width, qreal lineGap, qreal ruleHeight)
{
    std::vector<qreal> heights;
    qreal height = 0;
    for (const PdfTotalsLine& line : lines) {
        // A text line with a label of 12, an amount of 14 and a gap of 4 is 18 high; a divider
        // takes `ruleHeight` as it is, without the gap.
        const qreal own = line.rule ? ruleHeight
                                    : std::max(document.height(line.label.text, line.label.style, width),
                                          document.height(line.amount.text, line.amount.style, width))
                + lineGap;
        heights.push_back(own);
        height += own;
    }
    return PdfBlock{height, [&document, lines = std::move(lines), heights, width](qreal top) {
                        // The column ends at the body's end: 200 wide in a body of 500, it starts
                        // at 300.
                        const qreal x = document.width() - width;
                        qreal y = top;
                        for (std::size_t i = 0; i < lines.size(); ++i) {
                            const PdfTotalsLine& line = lines[i];
                            if (line.rule) {
                                QPainter& painter = document.painter();
                                painter.setPen(PdfDocument::gridPen());
                                // Half the height puts the rule in the middle of its space: with a
                                // height of 9 and `y` at 100 it lies at 104.5.
                                const QRectF rule = document.place(x, y + heights[i] / 2, width, 0);
                                painter.drawLine(rule.topLeft(), rule.topRight());
                            } else {
                                // Both texts share the middle of the line, whatever their sizes.
                                PdfTextStyle label = line.label.style;
                                PdfTextStyle amount = line.amount.style;
                                label.middle = amount.middle = true;
                                // Label and amount are drawn into the same box, so these opposite
                                // alignments are what keeps them apart; they replace whatever
                                // alignment the caller's styles had.
                                label.align = PdfAlign::start;
                                amount.align = PdfAlign::end;
                                const QRectF box(x, y, width, heights[i]);
                                document.drawText(box, line.label.text, label);
                                document.drawText(box, line.amount.text, amount);
                            }
                            y += heights[i];
                        }
                    }};
}

} // namespace zavod
