/*
 * Draws a receipt as one picture and wraps it in ESC/POS commands. layoutRasterReceipt() turns the
 * receipt into an ordered list of blocks, rasterizeReceipt() adds up their heights, paints them
 * downwards and passes the picture through PNG, and buildRasterReceipt() puts the result after the
 * logo and before the feed and cut. The rasterizer comes in as a function, so that last step also
 * works with a replacement. Text direction is decided once in buildRasterReceipt() and handed down
 * to the rows and the item table. Nothing is kept between calls.
 */
#include "printing/raster_receipt.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "printing/escpos_generator.h"
#include "printing/printer_config.h"
#include "printing/raster_receipt_paragraph.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMostRasterRows = 0xFFFF;

// Text of nothing but whitespace counts as absent, so a blank field adds no empty line to the
// receipt.
bool isPresent(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

// Appends blocks to a layout in call order, which is their order on paper, and gives each row the
// text direction. It holds the layout by reference, so the layout must outlive it.
class Blocks {
public:
    Blocks(RasterLayout& out, bool rightToLeft)
        : m_out(out)
        , m_rightToLeft(rightToLeft)
    {
    }

    void text(const QString& text, bool bold = false, Qt::Alignment alignment = Qt::AlignHCenter)
    {
        m_out.push_back(std::make_unique<RasterTextBlock>(text, kRasterTextSize, bold, alignment));
    }
    void title(const QString& text)
    {
        m_out.push_back(std::make_unique<RasterTextBlock>(text, kRasterTitleSize, true, Qt::AlignHCenter));
    }
    void row(const QString& label, const QString& value, bool bold = false, qreal size = kRasterTextSize)
    {
        m_out.push_back(std::make_unique<RasterRowBlock>(label, value, bold, size, m_rightToLeft));
    }
    void rule(QChar character = u'-') { m_out.push_back(std::make_unique<RasterRuleBlock>(character)); }
    void add(std::unique_ptr<RasterBlock> block) { m_out.push_back(std::move(block)); }

private:
    RasterLayout& m_out;
    bool m_rightToLeft;
};

std::unique_ptr<RasterItemTable> itemTable(
    const Receipt& receipt, const ReceiptLabels& labels, bool rightToLeft)
{
    // The second value is the column's share of the width; the four add up to 1 (0.36 + 0.15 +
    // 0.23 + 0.26), so widening one means narrowing another.
    std::array<RasterTableColumn, 4> columns{{
        {labels.item, 0.36, Qt::AlignLeft, false},
        {labels.qty, 0.15, Qt::AlignHCenter, true},
        {labels.price, 0.23, Qt::AlignRight, true},
        {labels.lineTotal, 0.26, Qt::AlignRight, true},
    }};
    QList<RasterTableRow> rows;
    // The headings go in as an ordinary first row, which makes the row list non-empty even for a
    // receipt without lines.
    rows.append({{labels.item, labels.qty, labels.price, labels.lineTotal}, false});
    for (const ReceiptLine& line : receipt.lines) {
        rows.append(
            {{line.name, formatQuantity(line.qty), formatMoney(line.unitPrice), formatMoney(line.total)},
                false});
        // Variants and add-ons become rows of their own under their line, marked by the true flag.
        // They leave the line total empty, since the total stands in the main row.
        if (isPresent(line.variantName)) {
            rows.append({{*line.variantName, {}, {}, {}}, true});
        }
        for (const LineAddon& addon : line.addons) {
            // An add-on with price 0 keeps its name but shows an empty price cell instead of a
            // zero amount.
            rows.append(
                {{u"+ "_s + addon.name, {}, addon.price != 0 ? formatMoney(addon.price) : QString(), {}},
                    true});
        }
    }
    return std::make_unique<RasterItemTable>(std::move(columns), std::move(rows), rightToLeft);
}

} // namespace

