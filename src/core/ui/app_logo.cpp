/*
 * Paints the logo centred in a box of fixed proportions, choosing one of two image resources by
 * the background. The constructor settles the box and with it the size hint; painting fits the box
 * into the widget's current size and decodes the image for that width. The decoded image is kept
 * until the needed width or the chosen artwork changes.
 */
#include "core/ui/app_logo.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// How each artwork file sits in the box: the file's own aspect ratio, how much wider than the
// box it is drawn (1 = exactly the box width) and its vertical alignment from -1 (top) to 1.
struct Artwork {
    qreal aspect;
    qreal widthScale;
    qreal alignY;
};

constexpr Artwork kDarkArtwork{1262.0 / 800.0, 1.0, 0.0};
constexpr Artwork kLightArtwork{1262.0 / 800.0, 1.0, 0.0};
constexpr int kMinDecodeWidth = 64;
constexpr int kMaxDecodeWidth = 4501;

} // namespace

AppLogo::AppLogo(std::optional<qreal> width, std::optional<qreal> height, bool onLight, QWidget* parent)
    : QWidget(parent)
    , m_box(boxSize(width, height))
    , m_onLight(onLight)
{
    setAccessibleName(u"ZAVOD POS"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Two given sides are used as they are, even off the ratio. A height of 100 alone gives a width of
// about 157.7, a width of 100 alone a height of about 63.4, and no side at all an empty box.
QSizeF AppLogo::boxSize(std::optional<qreal> width, std::optional<qreal> height)
{
    if (width && height) {
        return {*width, *height};
    }
    if (height) {
        return {*height * kAspectRatio, *height};
    }
    const qreal w = width.value_or(0.0);
    return {w, w / kAspectRatio};
}

QString AppLogo::assetPath(bool onLight)
{
    return onLight ? u":/assets/logos/logo_black.png"_s : u":/assets/logos/logo_white.png"_s;
}

void AppLogo::setOnLight(bool onLight)
{
    if (m_onLight == onLight) {
        return;
    }
    m_onLight = onLight;
    // The cache is keyed by width alone, so it must be reset when the artwork changes. Zero forces
    // a new decode because the decode width is at least 64.
    m_decoded = {};
    m_decodedWidth = 0;
    update();
}

QSize AppLogo::sizeHint() const
{
    return {qRound(m_box.width()), qRound(m_box.height())};
}

void AppLogo::paintEvent(QPaintEvent*)
{
    const Artwork& art = m_onLight ? kDarkArtwork : kLightArtwork;
    // Scaled to the widget's current size, which a layout may have narrowed.
    const qreal boxWidth = qMin<qreal>(width(), height() * m_box.width() / qMax<qreal>(1.0, m_box.height()));
    // A 200 × 100 box in a 100 × 100 widget is drawn 100 wide and 50 high, with 25 free above and
    // below. The lower bound of 1 avoids dividing by zero for an empty box.
    const qreal boxHeight = boxWidth * m_box.height() / qMax<qreal>(1.0, m_box.width());
    const QRectF box((width() - boxWidth) / 2.0, (height() - boxHeight) / 2.0, boxWidth, boxHeight);
    const qreal drawnWidth = box.width() / art.widthScale;
    const qreal drawnHeight = drawnWidth / art.aspect;

    // Counted in physical pixels to stay sharp on dense screens: 150 logical pixels at a ratio of
    // 2 decode at 300.
    const int decodeWidth
        = qBound(kMinDecodeWidth, int(std::ceil(devicePixelRatioF() * drawnWidth)), kMaxDecodeWidth);
    if (decodeWidth != m_decodedWidth) {
        QImageReader reader(assetPath(m_onLight));
        reader.setScaledSize(QSize(decodeWidth, qMax(1, qRound(decodeWidth / art.aspect))));
        m_decoded = reader.read();
        // Recorded even when reading failed, so a missing image is not read again on each paint at
        // the same width.
        m_decodedWidth = decodeWidth;
    }
    if (m_decoded.isNull()) {
        return;
    }
    const qreal x = box.center().x() - drawnWidth / 2.0;
    // Maps alignY to a share of the spare height: -1 gives 0 (top), 0 gives half, 1 gives all of
    // it (bottom).
    const qreal y = box.top() + (box.height() - drawnHeight) * (art.alignY + 1.0) / 2.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(box);
    painter.drawImage(QRectF(x, y, drawnWidth, drawnHeight), m_decoded);
}

} // namespace zavod
