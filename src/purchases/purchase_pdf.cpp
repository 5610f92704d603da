/*
 * Lays out a purchase as blocks on PDF pages and hands the finished bytes to the print dialog.
 * `buildPurchasePdf` loads the fonts, picks the page direction and creates a `PurchaseLayout`
 * inside the `PdfDocument::write` callback; `blocks` then gives the header, information row,
 * table, totals and notes in reading order to `document.flow`. The blocks made here measure their
 * height first and draw later, from a callback told the top position, so both steps have to use
 * the same widths and styles. Those callbacks hold `this`, so the layout must live until the flow
 * is done.
 */
#include "purchases/purchase_pdf.h"

#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "printing/pdf_document.h"
#include "printing/pdf_fonts.h"
#include "printing/pdf_table.h"
#include "printing/pdf_text.h"
#include "printing/pdf_totals.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMargin = 32;
constexpr qreal kFooterSpace = 12;
constexpr qreal kFooterSize = 9;
constexpr qreal kHeaderGap = 16; // at least, between the store block and the title
constexpr qreal kColumnGap = 12; // between the two columns of the information row
// Taken out of the second column of the information row; the value gets what is left of it.
constexpr qreal kLabelWidth = 96;
constexpr qreal kLineGap = 2;
constexpr qreal kTotalsWidth = 240;

const QColor kDark(0x21, 0x21, 0x21);
const QColor kCaption(0x75, 0x75, 0x75);
const QColor kLabel(0x61, 0x61, 0x61);
const QColor kGrid(0xBD, 0xBD, 0xBD);
const QColor kBadgeFill(0xFF, 0xCD, 0xD2);
const QColor kBadgeText(0xC6, 0x28, 0x28);

// One weight per cell, in the order of `tableHeader` and `lineRow`: product, quantity, unit cost,
// line total. A new column needs a weight here and a cell in both rows.
const std::vector<qreal> kColumnWeights{4, 1.4, 1.8, 1.8};

// A phone isolated left to right in ASCII digits: inside right-to-left text its groups would
// otherwise come out in reverse order.
QString phoneText(const QString& phone)
{
    return ltrIsolate(normalizeDigits(phone));
}

