/*
 * Lays a customer statement out as a list of blocks and writes them as a PDF. Each block pairs a
 * height, measured beforehand, with a function that draws it at a given top, so measuring and
 * drawing must use the same texts, styles and widths. StatementLayout builds the blocks, and
 * buildCustomerStatementPdf hands them to the document's flow together with the running header and
 * footer. No balance is calculated here: opening, entries and closing are printed as the caller
 * supplies them and have to agree already.
 */
#include "customers/customer_statement_pdf.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_labels.h"
#include "customers/statement_names.h"
#include "printing/pdf_document.h"
#include "printing/pdf_fonts.h"
#include "printing/pdf_table.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A phone isolated left to right as receipts print it, in ASCII digits: Arabic-Indic digits
// would keep their groups in right-to-left order even inside the isolate.
QString phoneText(const QString& phone)
{
    return ltrIsolate(normalizeDigits(phone));
}

// Page geometry in points: A4 with 32 pt margins at the left, top and right and 36 pt below.
constexpr qreal kMarginSide = 32;
constexpr qreal kMarginTop = 32;
constexpr qreal kMarginBottom = 36;
constexpr qreal kPageSpace = 8; // between the running header or footer and the body
constexpr qreal kRunningTextSize = 8;

const QColor kMuted(0x9E, 0x9E, 0x9E);
const QColor kSecondary(0x61, 0x61, 0x61);
const QColor kHeaderText(0x42, 0x42, 0x42);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kClosingFill(0xF5, 0xF5, 0xF5);
const QColor kInnerLine(0xE0, 0xE0, 0xE0);

// Relative widths of the date, type, reference, amount and balance columns, in the order
// tableRows() fills them. A column added here needs a cell in each row there.
const std::vector<qreal> kColumnWeights{2.2, 1.8, 2.4, 1.6, 1.8};
constexpr qreal kCellPadX = 6;
constexpr qreal kCellPadY = 3;
constexpr qreal kTableTextSize = 9;

// Builds the statement's blocks. Their drawing functions capture `this`, and the class holds the
// input and the document by reference, so the layout, the input and the document must all outlive
// the drawing of the last block.
class StatementLayout {
public:
    StatementLayout(const CustomerStatementInput& input, PdfDocument& document)
        : m_input(input)
        , m_document(document)
        , m_table(document, kColumnWeights, kCellPadX, kCellPadY, kInnerLine)
    {
    }

    // Fixes the order of the parts from top to bottom. The spaces between them are blocks of their
    // own, so the height of a part covers its content alone.
    std::vector<PdfBlock> blocks() const
    {
        std::vector<PdfBlock> out;
        out.push_back(storeBlock());
        out.push_back(PdfBlock::gap(12));
        out.push_back(headingBlock());
        out.push_back(PdfBlock::gap(8));
        out.push_back(customerBlock());
        out.push_back(PdfBlock::gap(14));
        // Each table row goes in as a separate block instead of one tall table, which lets a long
        // list of entries continue on the next page between two rows.
        for (PdfBlock& row : tableRows()) {
            out.push_back(std::move(row));
        }
        out.push_back(PdfBlock::gap(14));
        out.push_back(summaryBlock());
        // Without entries the table still has its heading, opening and closing rows; the note
        // comes below the summary box.
        if (m_input.entries.isEmpty()) {
            out.push_back(PdfBlock::gap(10));
            out.push_back(noEntriesBlock());
        }
        return out;
    }

private:
    // A text across the whole width of the body.
    PdfBlock wideText(const QString& text, const PdfTextStyle& style) const
    {
        // Measured at the full body width, the same width the text is drawn in, so that it wraps
        // into the same number of lines both times.
        const qreal height = m_document.height(text, style, m_document.width());
        return PdfBlock{height, [this, text, style, height](qreal top) {
                            m_document.drawText(QRectF(0, top, m_document.width(), height), text, style);
                        }};
    }

