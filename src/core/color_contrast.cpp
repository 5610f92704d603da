/*
 * Measures the contrast between two colours and moves a text colour towards black or white until
 * it can be read. Luminance is summed from linearised channels, the ratio is built from two
 * luminances, and the search for a readable ink tests mixed colours against that ratio. Nothing
 * here keeps state.
 */
#include "core/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace zavod {

namespace {

qreal linearChannel(qreal value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor& from, const QColor& to, qreal amount)
{
    // Alpha is not carried over: the result is opaque whatever the two inputs were.
    const auto channel
        = [amount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(
        channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

} // namespace

qreal relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blendOver(const QColor& color, qreal opacity, const QColor& background)
{
    return mix(background.toRgb(), color.toRgb(), std::clamp(opacity, 0.0, 1.0));
}

QColor readableInk(const QColor& ink, const QColor& background, qreal minRatio)
{
    const QColor opaque = ink.toRgb();
    if (contrastRatio(opaque, background) >= minRatio) {
        return opaque;
    }
    // At luminance 0.18 white reaches 1.05 / 0.23 = 4.57 and black 0.23 / 0.05 = 4.6, so the
    // chosen end meets the default ratio of 4.5 on either side.
    const QColor target = relativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // The ratio grows steadily on the way to the target: search the least move that reaches it.
    qreal low = 0.0;
    qreal high = 1.0;
    for (int step = 0; step < 16; ++step) {
        const qreal middle = (low + high) / 2;
        if (contrastRatio(mix(opaque, target, middle), background) >= minRatio) {
            high = middle;
        } else {
            low = middle;
        }
    }
    // The last amount that passed, or still 1.0, the pure target, when no mix reached the ratio.
    return mix(opaque, target, high);
}

} // namespace zavod
