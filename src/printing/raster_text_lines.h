#pragma once

#include <QList>
#include <QString>

#include <optional>

class QImage;

namespace zavod {

// Where a single-column line sits; start and end follow the reading direction of the picture.
enum class RasterTextAlign { start, center, end };

// One line of a text picture: a paragraph, a two-column row (label and value) or a rule.
struct LabelRasterLine {
    QString text; // the row's label when `trailingText` is given
    bool bold = false;
    double scale = 1.0; // the font is 23 px times this
    RasterTextAlign align = RasterTextAlign::start; // single-column lines only
    std::optional<QString> trailingText; // the value of a two-column row
    bool separator = false; // a black rule; the texts are ignored

    static LabelRasterLine rule()
    {
        LabelRasterLine line;
        line.separator = true;
        return line;
    }

    bool operator==(const LabelRasterLine&) const = default;
};

// The lines as one white picture `width` dots wide with 8-dot margins, for the generator's raster
// command. Each paragraph runs right to left when it holds Arabic script; `rightToLeft` mirrors the
// alignments and puts a row's label on the right half. A paragraph wraps at its width without a
// line limit. Throws std::runtime_error when the picture cannot be encoded or decoded.
QImage rasterizeTextLines(const QList<LabelRasterLine>& lines, int width, bool rightToLeft = false);

} // namespace zavod
