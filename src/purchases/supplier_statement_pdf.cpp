/*
 * Lays a supplier's statement out as a PDF and returns its bytes. The build function picks font
 * and page direction, then has a layout object turn the input into a list of blocks: header,
 * supplier box, table rows and totals. Each text block is measured when it is made and drawn later
 * by a callback that receives its top position, so sizes and texts are fixed before anything is
 * painted. Totals come from the entries alone, and the closing balance relies on their
 * newest-first order.
 */
#include "purchases/supplier_statement_pdf.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "printing/pdf_document.h"
#include "printing/pdf_fonts.h"
#include "printing/pdf_table.h"
#include "printing/pdf_text.h"
#include "printing/pdf_totals.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMarginSide = 28;
constexpr qreal kMarginTop = 28;
constexpr qreal kMarginBottom = 32;
constexpr qreal kHeaderGap = 16; // at least, between the store block and the title block
constexpr qreal kBoxInner = 8;
constexpr qreal kSummaryWidth = 240;
constexpr qreal kTableText = 9;

const QColor kMuted(0x75, 0x75, 0x75);
const QColor kBoxFill(0xF5, 0xF5, 0xF5);
const QColor kHeaderFill(0x42, 0x42, 0x42);
const QColor kGrid(0xBD, 0xBD, 0xBD);

// Relative widths of date, type, notes, amount and balance, in the order `tableRows` passes its
// cells; notes gets the largest share, 3.0 of 11.6.
const std::vector<qreal> kColumnWeights{2.2, 2.4, 3.0, 2.0, 2.0};

// A phone isolated left to right in ASCII digits: inside right-to-left text its groups would
// otherwise come out in reverse order.
QString phoneText(const QString& phone)
{
    return ltrIsolate(normalizeDigits(phone));
}

