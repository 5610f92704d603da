#pragma once

#include "core/icon_glyph.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

namespace zavod {

class AutoDirectionText;
class FitText;

// What one KPI card shows; no tap action makes it a plain card.
struct KpiCardSpec {
    QString title;
    QString value;
    IconGlyph glyph = IconGlyph::chart;
    QColor accent; // invalid: the theme's primary colour
    QString subtitle;
    std::function<void()> tap;
    // A text (a product name) wraps to two lines; a number stays on one line and shrinks to fit.
    bool textValue = false;
};

// One key figure of the dashboard: an icon on a tinted square, the title, the value and a
// subtitle.
class DashboardKpiCard : public QFrame {
    Q_OBJECT
public:
    explicit DashboardKpiCard(KpiCardSpec spec, QWidget* parent = nullptr);

    const KpiCardSpec& spec() const { return m_spec; }
    bool isTappable() const { return static_cast<bool>(m_spec.tap); }
    QString valueText() const;
    QColor accent() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    KpiCardSpec m_spec;
};

} // namespace zavod
