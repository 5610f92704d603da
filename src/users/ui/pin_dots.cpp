/*
 * Draws a row of dots whose fill fades in and out as the count changes. setFilledCount() compares
 * the new target of each dot with the old one and starts an animation where they differ. The
 * animations write into m_levels and request repaints, and paintEvent() reads nothing but those
 * levels. So m_targets holds where a dot is heading and m_levels what it looks like now.
 */
#include "users/ui/pin_dots.h"

#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

namespace {
constexpr qreal kDiameter = 16.0;
constexpr qreal kGap = 16.0;
constexpr qreal kBorder = 1.6;
} // namespace

PinDots::PinDots(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int i = 0; i < kDotCount; ++i) {
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(kFadeMs);
        // The index is captured by value, so each animation keeps writing to its own dot after the
        // loop has ended.
        connect(fade, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& value) {
            m_levels.at(static_cast<size_t>(i)) = value.toReal();
            update();
        });
        m_fades.at(static_cast<size_t>(i)) = fade;
    }
}

void PinDots::setFilledCount(int count)
{
    m_filled = qBound(0, count, kDotCount);
    for (int i = 0; i < kDotCount; ++i) {
        const auto index = static_cast<size_t>(i);
        const qreal target = i < m_filled ? 1.0 : 0.0;
        // A dot already heading for this value is skipped, so fast typing does not restart a fade
        // that is under way. Comparing exactly is fine because targets are only ever 0.0 or 1.0.
        if (m_targets.at(index) == target) {
            continue;
        }
        m_targets.at(index) = target;
        QVariantAnimation* fade = m_fades.at(index);
        fade->stop();
        // Starting from the present level avoids a jump: a dot caught at 0.4 while filling fades
        // back from 0.4, not from 1.0.
        fade->setStartValue(m_levels.at(index));
        fade->setEndValue(target);
        if (isVisible()) {
            fade->start();
        } else {
            // While hidden there is no fade to see, so the level is set at once and the dots are
            // right when first shown.
            m_levels.at(index) = target;
        }
    }
    update();
}

QSize PinDots::sizeHint() const
{
    const qreal width = kDotCount * kDiameter + (kDotCount - 1) * kGap;
    // Six dots and five gaps of 16 make 176, so the hint is 180 by 24 with the small margin around
    // the row.
    return {qRound(width) + 4, qRound(kDiameter) + 8};
}

void PinDots::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rowWidth = kDotCount * kDiameter + (kDotCount - 1) * kGap;
    const qreal left = (width() - rowWidth) / 2.0;
    const qreal y = (height() - kDiameter) / 2.0;
    // The first dot sits at the start of the row, as digits are typed in reading order.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < kDotCount; ++i) {
        const qreal level = m_levels.at(static_cast<size_t>(i));
        // In a right-to-left layout the slots are counted from the other end: dot 0 goes to slot
        // 5, the rightmost.
        const int slot = rtl ? kDotCount - 1 - i : i;
        const QRectF dot(left + slot * (kDiameter + kGap), y, kDiameter, kDiameter);
        painter.setPen(QPen(level > 0.5 ? theme.scheme.primary : theme.fixed.fieldBorder, kBorder));
        painter.setBrush(withOpacity(theme.scheme.primary, level));
        // The outline is drawn centred on the ellipse's edge, so the ellipse shrinks by half the
        // border to keep the stroke within the dot's square.
        painter.drawEllipse(dot.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2));
    }
}

} // namespace zavod
