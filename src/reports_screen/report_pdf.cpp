/*
 * Lays out a report and its rows as a landscape PDF: title, subtitle, summary and table.
 * buildReportPdf settles the page direction and fonts, then ReportLayout turns the document into a
 * list of blocks, which `flow` places on the pages together with the running header, footer and
 * table header. Text and summary blocks carry a height measured beforehand and a function that
 * draws them later at a given top. Those functions use the layout through `this`, so the layout,
 * and the document and rows it refers to, must live until `flow` returns.
 */
#include "reports_screen/report_pdf.h"

#include "core/translations.h"
#include "printing/pdf_document.h"
#include "printing/pdf_fonts.h"
#include "printing/pdf_table.h"
#include "printing/pdf_text.h"

#include <QPen>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMargin = 28;
constexpr qreal kRunningSpace = 8;
constexpr qreal kCellPadding = 5;
constexpr qreal kHeaderMinHeight = 18;
constexpr qreal kBodyMinHeight = 16;
constexpr qreal kTableText = 8.5;
constexpr qreal kSummaryText = 9;
constexpr qreal kSummaryItemGap = 18;
constexpr qreal kSummaryLineGap = 4;
constexpr qreal kSummaryValueGap = 4;

const QColor kMuted(0x75, 0x75, 0x75);
const QColor kSecondary(0x61, 0x61, 0x61);
const QColor kHeaderFill(0xE0, 0xE0, 0xE0);

// One Arabic title or column header turns the whole page. Row texts are not looked at, so an
// Arabic customer name in an otherwise Latin report leaves the page running left to right.
bool runsRightToLeft(const ReportDocument& document)
{
    if (containsArabic(document.title)) {
        return true;
    }
    return std::any_of(document.columns.cbegin(), document.columns.cend(),
        [](const ReportColumn& column) { return containsArabic(column.header); });
}

class ReportLayout {
public:
    // Keeps references to all four arguments, which must outlive it. Start and end swap with the
    // page direction, so m_right is `start` on a right-to-left page and `end` otherwise.
    ReportLayout(const ReportDocument& document, const QList<ReportRow>& rows, PdfDocument& pdf,
        const std::optional<QFont>& font)
        : m_document(document)
        , m_rows(rows)
        , m_pdf(pdf)
        , m_font(font)
        , m_table(pdf, weights(document), kCellPadding, kCellPadding, Qt::black)
        // Sides of the page, whichever way the page runs.
        , m_right(pdf.rightToLeft() ? PdfAlign::start : PdfAlign::end)
        , m_left(pdf.rightToLeft() ? PdfAlign::end : PdfAlign::start)
    {
        QPen line(Qt::black);
        line.setWidthF(1);
        m_table.setLinePen(line);
    }

    // Each header is aligned by its own letters, Arabic to the right and anything else to the
    // left, even above a column of figures. Used twice: as the first row of the table and as the
    // repeated row of the running text.
    PdfBlock headerRow() const
    {
        std::vector<PdfCell> cells;
        for (const ReportColumn& column : m_document.columns) {
            const PdfTextStyle style{.size = kTableText,
                .bold = true,
                .align = containsArabic(column.header) ? m_right : m_left,
                .middle = true,
                .direction = PdfTextDirection::ownLetters};
            cells.push_back(pdfText(column.header, m_font, style));
        }
        return m_table.row(
            std::move(cells), kHeaderFill, QSizeF(kCellPadding, kCellPadding), kHeaderMinHeight);
    }