    // Stacks the store name and, where present, its address and phone. An address or phone that is
    // missing or holds only spaces adds no line and takes no height.
    PdfBlock storeBlock() const
    {
        struct Line {
            QString text;
            PdfTextStyle style;
        };
        std::vector<Line> lines;
        lines.push_back({m_input.storeName, PdfTextStyle{.size = 18, .bold = true}});
        const PdfTextStyle detail{.size = 9, .color = kSecondary};
        const QString address = m_input.storeAddress.value_or(QString()).trimmed();
        if (!address.isEmpty()) {
            lines.push_back({address, detail});
        }
        const QString phone = m_input.storePhone.value_or(QString()).trimmed();
        if (!phone.isEmpty()) {
            lines.push_back({trKey(u"customers.pdfTel"_s, {{u"phone"_s, phoneText(phone)}}), detail});
        }
        qreal height = 0;
        // Kept for each line as well as summed: the sum is the height of the block, and the single
        // values move the drawing position down from line to line.
        std::vector<qreal> heights;
        for (const Line& line : lines) {
            heights.push_back(m_document.height(line.text, line.style, m_document.width()));
            height += heights.back();
        }
        // The lines and heights are captured by value because this function has returned by the
        // time the block is drawn.
        return PdfBlock{height, [this, lines, heights](qreal top) {
                            qreal y = top;
                            for (std::size_t i = 0; i < lines.size(); ++i) {
                                m_document.drawText(QRectF(0, y, m_document.width(), heights[i]),
                                    lines[i].text, lines[i].style);
                                y += heights[i];
                            }
                        }};
    }

    PdfBlock headingBlock() const
    {
        return wideText(trKey(u"customers.pdfHeading"_s), PdfTextStyle{.size = 15, .bold = true});
    }

    struct LabelLine {
        QString label;
        QString value;
        // True fixes the value's direction left to right, as for a phone or an amount; false
        // leaves it to the direction of the page, as for a name or an address.
        bool leftToRight = false;
    };

    // Sets two columns of labelled values side by side: who the customer is, and the period with
    // the credit and loyalty figures. The name is added without a check, so the left column has at
    // least one line.
    PdfBlock customerBlock() const
    {
        const Customer& customer = m_input.customer;
        std::vector<LabelLine> left{{trKey(u"customers.pdfCustomer"_s), customer.name}};
        const auto addPresent = [&left](const QString& key, const std::optional<QString>& value, bool ltr) {
            const QString text = value.value_or(QString()).trimmed();
            if (!text.isEmpty()) {
                left.push_back({trKey(key), text, ltr});
            }
        };
        // The phone does not use addPresent because it is converted by phoneText, and the test for
        // emptiness has to see the bare text first.
        if (const QString phone = customer.phone.value_or(QString()).trimmed(); !phone.isEmpty()) {
            left.push_back({trKey(u"customers.pdfPhone"_s), phoneText(phone), true});
        }
        addPresent(u"customers.pdfEmail"_s, customer.email, true);
        addPresent(u"customers.pdfAddress"_s, customer.address, false);
        const std::vector<LabelLine> right{
            {trKey(u"customers.pdfPeriod"_s),
                formatDate(m_input.from) + u" \u2014 "_s + formatDate(m_input.to), true},
            {trKey(u"customers.pdfCreditLimit"_s), formatMoney(customer.creditLimit), true},
            {trKey(u"customers.pdfLoyaltyPts"_s), QString::number(customer.loyaltyPoints), true},
        };
        // A4 is about 595 pt wide; less 64 pt of margins that leaves about 531, so a column gets
        // about 265 and a value about 195 beside its 70 pt label.
        const qreal column = m_document.width() / 2;
        const qreal leftHeight = labelLinesHeight(left, column);
        const qreal rightHeight = labelLinesHeight(right, column);
        // The two columns seldom match in height, so the block takes the taller one; with the
        // shorter, the other column would run into what follows.
        return PdfBlock{std::max(leftHeight, rightHeight), [this, left, right, column](qreal top) {
                            drawLabelLines(left, 0, top, column);
                            drawLabelLines(right, column, top, column);
                        }};
    }

    static constexpr qreal kLabelWidth = 70;
    static constexpr qreal kLineGap = 2;

    static PdfTextStyle labelStyle() { return PdfTextStyle{.size = 9, .color = kSecondary}; }
    static PdfTextStyle valueStyle(const LabelLine& line)
    {
        return PdfTextStyle{.size = 9,
            .direction = line.leftToRight ? PdfTextDirection::leftToRight : PdfTextDirection::page};
    }

    // The height of one line is that of its taller half, label or value, plus the gap. A long
    // address that wraps therefore pushes the next line down instead of being overprinted.
    qreal labelLineHeight(const LabelLine& line, qreal column) const
    {
        return std::max(m_document.height(line.label, labelStyle(), kLabelWidth),
                   m_document.height(line.value, valueStyle(line), column - kLabelWidth))
            + kLineGap;
    }

    qreal labelLinesHeight(const std::vector<LabelLine>& lines, qreal column) const
    {
        qreal height = 0;
        for (const LabelLine& line : lines) {
            height += labelLineHeight(line, column);
        }
        return height;
    }

