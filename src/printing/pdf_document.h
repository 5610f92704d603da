#pragma once

#include "printing/pdf_fonts.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextOption>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QPagedPaintDevice;

namespace zavod {

class PdfTable;

enum class PdfAlign { start, end, center };

// Which way a text runs: with its page, left to right in a page of either direction (numbers,
// dates, phones), or as its own letters say (see `PdfFonts::direction`).
enum class PdfTextDirection { page, leftToRight, ownLetters };

// How one text looks and sits in its box. Its face follows the document's `PdfFonts` unless it
// names one of its own (`pdfArabicStyle`).
struct PdfTextStyle {
    qreal size = 9; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    PdfAlign align = PdfAlign::start;
    bool middle = false; // centred from top to bottom of its box as well
    PdfTextDirection direction = PdfTextDirection::page;
    QTextOption::WrapMode wrap = QTextOption::WordWrap;
    int maxLines = 0; // the most lines `PdfDocument::height` makes room for; 0: all it needs
    bool clip = false; // nothing of it drawn outside its box
    std::optional<QFont> face = std::nullopt; // sized, weighted and slanted as above
};

// A piece of a flowing body that is kept whole on one page, painted with the top of its box at
// `top` (points from the top of the body). A gap paints nothing; one that would end a page is
// dropped instead of starting the next.
struct PdfBlock {
    qreal height = 0;
    std::function<void(qreal top)> paint;
    const PdfTable* table = nullptr; // a row of it: the rows of one page are framed together

    static PdfBlock gap(qreal height) { return PdfBlock{height, {}, nullptr}; }
};

// Where a block of a flow went: its index among the blocks and the top of its box on its page.
struct PdfPlacedBlock {
    std::size_t block = 0;
    qreal top = 0;
};

// The lines above and below the body of a flowing document, in `style`, `space` points away
// from it. The header runs from the second page, the first having its own heading; the footer
// runs on every page. Either may be absent; pages are numbered from 1.
struct PdfRunningText {
    PdfTextStyle style;
    qreal space = 0;
    std::function<QString(int page, int count)> header;
    std::function<QString(int page, int count)> footer;
};

// How a document's pages are set up: A4 portrait within `margins` (points), its blocks, columns
// and alignments mirrored for a right-to-left `direction`, its texts in `fonts`.
struct PdfDocumentSetup {
    QString title;
    QString author;
    QMarginsF margins;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    PdfFonts fonts;
};

// The layout engine of the program's documents: measures and draws text, boxes, tables and
// flowing blocks on the pages of a paged device, in points and in logical coordinates, where x
// runs from the start edge of the body, so that a right-to-left page is the left-to-right one
// mirrored. The origin is the top left corner of the body, inside the margins. UI thread (fonts).
class PdfDocument {
public:
    // Pages on `device`, which must count in points (72 dots an inch): the set-up's page layout
    // is applied to it and a painter opened on it until the document is destroyed.
    PdfDocument(QPagedPaintDevice& device, const PdfDocumentSetup& setup);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // A PDF file of the pages `paint` draws, titled and authored as the set-up says, its pages
    // exactly A4 and its fonts embedded as subsets that viewers know as such.
    static QByteArray write(const PdfDocumentSetup& setup, const std::function<void(PdfDocument&)>& paint);

    QPainter& painter() { return m_painter; }
    // The page inside its margins.
    QSizeF body() const { return m_body; }
    qreal width() const { return m_body.width(); }
    bool rightToLeft() const { return m_direction == Qt::RightToLeft; }
    void newPage();

    QFont font(const QString& text, const PdfTextStyle& style) const;
    qreal lineHeight(const PdfTextStyle& style, const QString& text = {}) const;
    // The width of `text` on one line.
    qreal textWidth(const QString& text, const PdfTextStyle& style) const;
    // The height of `text` wrapped into `width` as `style` wraps it: one line at least or, for a
    // style with `maxLines`, what those lines take at most.
    qreal height(const QString& text, const PdfTextStyle& style, qreal width) const;

    // The physical rectangle of a logical one.
    QRectF place(qreal x, qreal y, qreal w, qreal h) const;
    QRectF place(const QRectF& logical) const
    {
        return place(logical.x(), logical.y(), logical.width(), logical.height());
    }

    void drawText(const QRectF& logical, const QString& text, const PdfTextStyle& style);

    // The frame of boxed parts (summaries, label cells): 0.5 pt lines in grey #BDBDBD.
    static QPen gridPen();
    // `logical` framed with `gridPen` and corners of `radius` points, inside its bounds.
    void drawGridBox(const QRectF& logical, qreal radius);

    // The blocks on pages: each page holds what fits between its header and its footer, which
    // take `headerHeight` (from the second page) and `footerHeight` of the `bodyHeight`. A block
    // taller than a page gets a page of its own.
    static std::vector<std::vector<PdfPlacedBlock>> paginate(
        const std::vector<PdfBlock>& blocks, qreal bodyHeight, qreal headerHeight, qreal footerHeight);
    // Paints `blocks` from the current page on, over as many pages as they need, with `running`
    // above and below them and the rows of each table framed on every page.
    void flow(const std::vector<PdfBlock>& blocks, const PdfRunningText& running);

private:
    QPagedPaintDevice& m_pages;
    PdfFonts m_fonts;
    Qt::LayoutDirection m_direction;
    QSizeF m_body;
    QPainter m_painter;
};

} // namespace zavod
