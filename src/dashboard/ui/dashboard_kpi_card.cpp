/*
 * Builds a framed card from a KpiCardSpec once, in the constructor, and afterwards reports its
 * values and reacts to taps. The spec is moved into m_spec first; the widgets, the icon's colour
 * and the tap handling all read it from there. Whether a tap action was given decides both the
 * hand cursor and whether a left-button release is consumed.
 */
#include "dashboard/ui/dashboard_kpi_card.h"

#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "dashboard/ui/fit_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconBox = 42;

// The card's glyph on a rounded square of its accent at 12 %.
class AccentIcon : public QWidget {
public:
    AccentIcon(IconGlyph glyph, const QColor& accent)
        : m_glyph(glyph)
        , m_accent(accent)
    {
        setFixedSize(kIconBox, kIconBox);
    }

protected:
    // The glyph is inset by 10 px on each side, so the 42 px box leaves it 42 - 2 * 10 = 22 px.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(box, withOpacity(m_accent, 0.12));
        paintGlyph(painter, QRectF(rect()).adjusted(10, 10, -10, -10), m_glyph, m_accent);
    }

private:
    IconGlyph m_glyph;
    QColor m_accent;
};

} // namespace

DashboardKpiCard::DashboardKpiCard(KpiCardSpec spec, QWidget* parent)
    : QFrame(parent)
    , m_spec(std::move(spec))
{
    setStyleRole(this, u"card"_s);
    setObjectName(u"kpi:"_s + m_spec.title);
    const AppTheme& theme = activeTheme();
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* title = new QLabel(m_spec.title);
    // Plain text keeps characters such as < in a title from being read as markup.
    title->setTextFormat(Qt::PlainText);
    setStyleRole(title, u"muted"_s);
    // With the width hint ignored, a long title cannot widen the card; it gets what the row leaves
    // over.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget* value = nullptr;
    const QFont valueFont = theme.font(20, QFont::Bold);
    if (m_spec.textValue) {
        auto* text = new AutoDirectionText(m_spec.value);
        text->setFont(valueFont);
        text->setMaxLines(2);
        text->setElide(true);
        value = text;
    } else {
        auto* number = new FitText(m_spec.value);
        number->setTextFont(valueFont);
        value = number;
    }
    value->setObjectName(u"value"_s);
    auto* subtitle = new QLabel(m_spec.subtitle);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    setStyleRole(subtitle, u"muted"_s);
    subtitle->setFont(theme.font(12));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(value);
    texts->addWidget(subtitle);
    texts->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new AccentIcon(m_spec.glyph, accent()), 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

QString DashboardKpiCard::valueText() const
{
    return m_spec.value;
}

// Resolved against the active theme at each call, whereas the icon keeps the colour it was given
// at construction.
QColor DashboardKpiCard::accent() const
{
    return m_spec.accent.isValid() ? m_spec.accent : activeTheme().scheme.primary;
}

// Qt delivers the release to where the press began, so the rect check lets the user cancel by
// dragging off the card. Other buttons and cards without a tap go on to QFrame.
void DashboardKpiCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (isTappable() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_spec.tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace zavod
