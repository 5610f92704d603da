/*
 * Turns a list of text lines into one picture. Every line is first laid out as a rule, a single
 * paragraph or a two-column row, and the advances are added up, because the picture's height must
 * be known before it can be created. The same laid-out lines are then painted with the same
 * advances, and the drawing is passed through PNG before it is returned.
 */
#include "printing/raster_text_lines.h"

#include "printing/raster_receipt_paragraph.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <stdexcept>
#include <variant>
#include <vector>

namespace zavod {

namespace {

constexpr qreal kMargin = 8.0;
constexpr qreal kBaseSize = 23.0;
constexpr qreal kLineGap = 4.0;
// A rule takes 14 dots: 6 blank, 2 black and 6 blank.
constexpr qreal kRuleAdvance = 14.0;
constexpr qreal kRuleOffset = 6.0;
constexpr qreal kRuleThickness = 2.0;

struct Rule { };

struct Single {
    RasterParagraph paragraph;
};

// Both paragraphs are laid out at half the content width and painted from the same top.
struct Row {
    RasterParagraph label;
    RasterParagraph value;
};

using Laid = std::variant<Rule, Single, Row>;

// Turns start and end into absolute sides. The direction is that of the picture, not of the script
// in the line, so an Arabic line in a left-to-right picture still starts on the left.
Qt::Alignment alignmentOf(RasterTextAlign align, bool rightToLeft)
{
    switch (align) {
    case RasterTextAlign::center:
        return Qt::AlignHCenter;
    case RasterTextAlign::end:
        return rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    case RasterTextAlign::start:
        break;
    }
    return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
}

// The order of the checks sets the priority: a separator ignores all texts, and a trailing text
// makes a row that ignores `align`. A scale of 2 gives 46 pixels.
Laid layOut(const LabelRasterLine& line, qreal content, bool rightToLeft)
{
    if (line.separator) {
        return Rule{};
    }
    const qreal size = kBaseSize * line.scale;
    // Tests whether a value was given, not whether it has text; an empty one still makes a row and
    // keeps the label to its half.
    if (line.trailingText) {
        const Qt::Alignment start = alignmentOf(RasterTextAlign::start, rightToLeft);
        const Qt::Alignment end = alignmentOf(RasterTextAlign::end, rightToLeft);
        return Row{RasterParagraph(line.text, size, line.bold, start, content / 2),
            RasterParagraph(*line.trailingText, size, line.bold, end, content / 2)};
    }
    return Single{RasterParagraph(line.text, size, line.bold, alignmentOf(line.align, rightToLeft), content)};
}

// Serves both the height sum and the painting steps, so the picture is exactly as tall as its
// lines need. In a row the taller side counts.
qreal advanceOf(const Laid& laid)
{
    if (std::holds_alternative<Rule>(laid)) {
        return kRuleAdvance;
    }
    if (const auto* single = std::get_if<Single>(&laid)) {
        return single->paragraph.height() + kLineGap;
    }
    const Row& row = std::get<Row>(laid);
    return std::max(row.label.height(), row.value.height()) + kLineGap;
}

void paint(QPainter& painter, const Laid& laid, qreal y, qreal width, bool rightToLeft)
{
    const qreal content = width - 2 * kMargin;
    if (std::holds_alternative<Rule>(laid)) {
        painter.fillRect(QRectF(kMargin, y + kRuleOffset, content, kRuleThickness), Qt::black);
    } else if (const auto* single = std::get_if<Single>(&laid)) {
        single->paragraph.paint(painter, QPointF(kMargin, y));
    } else {
        const Row& row = std::get<Row>(laid);
        const qreal left = kMargin;
        // On a 384-dot picture the content is 368 wide, so the right half starts at 8 + 184 = 192.
        const qreal right = kMargin + content / 2;
        row.label.paint(painter, QPointF(rightToLeft ? right : left, y));
        row.value.paint(painter, QPointF(rightToLeft ? left : right, y));
    }
}

} // namespace

QImage rasterizeTextLines(const QList<LabelRasterLine>& lines, int width, bool rightToLeft)
{
    const qreal content = width - 2 * kMargin;
    std::vector<Laid> laid;
    laid.reserve(static_cast<size_t>(lines.size()));
    qreal total = kMargin;
    for (const LabelRasterLine& line : lines) {
        laid.push_back(layOut(line, content, rightToLeft));
        total += advanceOf(laid.back());
    }
    // The sum already holds the top margin, and rounding up keeps a fractional last dot. One rule
    // gives 8 + 14 + 8 = 30 dots; an empty list gives 16.
    const int height = static_cast<int>(std::ceil(total + kMargin));

    // The picture goes through PNG so that the generator gets the same decoded form whatever
    // the painting backend left in memory; the drawing is released before decoding.
    QByteArray png;
    {
        QImage drawing(width, height, QImage::Format_RGB32);
        // An image that could not be created, for example at width 0, leaves `png` empty and ends
        // in the exception below.
        if (!drawing.isNull()) {
            // The paragraphs were measured at this resolution, so it is set before the painter
            // opens.
            useRasterTextResolution(drawing);
            drawing.fill(Qt::white);
            QPainter painter(&drawing);
            qreal y = kMargin;
            for (const Laid& each : laid) {
                paint(painter, each, y, width, rightToLeft);
                y += advanceOf(each);
            }
            // Painting must be finished before the image is saved.
            painter.end();
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!drawing.save(&buffer, "PNG")) {
                // Drops a partial write, so that the check below sees any failed save as empty.
                png.clear();
            }
        }
    }
    if (png.isEmpty()) {
        throw std::runtime_error("Failed to encode rasterized label text to PNG.");
    }
    QImage picture;
    if (!picture.loadFromData(png, "PNG") || picture.isNull()) {
        throw std::runtime_error("Failed to decode rasterized label text PNG.");
    }
    return picture;
}

} // namespace zavod
