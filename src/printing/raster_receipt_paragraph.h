#pragma once

#include <QPointF>
#include <QString>
#include <Qt>

#include <memory>

class QImage;
class QPainter;
class QPaintDevice;
class QTextLayout;

namespace zavod {

// True when a code point of the text (surrogate pairs combined) is in one of the Arabic blocks:
// U+0600–06FF, U+0750–077F, U+08A0–08FF, U+FB50–FDFF or U+FE70–FEFF.
bool hasArabicScript(const QString& text);

// The device that fixes how many pixels a font size gives; pictures painted with paragraphs use
// its resolution, so one pixel of a paragraph is one dot of the picture.
const QPaintDevice& rasterTextDevice();
// Gives `image` the resolution of `rasterTextDevice`.
void useRasterTextResolution(QImage& image);

// One black paragraph of a receipt picture: the interface font at `size` pixels, bold or regular,
// wrapped at `width` without a line limit, right to left when it holds Arabic script. Alignments
// are absolute: left stays left in a right-to-left paragraph.
class RasterParagraph {
public:
    RasterParagraph(const QString& text, qreal size, bool bold, Qt::Alignment alignment, qreal width);

    // A paragraph that shrinks to stay on one line: up to six times, while the text needs more
    // than `width` (+ 0.01) on one line and the size is above 12, the size goes down in half
    // pixels in proportion to the overflow, never below 12.
    static RasterParagraph fitted(
        const QString& text, qreal size, bool bold, Qt::Alignment alignment, qreal width);

    qreal size() const { return m_size; }
    qreal height() const { return m_height; }
    int lineCount() const;
    bool isRightToLeft() const { return m_rightToLeft; }
    // The width the text needs on one line at this size.
    qreal singleLineWidth() const;

    void paint(QPainter& painter, QPointF topLeft) const;

private:
    void layOut();

    QString m_text;
    qreal m_size;
    bool m_bold;
    Qt::Alignment m_alignment;
    qreal m_width;
    bool m_rightToLeft;
    std::shared_ptr<QTextLayout> m_layout;
    qreal m_height = 0;
};

} // namespace zavod
