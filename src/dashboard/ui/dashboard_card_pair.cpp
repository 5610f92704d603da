/*
 * Holds two cards of fixed height in one box layout and turns its direction when the width class
 * changes.
 */
#include "dashboard/ui/dashboard_card_pair.h"

#include <QBoxLayout>

namespace zavod {

namespace {

constexpr int kGap = 16;

} // namespace

DashboardCardPair::DashboardCardPair(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kGap);
    for (QWidget* card : {m_first, m_second}) {
        card->setFixedHeight(kCardHeight);
        // Ignoring the width hints lets the equal stretch factors alone divide the width.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_layout->addWidget(card, 1);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The pair starts stacked, matching m_wide: 2 * 300 + 16 = 616 pixels, against 300 side by
    // side.
    setFixedHeight(2 * kCardHeight + kGap);
}

void DashboardCardPair::setWide(bool wide)
{
    if (wide == m_wide) {
        return;
    }
    m_wide = wide;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    setFixedHeight(wide ? kCardHeight : 2 * kCardHeight + kGap);
}

} // namespace zavod