    std::vector<PdfBlock> blocks() const
    {
        std::vector<PdfBlock> out;
        out.push_back(wideText(m_document.title, PdfTextStyle{.size = 18, .bold = true}));
        out.push_back(PdfBlock::gap(2));
        out.push_back(wideText(m_document.subtitle, PdfTextStyle{.size = 10, .color = kSecondary}));
        out.push_back(PdfBlock::gap(10));
        if (!m_document.summary.isEmpty()) {
            out.push_back(summaryBlock());
            out.push_back(PdfBlock::gap(12));
        }
        out.push_back(headerRow());
        // A report without rows still shows one blank row under its headers.
        if (m_rows.isEmpty()) {
            out.push_back(bodyRow(ReportRow()));
        }
        for (const ReportRow& row : m_rows) {
            out.push_back(bodyRow(row));
        }
        return out;
    }

private:
    static std::vector<qreal> weights(const ReportDocument& document)
    {
        std::vector<qreal> out;
        for (const ReportColumn& column : document.columns) {
            // A width of zero or less counts as 1, so each column keeps a share of the table.
            // Widths 4, 1, 2 and 2 give the first column 4/9.
            out.push_back(std::max(1, column.width));
        }
        return out;
    }

    PdfCell text(const QString& value, PdfTextStyle style) const
    {
        // Replaces whatever direction the caller's style had.
        style.direction = PdfTextDirection::ownLetters;
        return pdfText(value, m_font, std::move(style));
    }

    PdfBlock wideText(const QString& value, const PdfTextStyle& style) const
    {
        const PdfCell cell = text(value, style);
        // Measured for the same full page width that the text is drawn in, so the reserved height
        // fits. The cell and height are copied into the function because drawing happens after
        // this call has ended.
        const qreal height = m_pdf.height(cell.text, cell.style, m_pdf.width());
        return PdfBlock{height, [this, cell, height](qreal top) {
                            m_pdf.drawText(QRectF(0, top, m_pdf.width(), height), cell.text, cell.style);
                        }};
    }

    PdfBlock bodyRow(const ReportRow& row) const
    {
        const bool rightToLeft = m_pdf.rightToLeft();
        std::vector<PdfCell> cells;
        // Goes by the columns and not by the row: missing cells become empty texts and surplus
        // ones are dropped, which keeps the row in line with the header.
        for (int i = 0; i < m_document.columns.size(); ++i) {
            const bool numeric = m_document.columns.at(i).numeric;
            const QString value = i < row.size() ? row.at(i) : QString();
            // Figures always go right and run left to right, which keeps digits and signs in order
            // on an Arabic page. Other texts follow the page: left on a left-to-right page, right
            // on the other.
            const PdfTextStyle style{.size = kTableText,
                .align = numeric || rightToLeft ? m_right : m_left,
                .middle = true,
                .direction = numeric ? PdfTextDirection::leftToRight : PdfTextDirection::ownLetters};
            // Arabic becomes a text element of the loaded font; anything else stays a plain text.
            cells.push_back(containsArabic(value) ? pdfText(value, m_font, style) : PdfCell{value, style});
        }
        return m_table.row(
            std::move(cells), std::nullopt, QSizeF(kCellPadding, kCellPadding), kBodyMinHeight);
    }

    struct SummaryItem {
        PdfCell label;
        PdfCell value;
        // The label's box alone, while `width` covers label, gap and value.
        qreal labelWidth = 0;
        qreal width = 0;
    };

