#pragma once

#include "printing/raster_receipt_barcode.h"

#include <QList>
#include <QString>
#include <Qt>

#include <array>

class QPainter;

namespace zavod {

// The font sizes of a receipt picture, in pixels (one pixel is one printer dot).
inline constexpr qreal kRasterTextSize = 23.0;
inline constexpr qreal kRasterTitleSize = 23.0 * 1.9;
inline constexpr qreal kRasterSubRowSize = 20.0;
inline constexpr qreal kRasterBarcodeTextSize = 22.0;
// Blank dots on every side of the content.
inline constexpr qreal kRasterMargin = 8.0;

// One piece of a receipt picture, stacked under the previous one. Heights and painting take the
// content width (the picture's width less both margins).
class RasterBlock {
public:
    virtual ~RasterBlock() = default;
    virtual qreal height(qreal contentWidth) const = 0;
    // Paints with its top at `y` and returns the height it used.
    virtual qreal paint(QPainter& painter, qreal y, qreal contentWidth) const = 0;
};

// A paragraph across the content.
class RasterTextBlock : public RasterBlock {
public:
    RasterTextBlock(QString text, qreal size, bool bold, Qt::Alignment alignment);
    qreal height(qreal contentWidth) const override;
    qreal paint(QPainter& painter, qreal y, qreal contentWidth) const override;

private:
    QString m_text;
    qreal m_size;
    bool m_bold;
    Qt::Alignment m_alignment;
};

// A label on the start half and its value, fitted to one line, on the end half.
class RasterRowBlock : public RasterBlock {
public:
    RasterRowBlock(QString label, QString value, bool bold, qreal size, bool rightToLeft);
    qreal height(qreal contentWidth) const override;
    qreal paint(QPainter& painter, qreal y, qreal contentWidth) const override;

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }

private:
    QString m_label;
    QString m_value;
    bool m_bold;
    qreal m_size;
    bool m_rightToLeft;
};

// A black bar across the content: 2 dots for "-", 3 for "=".
class RasterRuleBlock : public RasterBlock {
public:
    explicit RasterRuleBlock(QChar character);
    qreal height(qreal contentWidth) const override;
    qreal paint(QPainter& painter, qreal y, qreal contentWidth) const override;

private:
    QChar m_character;
};

struct RasterTableColumn {
    QString label;
    qreal fraction; // of the content width
    Qt::Alignment alignment;
    bool fitted; // one line, shrunk to fit; otherwise the text wraps
};

// Cells in the order of the columns as given (item, quantity, price, line total).
struct RasterTableRow {
    std::array<QString, 4> cells;
    bool subRow = false;
};

// The item table: a header row of the column labels, then the rows, with 2-dot rules and column
// bars. Columns are given left to right; a right-to-left table shows them in reverse order with
// left and right alignments swapped. Sub-rows (variant, add-ons) have no rule above them, a
// smaller font and an item cell that spans the quantity column.
class RasterItemTable : public RasterBlock {
public:
    RasterItemTable(std::array<RasterTableColumn, 4> columns, QList<RasterTableRow> rows, bool rightToLeft);
    qreal height(qreal contentWidth) const override;
    qreal paint(QPainter& painter, qreal y, qreal contentWidth) const override;

    // Header row first.
    const QList<RasterTableRow>& rows() const { return m_rows; }
    // The column index shown at display position `position` (0 is the leftmost).
    int columnAt(int position) const;

private:
    struct LaidRow;
    QList<LaidRow> layOut(qreal contentWidth) const;

    std::array<RasterTableColumn, 4> m_columns;
    QList<RasterTableRow> m_rows;
    bool m_rightToLeft;
};

// The barcode's bars, centred on the whole picture width, and its text under them.
class RasterBarcodeBlock : public RasterBlock {
public:
    RasterBarcodeBlock(RasterBarcode barcode, int width);
    qreal height(qreal contentWidth) const override;
    qreal paint(QPainter& painter, qreal y, qreal contentWidth) const override;

    int moduleWidth() const;
    int barHeight() const;
    const RasterBarcode& barcode() const { return m_barcode; }

private:
    RasterBarcode m_barcode;
    int m_width;
};

} // namespace zavod