// An absent text and a blank one both come out empty, so callers need a single isEmpty test to
// leave a line out.
QString present(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// A type without a label of its own is printed as stored, so the row never loses its type.
QString typeLabel(const QString& type)
{
    if (type == u"purchase_credit"_s) {
        return trKey(u"suppliers.pdfTxPurchaseCredit"_s);
    }
    if (type == u"payment"_s) {
        return trKey(u"suppliers.pdfTxPayment"_s);
    }
    if (type == u"adjustment"_s) {
        return trKey(u"suppliers.pdfTxAdjustment"_s);
    }
    return type;
}

// Numbers, dates and amounts keep their left-to-right order on a page of either direction.
PdfTextStyle figure(PdfTextStyle style)
{
    style.direction = PdfTextDirection::leftToRight;
    return style;
}

// A text with the height measured for it, kept together so that drawing does not measure again.
struct Line {
    PdfCell cell;
    qreal height = 0;
};

// Texts one above the other in `width`, measured once.
std::vector<Line> stacked(const PdfDocument& document, std::vector<PdfCell> cells, qreal width, qreal& total)
{
    std::vector<Line> lines;
    total = 0;
    // The heights hold for this `width` only, so `drawStack` has to be given the same one. A cell
    // is moved out only after it has been measured.
    for (PdfCell& cell : cells) {
        const qreal height = document.height(cell.text, cell.style, width);
        total += height;
        lines.push_back({std::move(cell), height});
    }
    return lines;
}

// Each line starts where the one before it ends: heights 20 and 12 from top 100 put the lines at
// 100 and 120.
void drawStack(PdfDocument& document, const std::vector<Line>& lines, qreal x, qreal top, qreal width)
{
    qreal y = top;
    for (const Line& line : lines) {
        document.drawText(QRectF(x, y, width, line.height), line.cell.text, line.cell.style);
        y += line.height;
    }
}

// Refers to the caller's data instead of copying it, so it is usable only while
// `buildSupplierStatementPdf` runs. The time of making is held by value because it is created
// there.
struct StatementInput {
    const QDateTime& from;
    const QDateTime& to;
    const QList<SupplierTransaction>& entries;
    const StatementStoreInfo& store;
    const Supplier& supplier;
    QDateTime madeAt;
};

// Turns the input into blocks. The drawing callbacks of the header and the supplier box capture
// `this`, so the layout, its input and the document must all live until the blocks have been
// drawn.
class StatementLayout {
public:
    StatementLayout(const StatementInput& input, PdfDocument& document, std::optional<QFont> font)
        : m_input(input)
        , m_document(document)
        , m_font(std::move(font))
        , m_table(document, kColumnWeights, 4, 3, kGrid)
    {
    }

    std::vector<PdfBlock> blocks() const
    {
        std::vector<PdfBlock> out;
        out.push_back(headerBlock());
        out.push_back(PdfBlock::gap(14));
        out.push_back(supplierBlock());
        out.push_back(PdfBlock::gap(14));
        // Every table row is a block of its own, the heading included, with no gap between them.
        // The returned vector lives as long as the loop, so its rows can be moved out.
        for (PdfBlock& row : tableRows()) {
            out.push_back(std::move(row));
        }
        out.push_back(PdfBlock::gap(16));
        out.push_back(summaryBlock());
        return out;
    }

private:
    PdfCell text(const QString& value, const PdfTextStyle& style) const
    {
        return pdfText(value, m_font, style);
    }

    PdfBlock headerBlock() const
    {
        const StatementStoreInfo& store = m_input.store;
        // The fallback name is repeated here because a caller can pass a store that did not come
        // from `statementStoreInfo`. Address and phone take no line when blank.
        std::vector<PdfCell> storeCells{
            text(store.name.isEmpty() ? u"POS"_s : store.name, PdfTextStyle{.size = 18, .bold = true})};
        if (const QString address = store.address.trimmed(); !address.isEmpty()) {
            storeCells.push_back(text(address, PdfTextStyle{.size = 9}));
        }
        if (const QString phone = store.phone.trimmed(); !phone.isEmpty()) {
            storeCells.push_back(text(
                trKey(u"suppliers.pdfTel"_s, {{u"phone"_s, phoneText(phone)}}), PdfTextStyle{.size = 9}));
        }
        std::vector<PdfCell> titleCells{
            text(trKey(u"suppliers.pdfTitle"_s),
                PdfTextStyle{.size = 14, .bold = true, .align = PdfAlign::end}),
            text(formatDate(m_input.from) + u"  \u2013  "_s + formatDate(m_input.to),
                figure(PdfTextStyle{.size = 10, .align = PdfAlign::end})),
            text(trKey(u"suppliers.pdfGenerated"_s,
                     {{u"datetime"_s, ltrIsolate(formatDateTime(m_input.madeAt))}}),
                PdfTextStyle{.size = 8, .color = kMuted, .align = PdfAlign::end}),
        };
        qreal titleWidth = 0;
        for (const PdfCell& cell : titleCells) {
            titleWidth = std::max(titleWidth, m_document.textWidth(cell.text, cell.style));
        }
        // The title column is as wide as its widest text, rounded up with 1 to spare so that
        // rounding does not force a wrap, but at most half the page. The store gets the rest: on a
        // width of 539 with a widest text of 150.2, the title takes 152 and the store 539 - 152 -
        // 16 = 371.
        titleWidth = std::min(std::ceil(titleWidth) + 1, m_document.width() / 2);
        const qreal storeWidth = m_document.width() - titleWidth - kHeaderGap;
        qreal storeHeight = 0;
        qreal titleHeight = 0;
        const std::vector<Line> storeLines
            = stacked(m_document, std::move(storeCells), storeWidth, storeHeight);
        const std::vector<Line> titleLines
            = stacked(m_document, std::move(titleCells), titleWidth, titleHeight);
        // The block is as high as the taller column. Lines and widths are captured by value
        // because these locals are gone by the time the callback draws.
        return PdfBlock{std::max(storeHeight, titleHeight), [=, this](qreal top) {
                            drawStack(m_document, storeLines, 0, top, storeWidth);
                            drawStack(
                                m_document, titleLines, m_document.width() - titleWidth, top, titleWidth);
                        }};
    }

    PdfBlock supplierBlock() const
    {
        const Supplier& supplier = m_input.supplier;
        std::vector<PdfCell> cells{text(supplier.name, PdfTextStyle{.size = 11, .bold = true})};
        const PdfTextStyle detail{.size = 9};
        if (const QString phone = present(supplier.phone); !phone.isEmpty()) {
            cells.push_back(text(trKey(u"suppliers.pdfPhone"_s, {{u"phone"_s, phoneText(phone)}}), detail));
        }
        if (const QString email = present(supplier.email); !email.isEmpty()) {
            cells.push_back(text(trKey(u"suppliers.pdfEmail"_s, {{u"email"_s, ltrIsolate(email)}}), detail));
        }
        if (const QString address = present(supplier.address); !address.isEmpty()) {
            cells.push_back(text(trKey(u"suppliers.pdfAddress"_s, {{u"address"_s, address}}), detail));
        }
        // The padding counts on both sides, in width and in height: a page width of 539 leaves 523
        // for the text, and 40 of content makes a box 56 high.
        const qreal inner = m_document.width() - 2 * kBoxInner;
        qreal content = 0;
        const std::vector<Line> lines = stacked(m_document, std::move(cells), inner, content);
        const qreal height = content + 2 * kBoxInner;
        return PdfBlock{height, [=, this](qreal top) {
                            QPainter& painter = m_document.painter();
                            // Save and restore keep the box's pen and brush from carrying over to
                            // whatever is painted next. The fill goes first, or it would cover the
                            // text.
                            painter.save();
                            painter.setPen(Qt::NoPen);
                            painter.setBrush(kBoxFill);
                            painter.drawRoundedRect(
                                m_document.place(0, top, m_document.width(), height), 4, 4);
                            painter.restore();
                            drawStack(m_document, lines, kBoxInner, top + kBoxInner, inner);
                        }};
    }

    std::vector<PdfBlock> tableRows() const
    {
        // Centred from top to bottom: Arabic letters take taller lines than digits.
        const PdfTextStyle head{.size = kTableText, .bold = true, .color = Qt::white, .middle = true};
        PdfTextStyle headNumber = head;
        headNumber.align = PdfAlign::end;
        const PdfTextStyle plain{.size = kTableText, .middle = true};
        // Only date and amounts are forced left to right; type and notes keep the plain style,
        // since they may hold Arabic text.
        const PdfTextStyle date = figure(plain);
        const PdfTextStyle number
            = figure(PdfTextStyle{.size = kTableText, .align = PdfAlign::end, .middle = true});

        std::vector<PdfBlock> rows;
        // Room for the entries plus the heading and the row that stands in for an empty period.
        rows.reserve(static_cast<std::size_t>(m_input.entries.size()) + 2);
        rows.push_back(m_table.row(
            {text(trKey(u"suppliers.pdfColDate"_s), head), text(trKey(u"suppliers.pdfColType"_s), head),
                text(trKey(u"suppliers.pdfColNotes"_s), head),
                text(trKey(u"suppliers.pdfColAmount"_s), headNumber),
                text(trKey(u"suppliers.pdfColBalance"_s), headNumber)},
            kHeaderFill));
        if (m_input.entries.isEmpty()) {
            // The message sits in the first column, and four empty cells fill the row up to the
            // table's five columns.
            PdfTextStyle none = plain;
            none.color = kMuted;
            rows.push_back(m_table.row({text(trKey(u"suppliers.pdfNoTransactions"_s), none),
                PdfCell{{}, plain}, PdfCell{{}, plain}, PdfCell{{}, plain}, PdfCell{{}, plain}}));
        }
        // Rows keep the order of the list, and the balance column shows the balance stored with
        // each entry; nothing is recomputed here.
        for (const SupplierTransaction& entry : m_input.entries) {
            rows.push_back(m_table.row({text(formatDateTime(entry.createdAt), date),
                text(typeLabel(entry.type), plain), text(present(entry.notes), plain),
                text(formatMoney(entry.amount), number), text(formatMoney(entry.balanceAfter), number)}));
        }
        return rows;
    }

    PdfBlock summaryBlock() const
    {
        // The supplier's own balance matters only when the period has no entries.
        const SupplierStatementTotals totals
            = supplierStatementTotals(m_input.entries, m_input.supplier.balance);
        const PdfTextStyle label{.size = 10};
        const PdfTextStyle amount = figure(PdfTextStyle{.size = 10});
        const PdfTextStyle closingLabel{.size = 11, .bold = true};
        const PdfTextStyle closingAmount = figure(PdfTextStyle{.size = 11, .bold = true});
        std::vector<PdfTotalsLine> lines{
            {text(trKey(u"suppliers.pdfTotalCharges"_s), label), text(formatMoney(totals.charges), amount)},
            {text(trKey(u"suppliers.pdfTotalPayments"_s), label), text(formatMoney(totals.payments), amount)},
            PdfTotalsLine::divider(),
            {text(trKey(u"suppliers.pdfClosingBalance"_s), closingLabel),
                text(formatMoney(totals.closing), closingAmount)},
        };
        // The totals shrink to the page width where that is below 240.
        return pdfTotalsBlock(m_document, std::move(lines), std::min(kSummaryWidth, m_document.width()));
    }

    const StatementInput& m_input;
    PdfDocument& m_document;
    std::optional<QFont> m_font;
    PdfTable m_table;
};

} // namespace

