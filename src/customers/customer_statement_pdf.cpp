#include "customers/customer_statement_pdf.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_labels.h"
#include "customers/statement_names.h"
#include "printing/pdf_document_info.h"
#include "printing/pdf_fonts.h"
#include "printing/pdf_grid_border.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <array>
#include <functional>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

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
const QColor kText(Qt::black);

constexpr std::array<qreal, 5> kColumnWeights{2.2, 1.8, 2.4, 1.6, 1.8};
constexpr qreal kCellPadX = 6;
constexpr qreal kCellPadY = 3;
constexpr qreal kTableTextSize = 9;

enum class Align { start, end };

// One run of text: what it says and how it looks. Numbers, dates and phones run left to right
// inside a page of either direction.
struct TextStyle {
    qreal size = 9;
    bool bold = false;
    bool italic = false;
    QColor color = kText;
    Align align = Align::start;
    bool leftToRight = false;
};

// Measures and draws text on the statement's pages in logical coordinates: x runs from the
// start edge of the body, so a right-to-left page is the left-to-right one mirrored.
class PageText {
public:
    PageText(QPaintDevice* device, const PdfFonts& fonts, Qt::LayoutDirection direction, qreal width)
        : m_device(device)
        , m_fonts(fonts)
        , m_direction(direction)
        , m_width(width)
    {
    }

    qreal width() const { return m_width; }
    bool rightToLeft() const { return m_direction == Qt::RightToLeft; }

    QFont font(const TextStyle& style) const { return m_fonts.font(style.size, style.bold, style.italic); }

    qreal lineHeight(const TextStyle& style) const { return QFontMetricsF(font(style), m_device).height(); }

    // The height of `text` wrapped into `width`; one line at least.
    qreal height(const QString& text, const TextStyle& style, qreal width) const
    {
        if (text.isEmpty()) {
            return lineHeight(style);
        }
        const QFontMetricsF metrics(font(style), m_device);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
        return std::max(bounds.height(), metrics.height());
    }

    // The physical rectangle of a logical one.
    QRectF place(qreal x, qreal y, qreal w, qreal h) const
    {
        return QRectF(rightToLeft() ? m_width - x - w : x, y, w, h);
    }

    void draw(QPainter& painter, const QRectF& logical, const QString& text, const TextStyle& style) const
    {
        if (text.isEmpty()) {
            return;
        }
        const QRectF rect = place(logical.x(), logical.y(), logical.width(), logical.height());
        const bool atStart = style.align == Align::start;
        const bool left = atStart != rightToLeft();
        QTextOption option(Qt::AlignAbsolute | Qt::AlignTop | (left ? Qt::AlignLeft : Qt::AlignRight));
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(style.leftToRight ? Qt::LeftToRight : m_direction);
        painter.setFont(font(style));
        painter.setPen(style.color);
        painter.drawText(rect, text, option);
    }

private:
    QPaintDevice* m_device;
    PdfFonts m_fonts;
    Qt::LayoutDirection m_direction;
    qreal m_width;
};

// A piece of the body that is kept whole on one page. A gap has no painter and is dropped at the
// top of a page.
struct Block {
    qreal height = 0;
    std::function<void(QPainter&, qreal top)> paint;
    bool tableRow = false;
};

struct Placed {
    const Block* block;
    qreal top;
};

struct Cell {
    QString text;
    TextStyle style;
};

class StatementLayout {
public:
    StatementLayout(const CustomerStatementInput& input, const PageText& text)
        : m_input(input)
        , m_text(text)
    {
        qreal total = 0;
        for (const qreal weight : kColumnWeights) {
            total += weight;
        }
        qreal x = 0;
        for (std::size_t i = 0; i < kColumnWeights.size(); ++i) {
            m_columnX[i] = x;
            m_columnW[i] = text.width() * kColumnWeights[i] / total;
            x += m_columnW[i];
        }
    }

    std::vector<Block> blocks()
    {
        std::vector<Block> out;
        out.push_back(storeBlock());
        out.push_back(gap(12));
        out.push_back(headingBlock());
        out.push_back(gap(8));
        out.push_back(customerBlock());
        out.push_back(gap(14));
        for (Block& row : tableRows()) {
            out.push_back(std::move(row));
        }
        out.push_back(gap(14));
        out.push_back(summaryBlock());
        if (m_input.entries.isEmpty()) {
            out.push_back(gap(10));
            out.push_back(noEntriesBlock());
        }
        return out;
    }

    const std::array<qreal, 5>& columnX() const { return m_columnX; }
    const std::array<qreal, 5>& columnW() const { return m_columnW; }

private:
    static Block gap(qreal height) { return Block{height, {}, false}; }

