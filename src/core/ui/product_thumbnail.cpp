/*
 * Loads a picture file into a small square preview and paints it with rounded corners.
 * setImageFile() decodes once and keeps the result, so painting never touches the disk. A null
 * image is the one sign of "no picture", whether the path was empty, the file missing or the
 * decoding failed, and paintEvent() then draws the placeholder.
 */
#include "core/ui/product_thumbnail.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

namespace {

// Decodes `path` scaled so that it covers a `side` square, or a null image.
QImage decodeCovering(const QString& path, int side)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Some formats cannot tell their size before decoding; those are read in full and reduced by
    // the last step.
    if (full.isValid() && !full.isEmpty()) {
        // For side 80, a 400 x 200 picture is decoded at 160 x 80. The size is the one before the
        // orientation is applied, which does no harm because the area to cover is square.
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

} // namespace

ProductThumbnail::ProductThumbnail(int size, int radius, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_radius(radius)
{
    setFixedSize(size, size);
}

void ProductThumbnail::setImageFile(const QString& filePath)
{
    m_file = filePath;
    m_image = decodeCovering(filePath, m_size * 2);
    update();
}

void ProductThumbnail::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(square, m_radius, m_radius);
    if (m_image.isNull()) {
        painter.fillPath(clip, theme.scheme.surfaceContainerHighest);
        const qreal icon = m_size / 2.0;
        paintGlyph(painter, QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon), IconGlyph::image,
            theme.scheme.onSurfaceVariant);
        return;
    }
    painter.setClipPath(clip);
    // Centre the covering image so that equal parts are cut from both sides.
    const QSizeF shown = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
    // A 160 x 80 image in a thumbnail of 40 is shown at 80 x 40 from x = -20, so the clip cuts 20
    // from each side.
    const QRectF target(
        (m_size - shown.width()) / 2, (m_size - shown.height()) / 2, shown.width(), shown.height());
    painter.drawImage(target, m_image);
}

} // namespace zavod
