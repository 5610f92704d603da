#pragma once

#include "printing/pdf_document.h"
#include "printing/pdf_table.h"

#include <vector>

namespace zavod {

// One line of a totals box: a label at its start and an amount at its end, or a rule across it.
struct PdfTotalsLine {
    PdfCell label;
    PdfCell amount;
    bool rule = false;

    static PdfTotalsLine divider() { return PdfTotalsLine{{}, {}, true}; }
};

// The totals under a document's table: `lines` one under the other in a column `width` points
// wide at the end side of the body, each as high as the taller of its two texts and `lineGap`;
// a divider is a 0.5 pt rule in the grid colour in the middle of `ruleHeight`. Kept whole on one
// page. Lives no longer than `document`.
PdfBlock pdfTotalsBlock(PdfDocument& document, std::vector<PdfTotalsLine> lines, qreal width,
    qreal lineGap = 4, qreal ruleHeight = 9);

} // namespace zavod
