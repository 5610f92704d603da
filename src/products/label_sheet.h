#pragma once

#include "printing/pdf_fonts.h"
#include "products/label_print_line.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace zavod {

// How one text of a label sheet looks.
struct PdfLabelTextStyle {
    qreal points = 9;
    bool bold = false;
    QColor color = Qt::black;
};

// One text of a label sheet, ready to draw: its font and its direction.
struct PdfLabelText {
    QString text;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QColor color;
};

// The text as the sheet draws it, by the rule of `PdfFonts`: in the system's default face when it
// keeps within Latin-1, else in `labelFont` (regular or bold) when that was found; right to left
// when it holds an Arabic letter.
PdfLabelText pdfLabelText(
    const QString& text, const std::optional<QFont>& labelFont, const PdfLabelTextStyle& style);

// An A4 portrait PDF of the labels: cells of 168 × 96 points, three to a row and seven rows to a
// page within 18-point margins, one cell per copy (one for a count below 1). Each cell holds the
// header, the title (two lines at most), an EAN-13 or Code 128 symbol with its text and the
// price, as `text` asks. Without any label, one page says so. UI thread (fonts).
QByteArray printLabelSheet(const QList<LabelPrintLine>& lines, const LabelText& text);

} // namespace zavod