    // Steps down by the same labelLineHeight() that labelLinesHeight() adds up, so the lines end
    // where the block's height says. A change to the spacing belongs in labelLineHeight(), which
    // serves both.
    void drawLabelLines(const std::vector<LabelLine>& lines, qreal x, qreal top, qreal column) const
    {
        qreal y = top;
        for (const LabelLine& line : lines) {
            const qreal height = labelLineHeight(line, column);
            m_document.drawText(QRectF(x, y, kLabelWidth, height), line.label, labelStyle());
            m_document.drawText(
                QRectF(x + kLabelWidth, y, column - kLabelWidth, height), line.value, valueStyle(line));
            y += height;
        }
    }

    // Gives the heading row, the opening balance, one row for each entry in the order of the list,
    // and the closing balance: 10 entries make 13 rows.
    std::vector<PdfBlock> tableRows() const
    {
        const PdfTextStyle plain{.size = kTableTextSize};
        // Amounts and dates are set left to right whatever the page direction, so that signs and
        // separators keep their place in a right-to-left statement.
        const PdfTextStyle number{
            .size = kTableTextSize, .align = PdfAlign::end, .direction = PdfTextDirection::leftToRight};
        const PdfTextStyle date{.size = kTableTextSize, .direction = PdfTextDirection::leftToRight};
        const PdfTextStyle head{.size = kTableTextSize, .bold = true, .color = kHeaderText};
        PdfTextStyle headNumber = head;
        headNumber.align = PdfAlign::end;
        PdfTextStyle boldNumber = number;
        boldNumber.bold = true;

        std::vector<PdfBlock> rows;
        rows.push_back(m_table.row(
            {PdfCell{trKey(u"customers.pdfColDate"_s), head}, PdfCell{trKey(u"customers.pdfColType"_s), head},
                PdfCell{trKey(u"customers.pdfColReference"_s), head},
                PdfCell{trKey(u"customers.pdfColAmount"_s), headNumber},
                PdfCell{trKey(u"customers.pdfColBalance"_s), headNumber}},
            kHeaderFill));
        PdfTextStyle openingLabel = plain;
        openingLabel.italic = true;
        // The opening amount stands in the balance column, where the running balance of the
        // entries continues below it. The empty cells keep the row at five columns.
        rows.push_back(m_table.row({PdfCell{formatDate(m_input.from), date},
            PdfCell{trKey(u"customers.pdfOpeningBalance"_s), openingLabel}, PdfCell{{}, plain},
            PdfCell{{}, plain}, PdfCell{formatMoney(m_input.opening), boldNumber}}));
        for (const CustomerTransaction& entry : m_input.entries) {
            rows.push_back(m_table.row({PdfCell{formatDateTime(entry.createdAt), date},
                PdfCell{transactionTypeLabel(entry.type), plain},
                PdfCell{statementReferenceText(entry), plain}, PdfCell{formatMoney(entry.amount), number},
                PdfCell{formatMoney(entry.balanceAfter), number}}));
        }
        PdfTextStyle closingLabel = plain;
        closingLabel.bold = true;
        rows.push_back(m_table.row(
            {PdfCell{formatDate(m_input.to), date},
                PdfCell{trKey(u"customers.pdfClosingBalance"_s), closingLabel}, PdfCell{{}, plain},
                PdfCell{{}, plain}, PdfCell{formatMoney(m_input.closing), boldNumber}},
            kClosingFill));
        return rows;
    }

