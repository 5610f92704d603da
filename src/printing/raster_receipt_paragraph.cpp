/*
 * Measures, wraps and draws one paragraph with `QTextLayout`, against a fixed resolution so that
 * sizes do not depend on the screen. The constructor settles the direction and calls `layOut`,
 * which stores the lines and their total height; `fitted` repeats that at smaller sizes, and
 * `paint` only draws the stored lines. Copies of a paragraph share one layout object, so `layOut`
 * makes a new one instead of changing it.
 */
#include "printing/raster_receipt_paragraph.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// 96 dots per inch: the dots per metre that `QImage` rounds back to exactly 96.
constexpr int kDotsPerMetre = 3780;
// A paragraph that starts at or below this size is never shrunk.
constexpr qreal kSmallestFittedSize = 12.0;
constexpr int kMostFitSteps = 6;

// At 96 dots per inch, 23 pixels become 23 * 72 / 96 = 17.25 points.
QFont paragraphFont(qreal pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"Noto Sans"_s, u"Noto Sans Arabic"_s, u"DejaVu Sans"_s});
    // QFont takes whole pixel sizes only; points convert exactly at the device's resolution.
    font.setPointSizeF(pixelSize * 72.0 / rasterTextDevice().logicalDpiY());
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool inArabicBlock(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

} // namespace

// One match is enough: a single Arabic letter or Arabic-Indic digit in Latin text turns the whole
// paragraph right to left.
bool hasArabicScript(const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        if (inArabicBlock(c)) {
            return true;
        }
    }
    return false;
}

const QPaintDevice& rasterTextDevice()
{
    // Built once on first use. One pixel is enough, since only the resolution is read.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(kDotsPerMetre);
        image.setDotsPerMeterY(kDotsPerMetre);
        return image;
    }();
    return device;
}

void useRasterTextResolution(QImage& image)
{
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
}

RasterParagraph::RasterParagraph(
    const QString& text, qreal size, bool bold, Qt::Alignment alignment, qreal width)
    : m_text(text)
    , m_size(size)
    , m_bold(bold)
    , m_alignment(alignment | Qt::AlignAbsolute)
    , m_width(width)
    , m_rightToLeft(hasArabicScript(text))
{
    layOut();
}

// Text that is still too wide at the smallest size or after the last step wraps, so the result can
// have more than one line.
RasterParagraph RasterParagraph::fitted(
    const QString& text, qreal size, bool bold, Qt::Alignment alignment, qreal width)
{
    RasterParagraph paragraph(text, size, bold, alignment, width);
    for (int step = 0; step < kMostFitSteps; ++step) {
        const qreal needed = paragraph.singleLineWidth();
        if (needed <= width + 0.01 || paragraph.m_size <= kSmallestFittedSize) {
            break;
        }
        // Size 23 with 250 dots needed and 200 available gives 18.4, rounded down to 18. The
        // result is measured again, as widths need not shrink exactly in proportion.
        qreal next = std::floor(paragraph.m_size * width / needed * 2.0) / 2.0;
        if (next >= paragraph.m_size) {
            next = paragraph.m_size - 0.5;
        }
        paragraph.m_size = std::max(kSmallestFittedSize, next);
        // Keeps the stored lines and height in step with the new size.
        paragraph.layOut();
    }
    return paragraph;
}

void RasterParagraph::layOut()
{
    m_layout = std::make_shared<QTextLayout>(m_text, paragraphFont(m_size, m_bold), &rasterTextDevice());
    QTextOption option(m_alignment);
    // A word wider than the paragraph is broken inside the word rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_height = y;
}

int RasterParagraph::lineCount() const
{
    return m_layout->lineCount();
}

// Measures in a separate layout, so the stored lines stay as they are.
qreal RasterParagraph::singleLineWidth() const
{
    QTextLayout measure(m_text, paragraphFont(m_size, m_bold), &rasterTextDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    measure.setTextOption(option);
    measure.beginLayout();
    QTextLine line = measure.createLine();
    qreal width = 0;
    if (line.isValid()) {
        // Asking for all characters instead of a width lets the line grow as long as the text
        // needs.
        line.setNumColumns(static_cast<int>(m_text.size()));
        width = line.naturalTextWidth();
    }
    measure.endLayout();
    return width;
}

// `topLeft` is the corner of the paragraph's full-width box; the alignment is already part of the
// stored lines.
void RasterParagraph::paint(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    painter.setPen(Qt::black);
    m_layout->draw(&painter, topLeft);
    painter.restore();
}

} // namespace zavod