    Block storeBlock() const
    {
        struct Line {
            QString text;
            TextStyle style;
        };
        std::vector<Line> lines;
        lines.push_back({m_input.storeName, TextStyle{.size = 18, .bold = true}});
        const TextStyle detail{.size = 9, .color = kSecondary};
        const QString address = m_input.storeAddress.value_or(QString()).trimmed();
        if (!address.isEmpty()) {
            lines.push_back({address, detail});
        }
        const QString phone = m_input.storePhone.value_or(QString()).trimmed();
        if (!phone.isEmpty()) {
            lines.push_back({trKey(u"customers.pdfTel"_s, {{u"phone"_s, ltrIsolate(phone)}}), detail});
        }
        qreal height = 0;
        std::vector<qreal> heights;
        for (const Line& line : lines) {
            heights.push_back(m_text.height(line.text, line.style, m_text.width()));
            height += heights.back();
        }
        return Block{height, [this, lines, heights](QPainter& painter, qreal top) {
                         qreal y = top;
                         for (std::size_t i = 0; i < lines.size(); ++i) {
                             m_text.draw(painter, QRectF(0, y, m_text.width(), heights[i]), lines[i].text,
                                 lines[i].style);
                             y += heights[i];
                         }
                     }};
    }

    Block headingBlock() const
    {
        const TextStyle style{.size = 15, .bold = true};
        const QString heading = trKey(u"customers.pdfHeading"_s);
        const qreal height = m_text.height(heading, style, m_text.width());
        return Block{height, [this, heading, style, height](QPainter& painter, qreal top) {
                         m_text.draw(painter, QRectF(0, top, m_text.width(), height), heading, style);
                     }};
    }

    struct LabelLine {
        QString label;
        QString value;
        bool leftToRight = false;
    };

    Block customerBlock() const
    {
        const Customer& customer = m_input.customer;
        std::vector<LabelLine> left{{trKey(u"customers.pdfCustomer"_s), customer.name}};
        const auto addPresent = [&left](const QString& key, const std::optional<QString>& value, bool ltr) {
            const QString text = value.value_or(QString()).trimmed();
            if (!text.isEmpty()) {
                left.push_back({trKey(key), text, ltr});
            }
        };
        addPresent(u"customers.pdfPhone"_s, customer.phone, true);
        addPresent(u"customers.pdfEmail"_s, customer.email, true);
        addPresent(u"customers.pdfAddress"_s, customer.address, false);
        const std::vector<LabelLine> right{
            {trKey(u"customers.pdfPeriod"_s),
                formatDate(m_input.from) + u" \u2014 "_s + formatDate(m_input.to), true},
            {trKey(u"customers.pdfCreditLimit"_s), formatMoney(customer.creditLimit), true},
            {trKey(u"customers.pdfLoyaltyPts"_s), QString::number(customer.loyaltyPoints), true},
        };
        const qreal column = m_text.width() / 2;
        const qreal leftHeight = labelLinesHeight(left, column);
        const qreal rightHeight = labelLinesHeight(right, column);
        return Block{
            std::max(leftHeight, rightHeight), [this, left, right, column](QPainter& painter, qreal top) {
                drawLabelLines(painter, left, 0, top, column);
                drawLabelLines(painter, right, column, top, column);
            }};
    }

    static constexpr qreal kLabelWidth = 70;
    static constexpr qreal kLineGap = 2;

