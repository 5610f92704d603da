#pragma once

#include "printing/pdf_document.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zavod {

struct PdfCell {
    QString text;
    PdfTextStyle style;
};

// Columns across the width of a document's body in proportion to their weights, and rows of one
// cell a column as blocks of its flow. On each page `PdfDocument::flow` frames the table's rows:
// lines in `innerLine` between rows and between columns, and the grid pen around them. Lives as
// long as the blocks of its rows.
class PdfTable {
public:
    PdfTable(PdfDocument& document, const std::vector<qreal>& weights, qreal paddingX, qreal paddingY,
        QColor innerLine);

    // A row as high as its tallest cell and the padding, on `fill` when given.
    PdfBlock row(std::vector<PdfCell> cells, std::optional<QColor> fill = std::nullopt) const;
    // The same with a padding of its own: `padding.width()` at the sides of each cell and
    // `padding.height()` above and below.
    PdfBlock row(std::vector<PdfCell> cells, std::optional<QColor> fill, QSizeF padding) const;

    // The lines of the rows that went on one page, each from its top to its bottom, in order.
    void drawLines(const std::vector<std::pair<qreal, qreal>>& rows) const;

private:
    PdfDocument& m_document;
    std::vector<qreal> m_x;
    std::vector<qreal> m_width;
    qreal m_paddingX;
    qreal m_paddingY;
    QColor m_innerLine;
};

} // namespace zavod