// The sign of an amount, not its type, decides the side, so an adjustment can count as a charge or
// as a payment. Payments add up as a positive figure: +500, -200 and +50 give charges 550 and
// payments 200. The closing balance need not be their difference: had the supplier stood at 100
// before, it would be 450.
SupplierStatementTotals supplierStatementTotals(
    const QList<SupplierTransaction>& entries, qint64 supplierBalance)
{
    SupplierStatementTotals totals;
    for (const SupplierTransaction& entry : entries) {
        if (entry.amount >= 0) {
            totals.charges += entry.amount;
        } else {
            totals.payments -= entry.amount;
        }
    }
    // The first entry must be the newest, as `loadSupplierStatementEntries` returns them; in any
    // other order this would show a balance from the middle or the start of the period.
    totals.closing = entries.isEmpty() ? supplierBalance : entries.first().balanceAfter;
    return totals;
}

QByteArray buildSupplierStatementPdf(const QDateTime& from, const QList<SupplierTransaction>& entries,
    const StatementStoreInfo& store, const Supplier& supplier, const QDateTime& to)
{
    const std::optional<QFont> font = loadPdfFont();
    // The translated title decides the direction of the whole page: Arabic letters in it turn the
    // page right to left, whatever script the names and notes use.
    const Qt::LayoutDirection direction
        = containsArabic(trKey(u"suppliers.pdfTitle"_s)) ? Qt::RightToLeft : Qt::LeftToRight;
    const PdfDocumentSetup setup{.margins = QMarginsF(kMarginSide, kMarginTop, kMarginSide, kMarginBottom),
        .direction = direction,
        .fonts = loadPdfFonts()};
    // The clock is read once, before the drawing starts, and gives the time shown in the header.
    const StatementInput input{from, to, entries, store, supplier, Clock::current().now()};
    return PdfDocument::write(setup, [&input, &font](PdfDocument& document) {
        // Declared ahead of `flow` and destroyed after it, so the callbacks in the blocks still
        // find their layout while the pages are drawn.
        const StatementLayout layout(input, document, font);
        document.flow(layout.blocks(), PdfRunningText{});
    });
}

} // namespace zavod