RasterLayout layoutRasterReceipt(const Receipt& receipt, const ReceiptLabels& labels, const QString& language,
    bool rightToLeft, bool showBarcode, int width)
{
    RasterLayout layout;
    Blocks b(layout, rightToLeft);
    const Qt::Alignment startSide = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // A receipt without order info gets a default one, so the checks below can read its fields
    // directly. The order type title tests the original optional instead, and is left out when
    // there was none.
    const ReceiptOrderInfo info = receipt.orderInfo.value_or(ReceiptOrderInfo());

    b.title(receipt.storeName);
    if (isPresent(receipt.storeAddress)) {
        b.text(*receipt.storeAddress);
    }
    if (isPresent(receipt.storePhone)) {
        // Isolated like the order phone: in an Arabic line the digit groups would otherwise swap.
        b.text(labels.tel + u": "_s + ltrIsolate(*receipt.storePhone));
    }
    if (isPresent(receipt.header)) {
        b.text(*receipt.header);
    }
    b.rule();
    if (receipt.isReturn) {
        b.text(labels.returnReceipt, true);
    }
    if (receipt.isBill) {
        b.text(labels.billTitle, true);
    }
    if (receipt.orderInfo) {
        b.title(labels.orderTypeTitle(info));
    }
    b.row(receipt.isBill ? labels.order : labels.invoice, receipt.number);
    // The order row appears only when it adds something: a bill already shows its number under
    // that label, and a label equal to the receipt number would print the same value twice.
    if (!receipt.isBill && !info.orderLabel.trimmed().isEmpty() && info.orderLabel != receipt.number) {
        b.row(labels.order, info.orderLabel);
    }
    b.row(labels.date, formatDateTime12h(receipt.date, language));
    b.row(labels.cashier, receipt.cashierName);
    if (isPresent(info.waiterName)) {
        b.row(labels.waiter, *info.waiterName);
    }
    if (info.guests > 0) {
        b.row(labels.guests, QString::number(info.guests));
    }
    if (isPresent(receipt.customerName)) {
        b.row(labels.customer, *receipt.customerName);
    }
    if (isPresent(info.phone)) {
        b.row(labels.phone, ltrIsolate(*info.phone));
    }
    if (isPresent(info.address)) {
        b.text(labels.address + u": "_s + *info.address, false, startSide);
    }
    if (isPresent(info.notes)) {
        b.text(labels.notes + u": "_s + *info.notes, true, startSide);
    }
    b.add(itemTable(receipt, labels, rightToLeft));
    b.row(labels.subtotal, formatMoney(receipt.subtotal));
    if (receipt.discount != 0) {
        b.row(labels.discount, u"-"_s + formatMoney(receipt.discount));
    }
    b.rule(u'=');
    b.row(
        receipt.isReturn ? labels.refund : labels.total, formatMoney(receipt.total), true, kRasterTitleSize);
    if (receipt.isBill) {
        b.text(labels.billTitle, true);
    }
    // The change row depends on there being payments; a change below 1, zero included, is left
    // out.
    if (!receipt.payments.isEmpty()) {
        b.rule();
        for (const auto& [label, amount] : receipt.payments) {
            b.row(label, formatMoney(amount));
        }
        if (receipt.change >= 1) {
            b.row(labels.change, formatMoney(receipt.change));
        }
    }
    if (isPresent(receipt.footer)) {
        b.rule();
        b.text(*receipt.footer);
    }
    if (showBarcode) {
        // The barcode is dropped without an error when the value cannot be encoded or when
        // barcodeModuleWidth() finds no positive module width for this paper.
        if (std::optional<RasterBarcode> barcode = rasterBarcode(receipt.barcodeValue());
            barcode && barcodeModuleWidth(*barcode, width) > 0) {
            b.add(std::make_unique<RasterBarcodeBlock>(std::move(*barcode), width));
        }
    }
    return layout;
}

