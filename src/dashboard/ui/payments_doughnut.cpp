#include "dashboard/ui/payments_doughnut.h"

#include "core/money.h"
#include "core/ui/theme.h"
#include "dashboard/ui/chart_painting.h"
#include "dashboard/ui/fit_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr double kGapPixels = 2;

// A 10-pixel square of a method's colour.
class Marker : public QWidget {
public:
    explicit Marker(const QColor& color)
        : m_color(color)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

} // namespace

PaymentsDoughnut::PaymentsDoughnut(QWidget* parent)
    : QWidget(parent)
{
    m_animation.setDuration(chart::kAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void PaymentsDoughnut::setMix(const PaymentMix& mix)
{
    m_mix = mix;
    m_animation.stop();
    m_animation.start();
    update();
}

void PaymentsDoughnut::paintEvent(QPaintEvent*)
{
    if (m_mix.total <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    const QPointF centre = QRectF(rect()).center();
    const QRectF outer(centre.x() - kRadius, centre.y() - kRadius, 2 * kRadius, 2 * kRadius);
    const QRectF inner(centre.x() - kHoleRadius, centre.y() - kHoleRadius, 2 * kHoleRadius, 2 * kHoleRadius);
    const bool several = m_mix.entries.size() > 1;
    // The gap as an angle at the middle of the ring.
    const double gapDegrees
        = several ? kGapPixels / ((kRadius + kHoleRadius) / 2) * 180 / std::numbers::pi : 0;
    double start = 90; // from twelve o'clock, clockwise
    QFont labelFont = activeTheme().font(10, QFont::Bold);
    painter.setFont(labelFont);
    for (const PaymentShare& entry : m_mix.entries) {
        const double sweep = 360.0 * static_cast<double>(entry.amount) / static_cast<double>(m_mix.total) * t;
        const double drawn = std::max(0.0, sweep - gapDegrees);
        QPainterPath section;
        section.arcMoveTo(outer, start - gapDegrees / 2);
        section.arcTo(outer, start - gapDegrees / 2, -drawn);
        section.arcTo(inner, start - gapDegrees / 2 - drawn, drawn);
        section.closeSubpath();
        painter.fillPath(section, entry.color);
        if (!entry.sectionText.isEmpty() && t >= 1) {
            const double middle = (start - sweep / 2) * std::numbers::pi / 180;
            const double r = (kRadius + kHoleRadius) / 2;
            const QPointF at(centre.x() + r * std::cos(middle), centre.y() - r * std::sin(middle));
            painter.setPen(Qt::white);
            painter.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter, entry.sectionText);
        }
        start -= sweep;
    }
}

PaymentShareLegend::PaymentShareLegend(const PaymentMix& mix, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const PaymentShare& entry : mix.entries) {
        auto* name = new QLabel(entry.label);
        name->setTextFormat(Qt::PlainText);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* share = new QLabel(entry.legendShare);
        setStyleRole(share, u"muted"_s);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new Marker(entry.color), 0, Qt::AlignVCenter);
        top->addWidget(name, 1);
        top->addWidget(share);
        auto* amount = new FitText(formatMoney(entry.amount));
        amount->setTextFont(theme.font(14, QFont::Bold));
        auto* bottom = new QHBoxLayout;
        bottom->setContentsMargins(18, 0, 0, 0);
        bottom->addWidget(amount, 1);
        auto* entryColumn = new QVBoxLayout;
        entryColumn->setSpacing(2);
        entryColumn->addLayout(top);
        entryColumn->addLayout(bottom);
        column->addLayout(entryColumn);
    }
    column->addStretch(1);
}

} // namespace zavod
