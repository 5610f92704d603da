/*
 * Shows one button per inventory tab in a sideways scrolling row and keeps the checked one equal
 * to the controller's currentTab. A click does not select by itself: it starts selectTab() on the
 * controller, and a change of currentTab leads back to render() through the notifier. tabs() fixes
 * the order of the row and of m_buttons alike.
 */
#include "inventory/ui/inventory_tab_strip.h"

#include "core/async.h"
#include "core/translations.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/inventory_tab_button.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

struct TabLook {
    IconGlyph glyph;
    const char16_t* labelKey;
};

TabLook lookOf(InventoryTab tab)
{
    switch (tab) {
    case InventoryTab::movements:
        return {IconGlyph::history, u"inventory.tab.movements"};
    case InventoryTab::adjustment:
        return {IconGlyph::edit, u"inventory.tab.adjustment"};
    case InventoryTab::transfer:
        return {IconGlyph::truck, u"inventory.tab.transfer"};
    case InventoryTab::damage:
        return {IconGlyph::block, u"inventory.tab.damage"};
    case InventoryTab::audit:
        return {IconGlyph::clipboard, u"inventory.tab.audit"};
    case InventoryTab::valuation:
        return {IconGlyph::wallet, u"inventory.tab.valuation"};
    case InventoryTab::lowStock:
        break;
    }
    // lowStock leaves the switch to end here, so a value outside the enum also gets a look and the
    // function returns on every path.
    return {IconGlyph::warning, u"inventory.tab.lowStock"};
}

} // namespace

const std::vector<InventoryTab>& InventoryTabStrip::tabs()
{
    static const std::vector<InventoryTab> kTabs{InventoryTab::movements, InventoryTab::adjustment,
        InventoryTab::transfer, InventoryTab::damage, InventoryTab::audit, InventoryTab::valuation,
        InventoryTab::lowStock};
    return kTabs;
}

InventoryTabStrip::InventoryTabStrip(InventoryController& controller, QWidget* parent)
    : QScrollArea(parent)
    , m_controller(&controller)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    for (InventoryTab tab : tabs()) {
        const TabLook look = lookOf(tab);
        auto* button = new InventoryTabButton(look.glyph, trKey(QString::fromUtf16(look.labelKey)));
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            // The button is checkable, so Qt has already flipped its state when clicked arrives.
            // render() puts the marks back to the controller's value; without it a click on the
            // current tab would leave that tab unchecked. Its setChecked() calls do not emit
            // clicked, so this does not loop.
            render();
            if (m_controller) {
                runDetached(u"InventoryController.selectTab"_s, m_controller->selectTab(tab));
            }
        });
        m_buttons.push_back(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setWidget(row);
    // QScrollArea::setWidget() turns the widget's background fill on, so it has to be turned off
    // after that call.
    row->setAutoFillBackground(false);
    // The row needs 10 + 38 + 10 = 58 px. Half the scroll bar's height is added to that, so a 16
    // px bar gives 66.
    setFixedHeight(row->sizeHint().height() + horizontalScrollBar()->sizeHint().height() / 2);
    m_tabWatch = controller.currentTab.addNotifier([this] { render(); });
    render();
}

InventoryTabButton* InventoryTabStrip::button(InventoryTab tab) const
{
    // The enum value serves as the index, so the enumerators must run from 0 in the order of
    // tabs(). at() throws for a value past the last button.
    return m_buttons.at(static_cast<size_t>(tab));
}

void InventoryTabStrip::render()
{
    if (!m_controller) {
        return;
    }
    const InventoryTab current = m_controller->currentTab.value();
    for (InventoryTab tab : tabs()) {
        button(tab)->setChecked(tab == current);
    }
}

} // namespace zavod