// A missing, an empty and a blank text all come out empty, so one `isEmpty` check decides whether
// a line is printed.
QString present(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

// Texts one above the other, each as high as it wraps in the block's width.
class TextStack {
public:
    // The gap counts after the last text too: a single text 12 high with a gap of 2 makes a stack
    // 14 high.
    void add(PdfCell cell, qreal gapAfter = 0) { m_cells.push_back({std::move(cell), gapAfter}); }

    // Wrapping decides the result, so it holds only for a `draw` with the same width.
    qreal height(const PdfDocument& document, qreal width) const
    {
        qreal total = 0;
        for (const Entry& entry : m_cells) {
            total += document.height(entry.cell.text, entry.cell.style, width) + entry.gapAfter;
        }
        return total;
    }

    // Measures each text again rather than keeping heights, and steps down by the same sum as
    // `height`, so the drawing ends at `top` plus that height.
    void draw(PdfDocument& document, qreal x, qreal top, qreal width) const
    {
        qreal y = top;
        for (const Entry& entry : m_cells) {
            const qreal height = document.height(entry.cell.text, entry.cell.style, width);
            document.drawText(QRectF(x, y, width, height), entry.cell.text, entry.cell.style);
            y += height + entry.gapAfter;
        }
    }

private:
    struct Entry {
        PdfCell cell;
        qreal gapAfter;
    };
    std::vector<Entry> m_cells;
};

// Refers to the caller's objects, which must outlive it. Only the supplier is held by value,
// because `shownSupplier` returns a new object that nothing else would keep alive.
struct PurchasePdfInput {
    const QList<PurchaseItem>& lines;
    const QHash<QString, QString>& productNames;
    const Purchase& purchase;
    const PurchasePdfParty& store;
    PurchasePdfParty supplier;
};

// Its methods are const and still draw: the document is held by reference, so a const layout can
// change it.
class PurchaseLayout {
public:
    PurchaseLayout(const PurchasePdfInput& input, PdfDocument& document, std::optional<QFont> font)
        : m_input(input)
        , m_document(document)
        , m_font(std::move(font))
        , m_table(document, kColumnWeights, 6, 4, kGrid)
    {
    }

    // Spacing is made of separate gap blocks. A purchase without lines keeps its table header, and
    // the gap before the notes is added only along with them, so blank notes leave no empty space
    // at the end.
    std::vector<PdfBlock> blocks() const
    {
        std::vector<PdfBlock> out;
        out.push_back(headerBlock());
        out.push_back(PdfBlock::gap(18));
        out.push_back(informationBlock());
        out.push_back(PdfBlock::gap(16));
        out.push_back(tableHeader());
        for (const PurchaseItem& line : m_input.lines) {
            out.push_back(lineRow(line));
        }
        out.push_back(PdfBlock::gap(12));
        out.push_back(totalsBlock());
        const QString notes = present(m_input.purchase.notes);
        if (!notes.isEmpty()) {
            out.push_back(PdfBlock::gap(16));
            out.push_back(notesBlock(notes));
        }
        return out;
    }

private:
    // The texts of all blocks are made here, which gives them the same font.
    PdfCell text(const QString& value, const PdfTextStyle& style) const
    {
        return pdfText(value, m_font, style);
    }

    // Numbers, dates and amounts keep their left-to-right order on a page of either direction.
    static PdfTextStyle figure(PdfTextStyle style)
    {
        style.direction = PdfTextDirection::leftToRight;
        return style;
    }

    bool cancelled() const { return m_input.purchase.status != u"received"_s; }

    PdfBlock headerBlock() const
    {
        const PurchasePdfParty& store = m_input.store;
        TextStack storeLines;
        storeLines.add(text(store.name, PdfTextStyle{.size = 20, .bold = true}));
        if (const QString address = present(store.address); !address.isEmpty()) {
            storeLines.add(text(address, PdfTextStyle{.size = 10}));
        }
        if (const QString phone = present(store.phone); !phone.isEmpty()) {
            storeLines.add(text(
                trKey(u"purchases.pdfTel"_s, {{u"phone"_s, phoneText(phone)}}), PdfTextStyle{.size = 10}));
        }
        // The title and the badge must not wrap, because the heights reserved for them below are
        // those of a single line.
        const PdfCell title = text(trKey(u"purchases.pdfTitle"_s),
            PdfTextStyle{.size = 16,
                .bold = true,
                .color = kDark,
                .align = PdfAlign::end,
                .wrap = QTextOption::NoWrap});
        const PdfCell badge = text(trKey(u"purchases.pdfCancelled"_s),
            PdfTextStyle{.size = 10,
                .bold = true,
                .color = kBadgeText,
                .align = PdfAlign::center,
                .middle = true,
                .wrap = QTextOption::NoWrap});
        constexpr qreal kBadgePadX = 6;
        constexpr qreal kBadgePadY = 2;
        constexpr qreal kBadgeSpace = 4;
        const qreal titleWidth = m_document.textWidth(title.text, title.style);
        const qreal titleHeight = m_document.lineHeight(title.style, title.text);
        const qreal badgeWidth = m_document.textWidth(badge.text, badge.style) + 2 * kBadgePadX;
        const qreal badgeHeight = m_document.lineHeight(badge.style, badge.text) + 2 * kBadgePadY;
        const bool withBadge = cancelled();
        // The title side is measured first and the store block gets the rest. It is as wide as the
        // wider of title and badge, but takes at most half the page: with a page width of 500, a
        // title of 120 and a badge of 80 it is 120 wide, which leaves the store 500 - 120 - 16 =
        // 364.
        const qreal endWidth
            = std::min(std::max(titleWidth, withBadge ? badgeWidth : 0), m_document.width() / 2);
        const qreal endHeight = titleHeight + (withBadge ? kBadgeSpace + badgeHeight : 0);
        const qreal storeWidth = m_document.width() - endWidth - kHeaderGap;
        // The store's texts wrap, so a long address can make their side the taller one; the block
        // has to hold either.
        const qreal height = std::max(storeLines.height(m_document, storeWidth), endHeight);
        // Runs after this method has returned, so the texts and sizes are captured by copy.
        return PdfBlock{height, [=, this](qreal top) {
                            storeLines.draw(m_document, 0, top, storeWidth);
                            const qreal x = m_document.width() - endWidth;
                            m_document.drawText(
                                QRectF(x, top, endWidth, titleHeight), title.text, title.style);
                            if (withBadge) {
                                // Placed from the far edge by the badge's own width, so it lines
                                // up with the end of the title even when the title is wider.
                                const QRectF box(m_document.width() - badgeWidth,
                                    top + titleHeight + kBadgeSpace, badgeWidth, badgeHeight);
                                QPainter& painter = m_document.painter();
                                // Restored after the fill so that the missing pen and the badge's
                                // brush don't carry over to later drawing.
                                painter.save();
                                painter.setPen(Qt::NoPen);
                                painter.setBrush(kBadgeFill);
                                // A direct painter call needs the box converted by `place`, while
                                // `drawText` below takes it in layout coordinates.
                                painter.drawRoundedRect(m_document.place(box), 3, 3);
                                painter.restore();
                                m_document.drawText(box, badge.text, badge.style);
                            }
                        }};
    }

    struct LabelValue {
        PdfCell label;
        PdfCell value;
    };

    std::vector<LabelValue> purchaseItems() const
    {
        const Purchase& purchase = m_input.purchase;
        const PdfTextStyle label{.size = 10, .color = kLabel};
        const PdfTextStyle value{.size = 10, .bold = true};
        std::vector<LabelValue> items;
        items.push_back(
            {text(trKey(u"purchases.pdfPurchaseNo"_s), label), text(purchase.purchaseNo, figure(value))});
        items.push_back({text(trKey(u"purchases.pdfDate"_s), label),
            text(formatDateTime(purchase.receivedAt), figure(value))});
        // The reference is text as typed and may be in either script, so unlike the number and the
        // date it is not forced left to right.
        if (const QString reference = present(purchase.invoiceRef); !reference.isEmpty()) {
            items.push_back({text(trKey(u"purchases.pdfSupplierInvoice"_s), label), text(reference, value)});
        }
        const QString status = purchase.status == u"cancelled"_s ? trKey(u"purchases.pdfStatusCancelled"_s)
                                                                 : trKey(u"purchases.pdfStatusReceived"_s);
        items.push_back({text(trKey(u"purchases.pdfStatus"_s), label), text(status, value)});
        return items;
    }

    // Label and value wrap in their own widths and the taller one sets the row: a label of 12
    // beside a value wrapped to 24 gives 24 + 2 = 26. The block's height and its drawing both use
    // this, which keeps them in step.
    qreal itemHeight(const LabelValue& item, qreal column) const
    {
        return std::max(m_document.height(item.label.text, item.label.style, kLabelWidth),
                   m_document.height(item.value.text, item.value.style, column - kLabelWidth))
            + kLineGap;
    }

    PdfBlock informationBlock() const
    {
        const PurchasePdfParty& supplier = m_input.supplier;
        TextStack supplierLines;
        // `toUpper` leaves scripts without letter case, such as Arabic, as they are.
        supplierLines.add(
            text(trKey(u"purchases.pdfSupplier"_s).toUpper(), PdfTextStyle{.size = 9, .color = kCaption}),
            kLineGap);
        supplierLines.add(text(supplier.name, PdfTextStyle{.size = 11, .bold = true}), kLineGap);
        if (const QString address = present(supplier.address); !address.isEmpty()) {
            supplierLines.add(text(address, PdfTextStyle{.size = 10}), kLineGap);
        }
        if (const QString phone = present(supplier.phone); !phone.isEmpty()) {
            supplierLines.add(text(trKey(u"purchases.pdfTel"_s, {{u"phone"_s, phoneText(phone)}}),
                                  PdfTextStyle{.size = 10}),
                kLineGap);
        }
        const std::vector<LabelValue> items = purchaseItems();
        // With a page width of 500 the supplier wraps at 250 - 12 = 238, the labels start at 250
        // and the values at 346, with 154 left for them.
        const qreal column = m_document.width() / 2;
        const qreal supplierWidth = column - kColumnGap;
        qreal itemsHeight = 0;
        for (const LabelValue& item : items) {
            itemsHeight += itemHeight(item, column);
        }
        // The two columns are independent stacks, so the block is as high as the longer one.
        const qreal height = std::max(supplierLines.height(m_document, supplierWidth), itemsHeight);
        return PdfBlock{
            height, [=, this](qreal top) {
                supplierLines.draw(m_document, 0, top, supplierWidth);
                qreal y = top;
                for (const LabelValue& item : items) {
                    const qreal rowHeight = itemHeight(item, column);
                    m_document.drawText(
                        QRectF(column, y, kLabelWidth, rowHeight), item.label.text, item.label.style);
                    m_document.drawText(QRectF(column + kLabelWidth, y, column - kLabelWidth, rowHeight),
                        item.value.text, item.value.style);
                    y += rowHeight;
                }
            }};
    }

    PdfBlock tableHeader() const
    {
        const PdfTextStyle head{.size = 10, .bold = true, .color = Qt::white};
        PdfTextStyle headNumber = head;
        // Aligned like the figures below them, but without a forced direction, since the headings
        // are translated words.
        headNumber.align = PdfAlign::end;
        return m_table.row({text(trKey(u"purchases.pdfColProduct"_s), head),
                               text(trKey(u"purchases.pdfColQty"_s), headNumber),
                               text(trKey(u"purchases.pdfColUnitCost"_s), headNumber),
                               text(trKey(u"purchases.pdfColLineTotal"_s), headNumber)},
            kDark, QSizeF(6, 5));
    }

    // Cost and line total are printed as stored; nothing is multiplied here, so the row shows what
    // was recorded.
    PdfBlock lineRow(const PurchaseItem& line) const
    {
        const PdfTextStyle plain{.size = 10};
        const PdfTextStyle number = figure(PdfTextStyle{.size = 10, .align = PdfAlign::end});
        return m_table.row(
            {text(purchaseLineLabel(line, m_input.productNames), plain), text(plainQtyText(line.qty), number),
                text(formatMoney(line.unitCost), number), text(formatMoney(line.lineTotal), number)});
    }

    PdfBlock totalsBlock() const
    {
        const Purchase& purchase = m_input.purchase;
        const PdfTextStyle label{.size = 10};
        const PdfTextStyle amount = figure(PdfTextStyle{.size = 10});
        PdfTextStyle boldLabel = label;
        boldLabel.size = 12;
        boldLabel.bold = true;
        PdfTextStyle boldAmount = amount;
        boldAmount.size = 12;
        boldAmount.bold = true;
        std::vector<PdfTotalsLine> lines;
        // Tax has no line of its own and is counted into the subtotal shown: a subtotal of 1000
        // with 50 tax prints as 1050, and a discount of 100 then leads to a total of 950.
        lines.push_back({text(trKey(u"purchases.pdfSubtotal"_s), label),
            text(formatMoney(purchase.subtotal + purchase.taxAmount), amount)});
        // Without a discount the line is left out. The stored amount is positive, so the minus
        // sign is added here.
        if (purchase.discountAmount >= 1) {
            lines.push_back({text(trKey(u"purchases.pdfDiscount"_s), label),
                text(u"-"_s + formatMoney(purchase.discountAmount), amount)});
        }
        lines.push_back(PdfTotalsLine::divider());
        lines.push_back(
            {text(trKey(u"purchases.pdfTotal"_s), boldLabel), text(formatMoney(purchase.total), boldAmount)});
        lines.push_back(
            {text(trKey(u"purchases.pdfPaid"_s), label), text(formatMoney(purchase.paidAmount), amount)});
        // Never below zero: a total of 950 with 600 paid leaves 350, with 1000 paid it shows 0 and
        // not -50. The type is spelled out because the literal 0 is an int and `std::max` needs
        // both arguments alike.
        lines.push_back({text(trKey(u"purchases.pdfBalanceDue"_s), boldLabel),
            text(formatMoney(std::max<qint64>(purchase.total - purchase.paidAmount, 0)), boldAmount)});
        return pdfTotalsBlock(m_document, std::move(lines), std::min(kTotalsWidth, m_document.width()));
    }

    // Heading and notes form one block, whatever their length. The stack is copied into the
    // callback because the local one is gone by the time it draws.
    PdfBlock notesBlock(const QString& notes) const
    {
        TextStack stack;
        stack.add(text(trKey(u"purchases.pdfNotes"_s), PdfTextStyle{.size = 10, .bold = true}), 4);
        stack.add(text(notes, PdfTextStyle{.size = 10}));
        const qreal height = stack.height(m_document, m_document.width());
        return PdfBlock{
            height, [this, stack](qreal top) { stack.draw(m_document, 0, top, m_document.width()); }};
    }

    const PurchasePdfInput& m_input;
    PdfDocument& m_document;
    std::optional<QFont> m_font;
    PdfTable m_table;
};

// The walk-in party has only a name, so `informationBlock` leaves out its address and phone lines.
PurchasePdfParty shownSupplier(const Purchase& purchase, const PurchasePdfParty& supplier)
{
    if (!purchase.supplierId || supplier.name.trimmed().isEmpty()) {
        return PurchasePdfParty{trKey(u"purchases.walkInCash"_s)};
    }
    return supplier;
}

} // namespace

