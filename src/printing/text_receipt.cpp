/*
 * Builds a text receipt as printer commands, from store heading to optional cut, and encodes its
 * barcode. Text from the receipt and the settings passes through `latin1Safe` before it reaches
 * the generator, and two-column rows share a twelve-part grid. The barcode path splits the text
 * into Code 128 segments, derives both the data bytes and the symbol's width from them, and picks
 * a module width for the paper. A barcode that cannot be made is left out, and the rest of the
 * receipt still prints.
 */
#include "printing/text_receipt.h"

#include "core/formatting.h"
#include "core/money.h"
#include "printing/escpos_generator.h"
#include "printing/printer_config.h"

#include <QDebug>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Left column widths in twelfths of the line; `twoColumns` gives the right column the rest, so
// detail rows split 4 and 8, amounts 6 and 6, items 8 and 4.
constexpr int kDetailLabel = 4;
constexpr int kAmountLabel = 6;
constexpr int kItemLeft = 8;
constexpr int kMaxDataBytes = 255;

QString trimmedText(const std::optional<QString>& text)
{
    return text.value_or(QString()).trimmed();
}

bool isDigit(QChar c)
{
    // Only ASCII digits count, because set C pairs are computed by subtracting '0'.
    return c >= u'0' && c <= u'9';
}

EscPosStyle aligned(EscPosAlign align, bool bold = false)
{
    EscPosStyle style;
    style.align = align;
    style.bold = bold;
    return style;
}

const EscPosStyle kCentred = aligned(EscPosAlign::center);

void twoColumns(EscPosGenerator& g, int leftTwelfths, const QString& left, const QString& right,
    EscPosStyle leftStyle = {}, EscPosStyle rightStyle = aligned(EscPosAlign::right))
{
    g.row({{leftTwelfths, left, leftStyle}, {12 - leftTwelfths, right, rightStyle}});
}

void detailRow(EscPosGenerator& g, const QString& label, const QString& value)
{
    twoColumns(g, kDetailLabel, latin1Safe(label), latin1Safe(value));
}

void amountRow(EscPosGenerator& g, const QString& label, const QString& value)
{
    twoColumns(g, kAmountLabel, latin1Safe(label), latin1Safe(value));
}

} // namespace

QString latin1Safe(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 256) {
            c = u'?';
        }
    }
    return out;
}

// Set B values are character codes and set C values are two-digit numbers. "AB12345" becomes B
// with 65, 66, 49 and then C with 23, 45.
std::optional<QList<Code128Segment>> encodeCode128Segments(const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    for (QChar c : value) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            return std::nullopt;
        }
    }
    QList<Code128Segment> segments;
    const auto emit = [&segments](QChar set, int code) {
        // Neighbouring values in the same set share a segment, so a new one always means a set
        // change.
        if (segments.isEmpty() || segments.last().set != set) {
            segments.append({set, {}});
        }
        segments.last().values.append(code);
    };
    qsizetype i = 0;
    while (i < value.size()) {
        qsizetype run = 0;
        while (i + run < value.size() && isDigit(value.at(i + run))) {
            ++run;
        }
        // Only one character is taken, then the run is measured again. The rest of a short run is
        // shorter still, so it stays in set B too.
        if (run < 4) {
            emit(u'B', value.at(i).unicode());
            ++i;
            continue;
        }
        // Set C needs pairs, so a run of 5 gives its first digit to set B and leaves 4.
        if (run % 2 == 1) {
            emit(u'B', value.at(i).unicode());
            ++i;
            --run;
        }
        for (qsizetype end = i + run; i < end; i += 2) {
            emit(u'C', (value.at(i).unicode() - u'0') * 10 + (value.at(i + 1).unicode() - u'0'));
        }
    }
    return segments;
}

std::optional<int> code128ModuleCount(const QString& text)
{
    const std::optional<QList<Code128Segment>> segments = encodeCode128Segments(text);
    if (!segments) {
        return std::nullopt;
    }
    // Starts at 1 for the check character. The extra symbol per segment is the start code for the
    // first and the set change for later ones. "AB12345" has segments of 3 and 2 values, so 1 + 4
    // + 3 = 8 symbols and 11 * 8 + 13 = 101 modules.
    qsizetype symbols = 1;
    for (const Code128Segment& segment : *segments) {
        symbols += segment.values.size() + 1;
    }
    return static_cast<int>(11 * symbols + 13);
}