    // The lines side by side from the start edge, wrapping where the next would not fit.
    PdfBlock summaryBlock() const
    {
        // Begins with one empty line, so that `back()` is valid from the first item on.
        std::vector<std::vector<SummaryItem>> lines(1);
        qreal used = 0;
        const qreal available = m_pdf.width();
        for (const ReportSummaryLine& line : m_document.summary) {
            SummaryItem item{
                text(line.label + u":"_s,
                    PdfTextStyle{.size = kSummaryText, .color = kSecondary, .wrap = QTextOption::NoWrap}),
                text(line.value,
                    PdfTextStyle{.size = kSummaryText, .bold = true, .wrap = QTextOption::NoWrap})};
            // A little room against rounding: a text that just fits must not be cut.
            item.labelWidth = m_pdf.textWidth(item.label.text, item.label.style) + 1;
            // Capped at the page width: an item too long for the page fills a line of its own, and
            // its value gets what the label leaves.
            item.width = std::min(available,
                item.labelWidth + kSummaryValueGap + m_pdf.textWidth(item.value.text, item.value.style) + 1);
            // With 700 available and 500 used, an item of 190 would start at 518 and end at 708,
            // so it opens a new line and `used` becomes 190. The first item of a line is placed
            // without this test, which avoids empty lines.
            const qreal start = lines.back().empty() ? 0 : used + kSummaryItemGap;
            if (!lines.back().empty() && start + item.width > available) {
                lines.emplace_back();
                used = 0;
            }
            used = (lines.back().empty() ? 0 : used + kSummaryItemGap) + item.width;
            lines.back().push_back(std::move(item));
        }
        std::vector<qreal> heights;
        qreal height = 0;
        for (const std::vector<SummaryItem>& line : lines) {
            qreal tallest = 0;
            for (const SummaryItem& item : line) {
                // Labels and values of one line share the tallest height, so their boxes line up.
                tallest = std::max({tallest, m_pdf.lineHeight(item.label.style, item.label.text),
                    m_pdf.lineHeight(item.value.style, item.value.text)});
            }
            heights.push_back(tallest);
            height += tallest;
        }
        // Gaps lie only between lines: three lines add 8. There is at least one line, so the
        // unsigned subtraction cannot wrap round.
        height += kSummaryLineGap * static_cast<qreal>(lines.size() - 1);
        // Lines and heights are copied in, as the locals are gone by the time of drawing. The
        // positions repeat the measuring above, so a change to a gap or width must be made in
        // both.
        return PdfBlock{height, [this, lines, heights](qreal top) {
                            qreal y = top;
                            for (std::size_t l = 0; l < lines.size(); ++l) {
                                qreal x = 0;
                                for (const SummaryItem& item : lines[l]) {
                                    m_pdf.drawText(QRectF(x, y, item.labelWidth, heights[l]), item.label.text,
                                        item.label.style);
                                    const qreal valueX = x + item.labelWidth + kSummaryValueGap;
                                    m_pdf.drawText(QRectF(valueX, y, item.width - (valueX - x), heights[l]),
                                        item.value.text, item.value.style);
                                    x += item.width + kSummaryItemGap;
                                }
                                y += heights[l] + kSummaryLineGap;
                            }
                        }};
    }

    const ReportDocument& m_document;
    const QList<ReportRow>& m_rows;
    PdfDocument& m_pdf;
    const std::optional<QFont>& m_font;
    PdfTable m_table;
    PdfAlign m_right;
    PdfAlign m_left;
};

} // namespace

QByteArray buildReportPdf(const ReportDocument& document, const QList<ReportRow>& rows)
{
    const std::optional<QFont> font = loadPdfFont();
    const PdfDocumentSetup setup{.title = document.title,
        .author = QString(),
        .margins = QMarginsF(kMargin, kMargin, kMargin, kMargin),
        .direction = runsRightToLeft(document) ? Qt::RightToLeft : Qt::LeftToRight,
        .fonts = loadPdfFonts(),
        .orientation = QPageLayout::Landscape};
    return PdfDocument::write(setup, [&](PdfDocument& pdf) {
        // Made inside the callback because measuring and the page direction need the open
        // document.
        const ReportLayout layout(document, rows, pdf, font);
        const auto footer = [](int page, int count) {
            return trKey(u"reports.pdfPageOf"_s,
                {{u"page"_s, QString::number(page)}, {u"count"_s, QString::number(count)}});
        };
        const QString& title = document.title;
        // The footer sits at the right edge of the page, whichever way the page runs.
        const PdfTextStyle footerStyle{.size = 8,
            .color = kMuted,
            .align = pdf.rightToLeft() ? PdfAlign::start : PdfAlign::end,
            .direction = PdfTextDirection::ownLetters};
        const PdfTextStyle headerStyle{.size = 9, .color = kMuted, .direction = PdfTextDirection::ownLetters};
        const PdfRunningText running{
            .style = pdfText(footer(1, 1), font, footerStyle).style,
            .space = kRunningSpace,
            .header = [&title](int, int) { return title; },
            .footer = footer,
            .headerStyle = pdfText(title, font, headerStyle).style,
            .repeated = layout.headerRow(),
        };
        pdf.flow(layout.blocks(), running);
    });
}

} // namespace zavod