QByteArray buildPurchasePdf(const QList<PurchaseItem>& lines, const QHash<QString, QString>& productNames,
    const Purchase& purchase, const PurchasePdfParty& store, const PurchasePdfParty& supplier)
{
    const std::optional<QFont> font = loadPdfFont();
    const QString title = trKey(u"purchases.pdfTitle"_s);
    // The title is the probe for the interface language, so the page turns with the translation
    // and needs no setting of its own.
    const Qt::LayoutDirection direction = containsArabic(title) ? Qt::RightToLeft : Qt::LeftToRight;
    const PdfDocumentSetup setup{.title = title + u" "_s + purchase.purchaseNo,
        .author = store.name,
        .margins = QMarginsF(kMargin, kMargin, kMargin, kMargin),
        .direction = direction,
        .fonts = loadPdfFonts()};
    const PurchasePdfInput input{lines, productNames, purchase, store, shownSupplier(purchase, supplier)};
    // `input` and `font` are locals captured by reference, so this callback may run only during
    // the call to `write`.
    return PdfDocument::write(setup, [&input, &font, direction](PdfDocument& document) {
        const PurchaseLayout layout(input, document, font);
        // At the right edge of the page in either direction.
        PdfTextStyle footer{.size = kFooterSize,
            .color = kCaption,
            .align = direction == Qt::RightToLeft ? PdfAlign::start : PdfAlign::end};
        const PdfRunningText running{
            .style = footer,
            .space = kFooterSpace,
            .footer =
                [](int page, int count) {
                    return trKey(u"purchases.pdfPageOf"_s,
                        {{u"page"_s, QString::number(page)}, {u"count"_s, QString::number(count)}});
                },
        };
        document.flow(layout.blocks(), running);
    });
}

// Takes its arguments by value, since a coroutine would otherwise hold references to the caller's
// objects while the dialog is open.
QCoro::Task<bool> savePurchasePdf(QList<PurchaseItem> lines, QHash<QString, QString> productNames,
    Purchase purchase, PurchasePdfParty store, PurchasePdfParty supplier)
{
    // Looked up before the PDF is built, so a missing service fails without that work. Thrown
    // inside a coroutine, the error reaches the caller when the task is awaited.
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        throw std::logic_error("no dialog service to print the purchase with");
    }
    const QByteArray pdf = buildPurchasePdf(lines, productNames, purchase, store, supplier);
    // The pages are already laid out, so the same bytes are returned whatever page layout is asked
    // for. The callback keeps its own `QByteArray`, which shares the data rather than duplicating
    // it.
    co_return co_await dialogs->printPdf(
        u"Purchase_"_s + purchase.purchaseNo, [pdf](const QPageLayout&) { return pdf; });
}

} // namespace zavod
