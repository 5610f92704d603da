/*
 * Paints the picture, stock badge and options mark of a product card, each as a widget without
 * children. The picture widget first stores just a file path; paintEvent() and showsPlaceholder()
 * decode it on demand through decodeFor(), which keeps the image until another size is wanted. The
 * badge fixes its text at construction and takes its width from it.
 */
#include "pos/ui/product_tile_parts.h"

#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/product_grid_layout.h"
#include "pos/ui/till_look.h"
#include "products/product_image_service.h"
#include "products/product_units.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPictureRadius = 6;
constexpr qreal kPlaceholderIcon = 30;
constexpr int kBadgePaddingH = 6;
constexpr int kBadgeHeight = 18;

QFont badgeFont()
{
    return till::font(10.5, QFont::Bold);
}

} // namespace

ProductTileImage::ProductTileImage(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProductTileImage::setImagePath(const std::optional<QString>& imagePath)
{
    std::optional<QString> file;
    // Without a registered picture service the path stays empty, which leads to the placeholder.
    if (const ProductImageService* pictures = services().find<ProductImageService>()) {
        file = pictures->resolveFile(imagePath);
    }
    m_file = file.value_or(QString());
    m_image = QImage();
    // Forgets the decoded size too: otherwise decodeFor() would take a new picture of the same
    // size as done and leave the image null.
    m_decodedSide = 0;
    update();
}

bool ProductTileImage::showsPlaceholder() const
{
    if (m_file.isEmpty()) {
        return true;
    }
    // Decodes here so that the answer is right even before the first paint. The side is computed
    // as in paintEvent(), so both share one decoding.
    decodeFor(ProductGridLayout::pictureDecodeSide(qMin(width(), height()), devicePixelRatioF()));
    return m_image.isNull();
}

void ProductTileImage::decodeFor(int side) const
{
    if (m_file.isEmpty() || side == m_decodedSide) {
        return;
    }
    // Noted before the file is read, so a missing or broken file is not tried again at each
    // repaint of the same size.
    m_decodedSide = side;
    m_image = QImage();
    if (!QFileInfo(m_file).isFile()) {
        return;
    }
    QImageReader reader(m_file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A 4000 by 3000 picture with side 300 is read as 300 by 225. The size is the one before the
    // automatic rotation, but the target is a square, so a turned picture fits as well. When the
    // reader cannot tell the size, the picture is read at full size.
    if (full.isValid() && !full.isEmpty()) {
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio));
    }
    m_image = reader.read();
}

void ProductTileImage::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, kPictureRadius, kPictureRadius);
    if (!m_file.isEmpty()) {
        decodeFor(
            ProductGridLayout::pictureDecodeSide(qMin(area.width(), area.height()), devicePixelRatioF()));
    }
    // Null covers no path, a missing file and a failed decoding alike.
    if (m_image.isNull()) {
        painter.fillPath(clip, theme.scheme.surfaceContainerHighest);
        const QRectF icon((area.width() - kPlaceholderIcon) / 2, (area.height() - kPlaceholderIcon) / 2,
            kPlaceholderIcon, kPlaceholderIcon);
        paintGlyph(painter, icon, IconGlyph::package, withOpacity(theme.scheme.onSurfaceVariant, 0.6));
        return;
    }
    // This fill stays visible in the bands beside a picture that is not square: in an area of 120
    // by 120, an image of 300 by 225 is drawn 120 by 90, starting at y 15.
    painter.fillPath(clip, theme.scheme.surfaceContainerLow);
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2,
        shown.width(), shown.height());
    painter.drawImage(target, m_image);
}

ProductTileFooter::ProductTileFooter(double stockQty, const QString& unit, bool low, QWidget* parent)
    : QWidget(parent)
    , m_text(ltrIsolate(formatGroupedQty(stockQty)) + u' ' + unitLabel(unit))
    , m_low(low)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before the resize below, since sizeHint() measures the text in the widget's font.
    setFont(badgeFont());
    resize(sizeHint());
}

QSize ProductTileFooter::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(m_text) + 2 * kBadgePaddingH, kBadgeHeight};
}

void ProductTileFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_low ? till::kLowStockFill : till::kInStockFill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(m_low ? till::kLowStockInk : till::kInStockInk);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

HasOptionsMark::HasOptionsMark(QWidget* parent)
    : QWidget(parent)
{
    // The mark does not let mouse events through as the picture and badge do: the tooltip needs
    // the cursor to be over this widget.
    setToolTip(trKey(u"pos.options.hasOptions"_s));
    resize(sizeHint());
}

void HasOptionsMark::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.scheme.surface, 0.92));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    // Three pixels off each side of the 20 by 20 mark leave a glyph of 14 by 14.
    paintGlyph(painter, QRectF(rect()).adjusted(3, 3, -3, -3), IconGlyph::tune, theme.scheme.primary);
}

} // namespace zavod
