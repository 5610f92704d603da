/*
 * Arranges the title, the screen's actions and the user chip in one row of fixed height and paints
 * the surface colour behind them. The title's text is held by its label alone, which both setTitle
 * and title go through.
 */
#include "navigation/ui/page_header.h"

#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "navigation/ui/current_user_chip.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

PageHeader::PageHeader(const QString& title, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"pageHeader"_s);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(kSpacing);

    m_title = new AutoDirectionText(title, this);
    m_title->setObjectName(u"pageTitle"_s);
    m_title->setFont(activeTheme().font(kTitleSize, QFont::DemiBold));
    m_title->setMaxLines(1);
    m_title->setElide(true);
    // Takes whatever the actions leave, however long the title.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The only item with a stretch factor, so spare width goes to the title and pushes the actions
    // and the chip to the end edge.
    row->addWidget(m_title, 1);
    for (QWidget* action : actions) {
        // Adding an action to the row makes this header its parent.
        row->addWidget(action);
    }
    m_chip = new CurrentUserChip(this);
    row->addWidget(m_chip);
}

void PageHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString PageHeader::title() const
{
    return m_title->text();
}

void PageHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), activeTheme().scheme.surface);
}

} // namespace zavod