std::optional<QByteArray> code128EscPosData(const QString& text)
{
    const std::optional<QList<Code128Segment>> segments = encodeCode128Segments(text);
    if (!segments) {
        return std::nullopt;
    }
    QByteArray data;
    for (const Code128Segment& segment : *segments) {
        data.append('{').append(static_cast<char>(segment.set.unicode()));
        for (int code : segment.values) {
            data.append(static_cast<char>(code));
            // A single brace introduces a set selection, so a literal one is sent twice: "A{"
            // becomes "{BA{{".
            if (segment.set == u'B' && code == '{') {
                data.append('{');
            }
        }
    }
    return data;
}

int escPosBarcodeModuleWidth(int modules, int printableDots)
{
    if (modules <= 0) {
        return 0;
    }
    // The widest setting must leave 15% of the line free. On 576 dots the limit is 489.6, so 163
    // modules (489 dots) still get width 3 and 164 fall to width 2.
    if (modules * 3.0 <= 0.85 * printableDots) {
        return 3;
    }
    // Narrower settings only keep 4 dots free: on 576 dots, width 2 goes up to 286 modules and
    // width 1 up to 572.
    if (modules * 2 <= printableDots - 4) {
        return 2;
    }
    if (modules <= printableDots - 4) {
        return 1;
    }
    return 0;
}

QByteArray receiptBarcodeBytes(const EscPosGenerator& generator, const QString& text)
{
    const std::optional<QByteArray> data = code128EscPosData(text);
    const std::optional<int> modules = code128ModuleCount(text);
    // The limit applies to the encoded bytes, so set prefixes and doubled braces count as well as
    // the text.
    if (!data || !modules || data->size() > kMaxDataBytes) {
        return {};
    }
    const int moduleWidth = escPosBarcodeModuleWidth(*modules, generator.paper().printableDots);
    if (moduleWidth == 0) {
        return {};
    }
    // Built on a copy, so a failure leaves nothing half-written in the receipt.
    EscPosGenerator part = generator;
    // The copy already holds everything printed so far; cutting from this offset returns only the
    // feed and the barcode.
    const qsizetype start = part.bytes().size();
    try {
        part.feed(1);
        part.code128(*data, EscPosBarcodeOptions(moduleWidth == 1 ? 64 : 80, moduleWidth, 0));
    } catch (const std::exception& e) {
        qWarning().noquote() << u"PrinterService: barcode generation failed: "_s
                + QString::fromUtf8(e.what());
        return {};
    }
    return part.bytes().mid(start);
}

