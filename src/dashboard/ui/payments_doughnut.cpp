/*
 * Draws the payment mix as an animated ring and, in a separate widget, lists the same entries as a
 * legend. The ring stores its mix and converts it to sections on each paint, while the legend
 * builds its labels once from the mix passed to the constructor. The two share no state, so a new
 * mix needs setMix on the ring and a new legend.
 */
#include "dashboard/ui/payments_doughnut.h"

#include "core/money.h"
#include "core/ui/theme.h"
#include "dashboard/ui/chart_style.h"
#include "dashboard/ui/fit_text.h"
#include "reports/doughnut_painter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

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
    m_animation.setDuration(kChartAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void PaymentsDoughnut::setMix(const PaymentMix& mix)
{
    m_mix = mix;
    // Stopping first makes the animation start over from 0 when a new mix arrives during a running
    // one.
    m_animation.stop();
    m_animation.start();
    update();
}

void PaymentsDoughnut::paintEvent(QPaintEvent*)
{
    QList<DoughnutSection> sections;
    for (const PaymentShare& entry : m_mix.entries) {
        sections.append({entry.amount, entry.color, entry.sectionText});
    }
    // Outside the animation the ring is drawn complete, at progress 1.
    const double progress
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    QPainter painter(this);
    DoughnutPainter(QSizeF(size()), dashboardChartStyle()).paint(painter, sections, progress);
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
        // The name gives up its width first, so the share beside it keeps its full text.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* share = new QLabel(entry.legendShare);
        setStyleRole(share, u"muted"_s);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new Marker(entry.color), 0, Qt::AlignVCenter);
        top->addWidget(name, 1);
        top->addWidget(share);
        // A long amount shrinks its font rather than widening the legend.
        auto* amount = new FitText(formatMoney(entry.amount));
        amount->setTextFont(theme.font(14, QFont::Bold));
        auto* bottom = new QHBoxLayout;
        // The indent is the 10-pixel marker plus the 8-pixel spacing of the line above, which puts
        // the amount under the name.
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