    // Draws a framed box with the opening balance, the number of entries and, below a rule, the
    // closing balance in bold. The widths are fixed and the row height is measured, because it
    // depends on the fonts the texts need.
    PdfBlock summaryBlock() const
    {
        constexpr qreal kInner = 10;
        constexpr qreal kLabel = 120;
        constexpr qreal kValue = 100;
        constexpr qreal kDivider = 5;
        // 120 for the label, 100 for the amount and 10 of padding on either side make 240 pt.
        const qreal boxWidth = kLabel + kValue + 2 * kInner;
        // Centred in the row, so that a label in Arabic letters and its amount in Latin ones
        // share a middle line.
        const PdfTextStyle label{.size = 9.5, .middle = true};
        const PdfTextStyle value{
            .size = 9.5, .align = PdfAlign::end, .middle = true, .direction = PdfTextDirection::leftToRight};
        const QString opening = formatMoney(m_input.opening);
        const QString count = formatInteger(m_input.entries.size());
        const QString closing = formatMoney(m_input.closing);
        // As tall as the tallest font in use: Arabic letters reach further below the line than
        // Latin ones, and a text is cut at the bottom of its box.
        PdfTextStyle boldLabel = label;
        boldLabel.bold = true;
        PdfTextStyle boldValue = value;
        boldValue.bold = true;
        // The 4 pt are the 2 above and 2 below the text that the drawing code takes off again with
        // `y + 2` and `line - 4`.
        const qreal line = 4
            + std::max({m_document.lineHeight(label, trKey(u"customers.pdfOpeningBalance"_s)),
                m_document.lineHeight(label, trKey(u"customers.pdfTransactions"_s)),
                m_document.lineHeight(boldLabel, trKey(u"customers.pdfClosingBalance"_s)),
                m_document.lineHeight(value, opening), m_document.lineHeight(value, count),
                m_document.lineHeight(boldValue, closing)});
        // Padding, three rows and the divider: if the tallest text is 13 pt, a row is 17 and the
        // box 20 + 51 + 5 = 76 pt.
        const qreal height = 2 * kInner + 3 * line + kDivider;
        // The measured sizes, styles and amounts are copied in, since the block is drawn after
        // this function returns; `this` is still only a pointer.
        return PdfBlock{height, [=, this](qreal top) {
                            // Places the box against the far end of the body: with about 531 pt of
                            // width it starts at about 291.
                            const qreal x = m_document.width() - boxWidth;
                            m_document.drawGridBox(QRectF(x, top, boxWidth, height), 4);
                            const qreal left = x + kInner;
                            qreal y = top + kInner;
                            // Draws one row and moves y down by a row, so the order of the calls
                            // is the order on the page. Bold is set on copies, which leaves the
                            // shared styles unchanged for the next row.
                            const auto row = [&](const QString& name, const QString& amount, bool bold) {
                                PdfTextStyle l = label;
                                PdfTextStyle v = value;
                                l.bold = v.bold = bold;
                                m_document.drawText(QRectF(left, y + 2, kLabel, line - 4), name, l);
                                m_document.drawText(
                                    QRectF(left + kLabel, y + 2, kValue, line - 4), amount, v);
                                y += line;
                            };
                            row(trKey(u"customers.pdfOpeningBalance"_s), opening, false);
                            row(trKey(u"customers.pdfTransactions"_s), count, false);
                            QPainter& painter = m_document.painter();
                            painter.setPen(PdfDocument::gridPen());
                            // The rule is drawn with the painter itself, so its body coordinates
                            // are first converted by place(). It lies in the middle of the 5 pt
                            // divider, 2.5 pt below the second row.
                            const QRectF rule = m_document.place(left, y + kDivider / 2, kLabel + kValue, 0);
                            painter.drawLine(rule.topLeft(), rule.topRight());
                            y += kDivider;
                            row(trKey(u"customers.pdfClosingBalance"_s), closing, true);
                        }};
    }

    PdfBlock noEntriesBlock() const
    {
        return wideText(trKey(u"customers.pdfNoTransactions"_s),
            PdfTextStyle{.size = 9, .italic = true, .color = kSecondary});
    }

    const CustomerStatementInput& m_input;
    PdfDocument& m_document;
    PdfTable m_table;
};

} // namespace

QByteArray buildCustomerStatementPdf(const CustomerStatementInput& input)
{
    const QString title = trKey(u"customers.pdfStatementTitle"_s, {{u"name"_s, input.customer.name}});
    const PdfDocumentSetup setup{.title = title,
        .author = input.storeName,
        .margins = QMarginsF(kMarginSide, kMarginTop, kMarginSide, kMarginBottom),
        .direction = input.direction,
        .fonts = loadPdfFonts()};
    // The callback and the running texts inside it capture the title, the input and the time by
    // reference, so all drawing has to finish before this function returns.
    return PdfDocument::write(setup, [&input, &title](PdfDocument& document) {
        const StatementLayout layout(input, document);
        // Formatted once for all pages, and isolated because the footer sets it inside a
        // translated sentence that may run right to left.
        const QString made = ltrIsolate(formatDateTime(input.madeAt));
        const PdfRunningText running{
            .style = PdfTextStyle{.size = kRunningTextSize, .color = kMuted, .align = PdfAlign::end},
            .space = kPageSpace,
            .header = [&title](int, int) -> const QString& { return title; },
            .footer =
                [&input, &made](int page, int count) {
                    // The page number and page count are known only while the document is laid
                    // out, so the footer text is composed anew for the page it is asked for.
                    return trKey(u"customers.pdfPageOf"_s,
                        {{u"page"_s, QString::number(page)}, {u"count"_s, QString::number(count)},
                            {u"date"_s, made}, {u"user"_s, input.userName}});
                },
        };
        document.flow(layout.blocks(), running);
    });
}

} // namespace zavod
