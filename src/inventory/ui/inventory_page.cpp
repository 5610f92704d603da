/*
 * Builds the inventory screen and swaps the widget under the tab strip whenever the controller's
 * currentTab changes. The strip and this page watch that property separately and do not call each
 * other: a click goes to the controller, and the page reacts only to the changed value. The
 * constructor must create m_bodySlot before its first showTab(), which puts a body there. Each
 * body gets the same controller, so state that must outlast a tab change has to live in the
 * controller.
 */
#include "inventory/ui/inventory_page.h"

#include "core/translations.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/damage_write_off_form.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/low_stock_tab.h"
#include "inventory/ui/movements_tab.h"
#include "inventory/ui/stock_adjustment_form.h"
#include "inventory/ui/stock_count_tab.h"
#include "inventory/ui/stock_transfer_form.h"
#include "inventory/ui/stock_valuation_tab.h"
#include "navigation/ui/main_layout.h"

#include <QFrame>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

InventoryPage::InventoryPage(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* content = new QWidget;
    setStyleRole(content, u"page"_s);
    content->setAttribute(Qt::WA_StyledBackground);
    m_strip = new InventoryTabStrip(controller);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_strip);
    column->addWidget(divider);
    m_bodySlot = new QVBoxLayout;
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodySlot, 1);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_frame = new MainLayout(trKey(u"inventory.title"_s), content);
    frame->addWidget(m_frame);

    m_tabWatch = controller.currentTab.addNotifier([this] {
        if (m_controller) {
            showTab(m_controller->currentTab.value());
        }
    });
    // The notifier reports later changes only, so the starting tab has to be shown by a direct
    // call.
    showTab(controller.currentTab.value());
}

void InventoryPage::showTab(InventoryTab tab)
{
    // m_shown starts as movements before a body exists, so the m_body check is what lets the first
    // call build that tab. Afterwards a repeat of the same tab keeps the body and what was entered
    // in it.
    if (m_body && tab == m_shown) {
        return;
    }
    InventoryController& controller = *m_controller;
    QWidget* body = nullptr;
    switch (tab) {
    case InventoryTab::movements:
        body = new MovementsTab(controller);
        break;
    case InventoryTab::adjustment:
        body = new StockAdjustmentForm(controller);
        break;
    case InventoryTab::transfer:
        body = new StockTransferForm(controller);
        break;
    case InventoryTab::damage:
        body = new DamageWriteOffForm(controller);
        break;
    case InventoryTab::audit:
        body = new StockCountTab(controller);
        break;
    case InventoryTab::valuation:
        body = new StockValuationTab(controller);
        break;
    case InventoryTab::lowStock:
        body = new LowStockTab(controller);
        break;
    }
    // The old body goes at once, with its selection, its entries and its subscriptions.
    delete m_body;
    m_body = body;
    m_shown = tab;
    // Deleting the old widget also took it out of this layout, so the slot holds one body at a
    // time.
    m_bodySlot->addWidget(body);
}

} // namespace zavod