    qreal labelLineHeight(const LabelLine& line, qreal column) const
    {
        const TextStyle label{.size = 9, .color = kSecondary};
        const TextStyle value{.size = 9};
        return std::max(m_text.height(line.label, label, kLabelWidth),
                   m_text.height(line.value, value, column - kLabelWidth))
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

    void drawLabelLines(
        QPainter& painter, const std::vector<LabelLine>& lines, qreal x, qreal top, qreal column) const
    {
        qreal y = top;
        for (const LabelLine& line : lines) {
            const qreal height = labelLineHeight(line, column);
            m_text.draw(painter, QRectF(x, y, kLabelWidth, height), line.label,
                TextStyle{.size = 9, .color = kSecondary});
            m_text.draw(painter, QRectF(x + kLabelWidth, y, column - kLabelWidth, height), line.value,
                TextStyle{.size = 9, .leftToRight = line.leftToRight});
            y += height;
        }
    }

    Block tableRow(std::array<Cell, 5> cells, std::optional<QColor> fill) const
    {
        qreal content = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            content = std::max(
                content, m_text.height(cells[i].text, cells[i].style, m_columnW[i] - 2 * kCellPadX));
        }
        const qreal height = content + 2 * kCellPadY;
        return Block{height,
            [this, cells, fill, height](QPainter& painter, qreal top) {
                if (fill) {
                    painter.fillRect(m_text.place(0, top, m_text.width(), height), *fill);
                }
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    m_text.draw(painter,
                        QRectF(m_columnX[i] + kCellPadX, top + kCellPadY, m_columnW[i] - 2 * kCellPadX,
                            height - 2 * kCellPadY),
                        cells[i].text, cells[i].style);
                }
            },
            true};
    }

    std::vector<Block> tableRows() const
    {
        const TextStyle plain{.size = kTableTextSize};
        const TextStyle number{.size = kTableTextSize, .align = Align::end, .leftToRight = true};
        const TextStyle date{.size = kTableTextSize, .leftToRight = true};
        TextStyle head{.size = kTableTextSize, .bold = true, .color = kHeaderText};
        TextStyle headNumber = head;
        headNumber.align = Align::end;
        TextStyle boldNumber = number;
        boldNumber.bold = true;

        std::vector<Block> rows;
        rows.push_back(tableRow(
            {Cell{trKey(u"customers.pdfColDate"_s), head}, Cell{trKey(u"customers.pdfColType"_s), head},
                Cell{trKey(u"customers.pdfColReference"_s), head},
                Cell{trKey(u"customers.pdfColAmount"_s), headNumber},
                Cell{trKey(u"customers.pdfColBalance"_s), headNumber}},
            kHeaderFill));
        TextStyle openingLabel = plain;
        openingLabel.italic = true;
        rows.push_back(
            tableRow({Cell{formatDate(m_input.from), date},
                         Cell{trKey(u"customers.pdfOpeningBalance"_s), openingLabel}, Cell{{}, plain},
                         Cell{{}, plain}, Cell{formatMoney(m_input.opening), boldNumber}},
                std::nullopt));
        for (const CustomerTransaction& entry : m_input.entries) {
            rows.push_back(tableRow(
                {Cell{formatDateTime(entry.createdAt), date}, Cell{transactionTypeLabel(entry.type), plain},
                    Cell{statementReferenceText(entry), plain}, Cell{formatMoney(entry.amount), number},
                    Cell{formatMoney(entry.balanceAfter), number}},
                std::nullopt));
        }
        TextStyle closingLabel = plain;
        closingLabel.bold = true;
        rows.push_back(tableRow(
            {Cell{formatDate(m_input.to), date}, Cell{trKey(u"customers.pdfClosingBalance"_s), closingLabel},
                Cell{{}, plain}, Cell{{}, plain}, Cell{formatMoney(m_input.closing), boldNumber}},
            kClosingFill));
        return rows;
    }

    Block summaryBlock() const
    {
        constexpr qreal kInner = 10;
        constexpr qreal kLabel = 120;
        constexpr qreal kValue = 100;
        constexpr qreal kDivider = 5;
        const qreal boxWidth = kLabel + kValue + 2 * kInner;
        const TextStyle label{.size = 9.5};
        const TextStyle value{.size = 9.5, .align = Align::end, .leftToRight = true};
        const qreal line = m_text.lineHeight(label) + 4;
        const qreal height = 2 * kInner + 3 * line + kDivider;
        const QString opening = formatMoney(m_input.opening);
        const QString count = formatInteger(m_input.entries.size());
        const QString closing = formatMoney(m_input.closing);
        return Block{height, [=, this](QPainter& painter, qreal top) {
                         const qreal x = m_text.width() - boxWidth;
                         drawPdfGridBox(painter, m_text.place(x, top, boxWidth, height), 4);
                         const qreal left = x + kInner;
                         qreal y = top + kInner;
                         const auto row = [&](const QString& name, const QString& amount, bool bold) {
                             TextStyle l = label;
                             TextStyle v = value;
                             l.bold = v.bold = bold;
                             m_text.draw(painter, QRectF(left, y + 2, kLabel, line - 4), name, l);
                             m_text.draw(painter, QRectF(left + kLabel, y + 2, kValue, line - 4), amount, v);
                             y += line;
                         };
                         row(trKey(u"customers.pdfOpeningBalance"_s), opening, false);
                         row(trKey(u"customers.pdfTransactions"_s), count, false);
                         QPen divider(pdfGridBorder());
                         painter.setPen(divider);
                         const QRectF rule = m_text.place(left, y + kDivider / 2, kLabel + kValue, 0);
                         painter.drawLine(rule.topLeft(), rule.topRight());
                         y += kDivider;
                         row(trKey(u"customers.pdfClosingBalance"_s), closing, true);
                     }};
    }

    Block noEntriesBlock() const
    {
        const TextStyle style{.size = 9, .italic = true, .color = kSecondary};
        const QString note = trKey(u"customers.pdfNoTransactions"_s);
        const qreal height = m_text.height(note, style, m_text.width());
        return Block{height, [this, note, style, height](QPainter& painter, qreal top) {
                         m_text.draw(painter, QRectF(0, top, m_text.width(), height), note, style);
                     }};
    }

    const CustomerStatementInput& m_input;
    const PageText& m_text;
    std::array<qreal, 5> m_columnX{};
    std::array<qreal, 5> m_columnW{};
};

