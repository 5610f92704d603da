/*
 * Switches the tab between its two faces by watching `counts.currentAudit`. Each notification runs
 * showFace(), which replaces the face only when a count has begun or ended.
 */
#include "inventory/ui/stock_count_tab.h"

#include "inventory/inventory_controller.h"
#include "inventory/ui/stock_count_in_progress_view.h"
#include "inventory/ui/stock_count_start_panel.h"

#include <QVBoxLayout>

namespace zavod {

StockCountTab::StockCountTab(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_slot = new QVBoxLayout(this);
    m_slot->setContentsMargins(0, 0, 0, 0);
    m_auditWatch = controller.counts.currentAudit.addNotifier([this] { showFace(); });
    showFace();
}

void StockCountTab::showFace()
{
    if (!m_controller) {
        return;
    }
    const bool counting = m_controller->counts.currentAudit.value().has_value();
    // An update to a count that is still running keeps the face and what was typed in it. m_face
    // is tested too because m_showsCount starts as false: without it, a first call with no count
    // running would build nothing.
    if (m_face && counting == m_showsCount) {
        return;
    }
    QWidget* face = nullptr;
    if (counting) {
        face = new StockCountInProgressView(*m_controller);
    } else {
        face = new StockCountStartPanel(*m_controller);
    }
    // The old face goes with its inputs: a count that ended leaves a fresh start panel.
    delete m_face;
    m_face = face;
    m_showsCount = counting;
    m_slot->addWidget(face);
}

} // namespace zavod
