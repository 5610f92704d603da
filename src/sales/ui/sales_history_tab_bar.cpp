/*
 * Puts a two-part switch above the lists and ties it to the controller's open tab. A click only
 * asks the controller to select a tab; the change of openTab then comes back through the notifier
 * and sets the selected segment. A tab change made elsewhere takes the same way back.
 */
#include "sales/ui/sales_history_tab_bar.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/segmented_choice.h"
#include "sales/sales_history_controller.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSwitchWidth = 320;

} // namespace

SalesHistoryTabBar::SalesHistoryTabBar(SalesHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // The order fixes the indexes used throughout: 0 is invoices and 1 is returns, in the click
    // handler, the segment getters and render().
    m_choice = new SegmentedChoice({{trKey(u"salesHistory.tabInvoices"_s), IconGlyph::receipt},
        {trKey(u"salesHistory.tabReturns"_s), IconGlyph::restore}});
    m_choice->setFixedWidth(kSwitchWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(m_choice);
    row->addStretch(1);
    connect(m_choice, &SegmentedChoice::chosen, this, [this](int index) {
        if (m_controller) {
            runDetached(u"SalesHistoryController.selectTab"_s,
                m_controller->selectTab(index == 0 ? SalesHistoryTab::invoices : SalesHistoryTab::returns));
        }
    });
    // The notifier must be kept in m_watch, as destroying it ends the notifications.
    m_watch = controller.openTab.addNotifier([this] { render(); });
    render();
}

QAbstractButton* SalesHistoryTabBar::invoicesSegment() const
{
    return m_choice->segment(0);
}

QAbstractButton* SalesHistoryTabBar::returnsSegment() const
{
    return m_choice->segment(1);
}

void SalesHistoryTabBar::render()
{
    if (m_controller) {
        m_choice->setCurrentIndex(m_controller->openTab.value() == SalesHistoryTab::invoices ? 0 : 1);
    }
}

} // namespace zavod
