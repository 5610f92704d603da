/*
 * Lays out and paints paged documents in points, mirroring logical boxes for right-to-left pages.
 * Callers measure texts to size their blocks, the blocks are first distributed over pages without
 * painting, and then each page is painted in turn with its header, table lines and footer.
 * Splitting the two passes is what makes the page count known before the first footer is drawn.
 * Measuring and drawing choose their fonts through the same method, so heights belong to the font
 * that is painted.
 */
#include "printing/pdf_document.h"

#include "printing/pdf_document_info.h"
#include "printing/pdf_table.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kGridLineWidth = 0.5;

// Translates a style into the flags font metrics understand. The wrap modes must correspond to
// those `drawText` gives its text option, or measured heights would not fit the painted text.
int measureFlags(const PdfTextStyle& style)
{
    int flags = style.align == PdfAlign::center ? Qt::AlignHCenter : 0;
    switch (style.wrap) {
    case QTextOption::WordWrap:
        flags |= Qt::TextWordWrap;
        break;
    case QTextOption::WrapAnywhere:
        flags |= Qt::TextWrapAnywhere;
        break;
    case QTextOption::WrapAtWordBoundaryOrAnywhere:
        flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
        break;
    case QTextOption::NoWrap:
    case QTextOption::ManualWrap:
        break;
    }
    return flags;
}

} // namespace

PdfDocument::PdfDocument(QPagedPaintDevice& device, const PdfDocumentSetup& setup)
    : m_pages(device)
    , m_fonts(setup.fonts)
    , m_direction(setup.direction)
{
    // The layout is set before the painter begins, so that it already applies to the first page;
    // the body size is then read back from the device.
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, setup.margins, QPageLayout::Point));
    m_body = device.pageLayout().paintRect(QPageLayout::Point).size();
    m_painter.begin(&device);
    m_painter.setRenderHint(QPainter::Antialiasing);
}

PdfDocument::~PdfDocument()
{
    m_painter.end();
}

// The inner scope matters: its objects are destroyed in reverse order, so the painter ends first,
// then the writer and the buffer go. Only then are the bytes a complete PDF that can be finished.
QByteArray PdfDocument::write(const PdfDocumentSetup& setup, const std::function<void(PdfDocument&)>& paint)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots an inch one device unit is one point, the unit of all coordinates here.
        writer.setResolution(72);
        writer.setTitle(setup.title);
        writer.setCreator(u"ZAVOD POS"_s);
        PdfDocument document(writer, setup);
        paint(document);
    }
    // The page size in points from its millimetres: the points the page size gives are rounded.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * (72.0 / 25.4);
    return finishPdfDocument(bytes, PdfDocumentInfo{setup.author, a4});
}

void PdfDocument::newPage()
{
    m_pages.newPage();
}

QFont PdfDocument::font(const QString& text, const PdfTextStyle& style) const
{
    // A face of the style's own replaces the document's fonts, but size, weight and slant still
    // come from the style.
    if (style.face) {
        return PdfFonts(*style.face).font(text, style.size, style.bold, style.italic);
    }
    return m_fonts.font(text, style.size, style.bold, style.italic);
}

qreal PdfDocument::lineHeight(const PdfTextStyle& style, const QString& text) const
{
    const QFont used = font(text, style);
    const QFontMetricsF metrics(used, &m_pages);
    if (!hasArabicLetter(text)) {
        return metrics.height();
    }
    // Arabic letters come from a later family of the font, which reaches further above and below
    // the line than the first one; a line of them is as tall as the tallest of the families.
    qreal ascent = metrics.ascent();
    qreal descent = metrics.descent();
    for (const QString& family : used.families()) {
        QFont single = used;
        // Narrowing the copy to one family makes the metrics report that family instead of the
        // first of the list.
        single.setFamilies({family});
        const QFontMetricsF own(single, &m_pages);
        ascent = std::max(ascent, own.ascent());
        descent = std::max(descent, own.descent());
    }
    return ascent + descent;
}

qreal PdfDocument::textWidth(const QString& text, const PdfTextStyle& style) const
{
    return QFontMetricsF(font(text, style), &m_pages).horizontalAdvance(text);
}

// An empty text still takes one line, so an empty cell keeps its height.
qreal PdfDocument::height(const QString& text, const PdfTextStyle& style, qreal width) const
{
    const QFontMetricsF metrics(font(text, style), &m_pages);
    if (text.isEmpty()) {
        return metrics.height();
    }
    // The height of 1e6 is practically unlimited, so only the width forces line breaks.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, width, 1e6), measureFlags(style), text);
    if (style.maxLines > 0) {
        return std::min(needed.height(), metrics.height() * style.maxLines);
    }
    return std::max(needed.height(), metrics.height());
}

QRectF PdfDocument::place(qreal x, qreal y, qreal w, qreal h) const
{
    // Mirrors about the body's width: in a body 500 wide, a box at x 20 and 100 wide lands at 500
    // - 20 - 100 = 380. The vertical position is unchanged.
    return QRectF(rightToLeft() ? width() - x - w : x, y, w, h);
}

