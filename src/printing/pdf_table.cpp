/*
 * Turns weights into column positions and cells into blocks that the document's flow can place.
 * `row` measures the texts at once, because the flow needs the height, but draws only when the
 * block is called with its top. Each block carries a pointer to its table, and `drawLines` later
 * adds the lines for the rows of one page over what they have drawn.
 */
#include "printing/pdf_table.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <utility>

namespace zavod {

PdfTable::PdfTable(PdfDocument& document, const std::vector<qreal>& weights, qreal paddingX, qreal paddingY,
    QColor innerLine)
    : m_document(document)
    , m_paddingX(paddingX)
    , m_paddingY(paddingY)
    , m_innerLine(innerLine)
{
    // The weights must not add up to zero, as each is divided by the total. Weights 1 and 3 on a
    // body 400 wide give columns at 0 and 100, with widths 100 and 300.
    qreal total = 0;
    for (const qreal weight : weights) {
        total += weight;
    }
    qreal x = 0;
    for (const qreal weight : weights) {
        m_x.push_back(x);
        m_width.push_back(document.width() * weight / total);
        x += m_width.back();
    }
}

PdfBlock PdfTable::row(std::vector<PdfCell> cells, std::optional<QColor> fill) const
{
    return row(std::move(cells), fill, QSizeF(m_paddingX, m_paddingY));
}

PdfBlock PdfTable::row(std::vector<PdfCell> cells, std::optional<QColor> fill, QSizeF padding) const
{
    const qreal paddingX = padding.width();
    const qreal paddingY = padding.height();
    // Cells beyond the last column are ignored, and columns without a cell stay empty.
    const std::size_t columns = std::min(cells.size(), m_x.size());
    qreal content = 0;
    for (std::size_t i = 0; i < columns; ++i) {
        content
            = std::max(content, m_document.height(cells[i].text, cells[i].style, m_width[i] - 2 * paddingX));
    }
    // The tallest text sets the height for all cells: 12 points of text with a vertical padding of
    // 4 give a row of 20.
    const qreal height = content + 2 * paddingY;
    return PdfBlock{height,
        [this, cells = std::move(cells), fill, height, columns, paddingX, paddingY](qreal top) {
            if (fill) {
                m_document.painter().fillRect(m_document.place(0, top, m_document.width(), height), *fill);
            }
            for (std::size_t i = 0; i < columns; ++i) {
                m_document.drawText(QRectF(m_x[i] + paddingX, top + paddingY, m_width[i] - 2 * paddingX,
                                        height - 2 * paddingY),
                    cells[i].text, cells[i].style);
            }
        },
        this};
}

void PdfTable::drawLines(const std::vector<std::pair<qreal, qreal>>& rows) const
{
    // The first and last row are read below, so there must be at least one.
    if (rows.empty()) {
        return;
    }
    QPainter& painter = m_document.painter();
    const qreal width = m_document.width();
    const qreal top = rows.front().first;
    const qreal bottom = rows.back().second;
    QPen inner(m_innerLine);
    inner.setWidthF(0.5);
    painter.setPen(inner);
    // Starts at 1 because the top of the first row belongs to the frame; the same holds for the
    // first column below.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QRectF line = m_document.place(0, rows[i].first, width, 0);
        painter.drawLine(line.topLeft(), line.topRight());
    }
    for (std::size_t i = 1; i < m_x.size(); ++i) {
        const QRectF line = m_document.place(m_x[i], top, 0, bottom - top);
        painter.drawLine(line.topLeft(), line.bottomLeft());
    }
    // The frame comes last, so that it covers the ends of the inner lines.
    painter.setPen(PdfDocument::gridPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, top, width, bottom - top));
}

} // namespace zavod