// The blocks on pages: each page holds what fits under its running header and above its footer.
std::vector<std::vector<Placed>> paginate(
    const std::vector<Block>& blocks, qreal bodyHeight, qreal headerHeight, qreal footerHeight)
{
    std::vector<std::vector<Placed>> pages(1);
    qreal y = 0;
    qreal bottom = bodyHeight - footerHeight;
    for (const Block& block : blocks) {
        const bool isGap = !block.paint;
        if (y + block.height > bottom && !pages.back().empty()) {
            if (isGap) {
                continue;
            }
            pages.emplace_back();
            y = headerHeight;
            bottom = bodyHeight - footerHeight;
        }
        if (!isGap) {
            pages.back().push_back({&block, y});
        }
        y += block.height;
    }
    return pages;
}

// The frame of the table part on one page: the outer border and the inner lines between rows and
// columns.
void drawTableLines(QPainter& painter, const PageText& text, const std::vector<Placed>& page,
    const std::array<qreal, 5>& columnX)
{
    std::vector<std::pair<qreal, qreal>> rows;
    for (const Placed& placed : page) {
        if (placed.block->tableRow) {
            rows.emplace_back(placed.top, placed.top + placed.block->height);
        }
    }
    if (rows.empty()) {
        return;
    }
    const qreal top = rows.front().first;
    const qreal bottom = rows.back().second;
    QPen inner(kInnerLine);
    inner.setWidthF(0.5);
    painter.setPen(inner);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QRectF line = text.place(0, rows[i].first, text.width(), 0);
        painter.drawLine(line.topLeft(), line.topRight());
    }
    for (std::size_t i = 1; i < columnX.size(); ++i) {
        const QRectF line = text.place(columnX[i], top, 0, bottom - top);
        painter.drawLine(line.topLeft(), line.bottomLeft());
    }
    painter.setPen(pdfGridBorder());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, top, text.width(), bottom - top));
}

} // namespace

QByteArray buildCustomerStatementPdf(const CustomerStatementInput& input)
{
    const std::optional<PdfFonts> loaded = loadPdfFonts();
    const PdfFonts fonts = loaded ? *loaded : PdfFonts{};
    const QString title = trKey(u"customers.pdfStatementTitle"_s, {{u"name"_s, input.customer.name}});

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(u"ZAVOD POS"_s);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(kMarginSide, kMarginTop, kMarginSide, kMarginBottom), QPageLayout::Point));
        const QRectF body = writer.pageLayout().paintRect(QPageLayout::Point);

        const PageText text(&writer, fonts, input.direction, body.width());
        StatementLayout layout(input, text);
        const std::vector<Block> blocks = layout.blocks();
        const TextStyle running{.size = kRunningTextSize, .color = kMuted, .align = Align::end};
        const qreal runningLine = text.lineHeight(running);
        const std::vector<std::vector<Placed>> pages
            = paginate(blocks, body.height(), runningLine + kPageSpace, runningLine + kPageSpace);

        const QString made = ltrIsolate(formatDateTime(input.madeAt));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t index = 0; index < pages.size(); ++index) {
            if (index > 0) {
                writer.newPage();
                text.draw(painter, QRectF(0, 0, text.width(), runningLine), title, running);
            }
            for (const Placed& placed : pages[index]) {
                placed.block->paint(painter, placed.top);
            }
            drawTableLines(painter, text, pages[index], layout.columnX());
            const QString footer = trKey(u"customers.pdfPageOf"_s,
                {{u"page"_s, QString::number(index + 1)}, {u"count"_s, QString::number(pages.size())},
                    {u"date"_s, made}, {u"user"_s, input.userName}});
            text.draw(
                painter, QRectF(0, body.height() - runningLine, text.width(), runningLine), footer, running);
        }
        painter.end();
    }
    // The page size in points from its millimetres: the points the page size gives are rounded.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter) * (72.0 / 25.4);
    return finishPdfDocument(bytes, PdfDocumentInfo{input.storeName, a4});
}

} // namespace zavod