QByteArray buildTextReceipt(const Receipt& receipt, const PrinterConfig& config,
    const EscPosCapabilityProfile& profile, const QByteArray& logoBytes)
{
    EscPosGenerator g(profile, config.paperWidthMm);
    g.reset();
    g.append(logoBytes);

    EscPosStyle title = aligned(EscPosAlign::center, true);
    title.width = 2;
    title.height = 2;
    g.text(latin1Safe(receipt.storeName), title);
    if (const QString address = trimmedText(receipt.storeAddress); !address.isEmpty()) {
        g.text(latin1Safe(address), kCentred);
    }
    if (const QString phone = trimmedText(receipt.storePhone); !phone.isEmpty()) {
        g.text(u"Tel: "_s + latin1Safe(phone), kCentred);
    }
    // The receipt's own header wins, and a blank one falls back to the configured header. The
    // footer follows the same rule.
    QString header = trimmedText(receipt.header);
    if (header.isEmpty()) {
        header = config.receiptHeader;
    }
    if (!header.isEmpty()) {
        g.text(latin1Safe(header), kCentred);
    }
    g.rule();

    if (receipt.isReturn) {
        g.text(u"*** RETURN RECEIPT ***"_s, aligned(EscPosAlign::center, true));
    }
    if (receipt.isBill) {
        g.text(u"*** BILL - NOT PAID ***"_s, aligned(EscPosAlign::center, true));
    }
    const ReceiptOrderInfo info = receipt.orderInfo.value_or(ReceiptOrderInfo());
    if (receipt.orderInfo) {
        QString orderTitle = ReceiptLabels::english().orderTypeTitle(info);
        // The middle dot is within Latin-1, so `latin1Safe` would let it through; it is replaced
        // by a hyphen here.
        orderTitle.replace(u'\u00B7', u'-');
        g.text(latin1Safe(orderTitle), title);
    }
    // On a bill the main number is already labelled as the order, so the separate order row
    // appears only on invoices.
    detailRow(g, receipt.isBill ? u"Order"_s : u"Invoice"_s, receipt.number);
    if (!receipt.isBill && !info.orderLabel.trimmed().isEmpty()) {
        detailRow(g, u"Order"_s, info.orderLabel);
    }
    detailRow(g, u"Date"_s, formatDateTime12h(receipt.date, u"en"_s));
    detailRow(g, u"Cashier"_s, receipt.cashierName);
    if (const QString waiter = trimmedText(info.waiterName); !waiter.isEmpty()) {
        // The dereference is valid because a missing value reads as blank and never gets here; the
        // same holds for the optional fields below.
        detailRow(g, u"Waiter"_s, *info.waiterName);
    }
    if (!trimmedText(receipt.customerName).isEmpty()) {
        detailRow(g, u"Customer"_s, *receipt.customerName);
    }
    if (!trimmedText(info.phone).isEmpty()) {
        detailRow(g, u"Phone"_s, *info.phone);
    }
    if (!trimmedText(info.address).isEmpty()) {
        g.text(u"Address: "_s + latin1Safe(*info.address));
    }
    if (!trimmedText(info.notes).isEmpty()) {
        g.text(u"Notes: "_s + latin1Safe(*info.notes), aligned(EscPosAlign::left, true));
    }
    g.rule();

    twoColumns(g, kItemLeft, u"Item"_s, u"Total"_s, aligned(EscPosAlign::left, true),
        aligned(EscPosAlign::right, true));
    for (const ReceiptLine& line : receipt.lines) {
        g.text(latin1Safe(line.name));
        twoColumns(g, kItemLeft,
            latin1Safe(u"  "_s + formatQuantity(line.qty) + u" x "_s + formatMoney(line.unitPrice)),
            latin1Safe(formatMoney(line.total)));
        if (const QString variant = trimmedText(line.variantName); !variant.isEmpty()) {
            g.text(latin1Safe(u"    "_s + *line.variantName));
        }
        for (const LineAddon& addon : line.addons) {
            QString text = u"    + "_s + addon.name;
            // A free add-on prints its name without an amount.
            if (addon.price != 0) {
                text += u"  "_s + formatMoney(addon.price);
            }
            g.text(latin1Safe(text));
        }
    }
    g.rule();

    amountRow(g, u"Subtotal"_s, formatMoney(receipt.subtotal));
    if (receipt.discount != 0) {
        amountRow(g, u"Discount"_s, u"-"_s + formatMoney(receipt.discount));
    }
    g.rule(u'=');
    EscPosStyle totalLeft = aligned(EscPosAlign::left, true);
    totalLeft.height = 2;
    // Copied after bold and height are set, so both halves of the total row match and only the
    // alignment differs.
    EscPosStyle totalRight = totalLeft;
    totalRight.align = EscPosAlign::right;
    twoColumns(g, kAmountLabel, receipt.isReturn ? u"REFUND"_s : u"TOTAL"_s,
        latin1Safe(formatMoney(receipt.total)), totalLeft, totalRight);

    if (!receipt.payments.isEmpty()) {
        g.rule();
        for (const auto& [label, amount] : receipt.payments) {
            amountRow(g, label, formatMoney(amount));
        }
        // Change is printed only below a list of payments and only when positive.
        if (receipt.change > 0) {
            amountRow(g, u"Change"_s, formatMoney(receipt.change));
        }
    }
    QString footer = trimmedText(receipt.footer);
    if (footer.isEmpty()) {
        footer = config.receiptFooter;
    }
    if (!footer.isEmpty()) {
        g.rule();
        g.text(latin1Safe(footer), kCentred);
    }
    if (config.showBarcode) {
        // Passes the generator as it stands and appends just the returned bytes; an empty result
        // adds nothing.
        g.append(receiptBarcodeBytes(g, receipt.barcodeValue()));
    }
    g.feed(1);
    if (config.autoCut) {
        g.cut();
    }
    return g.bytes();
}

} // namespace zavod