void PdfDocument::drawText(const QRectF& logical, const QString& text, const PdfTextStyle& style)
{
    if (text.isEmpty()) {
        return;
    }
    const QRectF rect = place(logical);
    Qt::Alignment alignment = style.middle ? Qt::AlignVCenter : Qt::AlignTop;
    if (style.align == PdfAlign::center) {
        alignment |= Qt::AlignHCenter;
    } else {
        // Start means left on a left-to-right page and right on a right-to-left one; end is the
        // reverse.
        const bool left = (style.align == PdfAlign::start) != rightToLeft();
        // The side is already resolved for the page, so `AlignAbsolute` keeps Qt from swapping it
        // again when the text direction is right to left.
        alignment |= Qt::AlignAbsolute | (left ? Qt::AlignLeft : Qt::AlignRight);
    }
    QTextOption option(alignment);
    option.setWrapMode(style.wrap);
    switch (style.direction) {
    case PdfTextDirection::page:
        option.setTextDirection(m_direction);
        break;
    case PdfTextDirection::leftToRight:
        option.setTextDirection(Qt::LeftToRight);
        break;
    case PdfTextDirection::ownLetters:
        // Only the reading direction follows the letters; the side the text sits on still follows
        // the page.
        option.setTextDirection(PdfFonts::direction(text));
        break;
    }
    if (style.clip) {
        // Saving first confines the clip to this text; otherwise it would cut off whatever is
        // painted next.
        m_painter.save();
        m_painter.setClipRect(rect);
    }
    m_painter.setFont(font(text, style));
    m_painter.setPen(style.color);
    m_painter.drawText(rect, text, option);
    if (style.clip) {
        m_painter.restore();
    }
}

QPen PdfDocument::gridPen()
{
    QPen pen(QColor(0xBD, 0xBD, 0xBD));
    pen.setWidthF(kGridLineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void PdfDocument::drawGridBox(const QRectF& logical, qreal radius)
{
    m_painter.save();
    m_painter.setPen(gridPen());
    m_painter.setBrush(Qt::NoBrush);
    const qreal half = kGridLineWidth / 2;
    // A pen paints half its width on either side of the path, so moving the path in by 0.25 points
    // keeps the 0.5 point line within the box.
    m_painter.drawRoundedRect(place(logical).adjusted(half, half, -half, -half), radius, radius);
    m_painter.restore();
}

// Only computes positions, painting nothing. With a body of 100 and header and footer of 10 each,
// blocks of 50 and 40 with a gap of 10 between them do not share a page: 60 + 40 passes the limit
// of 90, so the second starts page two at 10. An empty list still gives one page.
std::vector<std::vector<PdfPlacedBlock>> PdfDocument::paginate(
    const std::vector<PdfBlock>& blocks, qreal bodyHeight, qreal headerHeight, qreal footerHeight)
{
    std::vector<std::vector<PdfPlacedBlock>> pages(1);
    qreal y = 0;
    const qreal bottom = bodyHeight - footerHeight;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const PdfBlock& block = blocks[index];
        const bool isGap = !block.paint;
        // A block ending exactly at the limit still fits. The check for an empty page lets an
        // oversized block be placed where it is, instead of leaving a blank page before it.
        if (y + block.height > bottom && !pages.back().empty()) {
            if (isGap) {
                // The position stays as it was, so a later block small enough can still use the
                // rest of this page.
                continue;
            }
            pages.emplace_back();
            y = headerHeight;
        }
        // Gaps move the position but are never listed, which is why `flow` can call `paint` on
        // every placed block.
        if (!isGap) {
            pages.back().push_back({index, y});
        }
        y += block.height;
    }
    return pages;
}

void PdfDocument::flow(const std::vector<PdfBlock>& blocks, const PdfRunningText& running)
{
    // Measured on the texts themselves: an Arabic footer's font reaches further below the line
    // than the Latin one, and a text is cut at the bottom of its box.
    qreal line = lineHeight(running.style);
    if (running.header) {
        line = std::max(line, lineHeight(running.style, running.header(1, 1)));
    }
    if (running.footer) {
        line = std::max(line, lineHeight(running.style, running.footer(1, 1)));
    }
    const qreal headerHeight = running.header ? line + running.space : 0;
    const qreal footerHeight = running.footer ? line + running.space : 0;
    const std::vector<std::vector<PdfPlacedBlock>> pages
        = paginate(blocks, m_body.height(), headerHeight, footerHeight);
    // At least 1, so a flow without blocks still gets its footer.
    const int count = static_cast<int>(pages.size());
    for (int page = 1; page <= count; ++page) {
        const std::vector<PdfPlacedBlock>& placed = pages[static_cast<std::size_t>(page - 1)];
        // The first page is the one already open, so content painted there before the call stays
        // on it.
        if (page > 1) {
            newPage();
            if (running.header) {
                drawText(QRectF(0, 0, width(), line), running.header(page, count), running.style);
            }
        }
        // Collects each table once per page, in order of appearance, however many of its rows are
        // there.
        std::vector<const PdfTable*> tables;
        for (const PdfPlacedBlock& at : placed) {
            const PdfBlock& block = blocks[at.block];
            block.paint(at.top);
            if (block.table && std::find(tables.begin(), tables.end(), block.table) == tables.end()) {
                tables.push_back(block.table);
            }
        }
        for (const PdfTable* table : tables) {
            // Top and bottom of each of the table's rows on this page only, so a table split over
            // pages is framed separately on each. The lines are drawn after the blocks and
            // therefore lie over them.
            std::vector<std::pair<qreal, qreal>> rows;
            for (const PdfPlacedBlock& at : placed) {
                if (blocks[at.block].table == table) {
                    rows.emplace_back(at.top, at.top + blocks[at.block].height);
                }
            }
            table->drawLines(rows);
        }
        // Placed from the bottom of the body, in the strip `paginate` kept free, so it does not
        // move with the amount of content.
        if (running.footer) {
            drawText(
                QRectF(0, m_body.height() - line, width(), line), running.footer(page, count), running.style);
        }
    }
}

} // namespace zavod