QImage rasterizeReceipt(const Receipt& receipt, const ReceiptLabels& labels,
    const std::optional<QString>& language, bool rightToLeft, bool showBarcode, int width)
{
    const QString code = language.value_or(rightToLeft ? u"ar"_s : u"en"_s);
    const RasterLayout layout = layoutRasterReceipt(receipt, labels, code, rightToLeft, showBarcode, width);
    const qreal content = width - 2 * kRasterMargin;
    // Measures before painting, because the image needs its height up front. With margins of 8,
    // blocks of 100.5 and 40 give 156.5, rounded up to 157 rows so that the last fraction is not
    // cut off.
    qreal total = 2 * kRasterMargin;
    for (const auto& block : layout) {
        total += block->height(content);
    }
    const int height = static_cast<int>(std::ceil(total));

    // Declared outside the inner scope, which releases the uncompressed drawing before the PNG is
    // decoded, so two full-size pictures are not held at once.
    QByteArray png;
    {
        QImage drawing(width, height, QImage::Format_RGB32);
        // QImage reports an invalid size or a failed allocation as a null image, not as an
        // exception, so it is tested before painting.
        if (drawing.isNull()) {
            throw std::runtime_error("Failed to encode rasterized receipt to PNG.");
        }
        useRasterTextResolution(drawing);
        // A new QImage holds uninitialised pixels; without the fill, the gaps between blocks would
        // print as noise.
        drawing.fill(Qt::white);
        QPainter painter(&drawing);
        qreal y = kRasterMargin;
        for (const auto& block : layout) {
            // Each block returns how far it moved down. This must agree with its height() above,
            // or the last blocks run off the bottom edge.
            y += block->paint(painter, y, content);
        }
        painter.end();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!drawing.save(&buffer, "PNG") || png.isEmpty()) {
            throw std::runtime_error("Failed to encode rasterized receipt to PNG.");
        }
    }
    QImage picture;
    if (!picture.loadFromData(png, "PNG") || picture.isNull()) {
        throw std::runtime_error("Failed to decode rasterized receipt PNG.");
    }
    return picture;
}

void appendRasterPicture(EscPosGenerator& generator, const QImage& picture)
{
    if (picture.height() <= kMostRasterRows) {
        generator.rasterImage(picture);
        return;
    }
    // Cuts the picture into consecutive bands: 70,000 rows become one of 65,535 and one of 4,465.
    // The minimum keeps copy() from reaching past the end, where it would add blank rows.
    for (int top = 0; top < picture.height(); top += kMostRasterRows) {
        generator.rasterImage(
            picture.copy(0, top, picture.width(), std::min(kMostRasterRows, picture.height() - top)));
    }
}

QByteArray buildRasterReceipt(const Receipt& receipt, const PrinterConfig& config,
    const EscPosCapabilityProfile& profile, const QByteArray& logoBytes,
    const std::optional<QString>& language, const ReceiptRasterizer& rasterizer)
{
    return buildRasterReceipt(
        receipt, ReceiptLabels::translated(), config, profile, logoBytes, language, rasterizer);
}

QByteArray buildRasterReceipt(const Receipt& receipt, const ReceiptLabels& labels,
    const PrinterConfig& config, const EscPosCapabilityProfile& profile, const QByteArray& logoBytes,
    const std::optional<QString>& language, const ReceiptRasterizer& rasterizer)
{
    EscPosGenerator g(profile, config.paperWidthMm);
    g.reset();
    // The logo arrives as finished printer commands and is appended unchanged; without a logo the
    // array is empty and adds nothing.
    g.append(logoBytes);
    // An absent language compares unequal to "ar", so it gives left to right.
    const bool rightToLeft = language == u"ar"_s;
    const Receipt filled = receipt.withPrinterDefaults(config);
    const int width = config.paper().printableDots;
    // The picture is made at the paper's printable width and no later step rescales it here, so a
    // replacement rasterizer has to respect the width it is given.
    appendRasterPicture(g, rasterizer(filled, labels, language, rightToLeft, config.showBarcode, width));
    g.feed(1);
    if (config.autoCut) {
        g.cut();
    }
    return g.bytes();
}

} // namespace zavod
