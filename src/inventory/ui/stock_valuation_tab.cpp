/*
 * Shows the stock totals on four cards and the value of each category beneath them. The
 * constructor builds the widgets once, watches two controller properties and draws the first
 * state. Later changes go through scheduleRender to render, which rereads both properties. The
 * cards and the empty view live as long as the tab and are changed in place, while the category
 * table is thrown away and rebuilt on each render.
 */
#include "inventory/ui/stock_valuation_tab.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/stat_card.h"
#include "core/ui/stat_card_grid.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/category_valuation_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kNoValue = u"\u2014"_s;
constexpr int kMargin = 24;

} // namespace

StockValuationTab::StockValuationTab(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_grid = new StatCardGrid(&StockValuationTab::cardsPerRow, 1100);
    m_cost = new StatCard(trKey(u"inventory.valuation.costValue"_s), kNoValue, IconGlyph::wallet);
    m_retail = new StatCard(trKey(u"inventory.valuation.retailValue"_s), kNoValue, IconGlyph::shoppingBag);
    m_profit = new StatCard(trKey(u"inventory.valuation.potentialProfit"_s), kNoValue, IconGlyph::chart);
    // Takes the colour from the category table's constant, so a change there recolours this card
    // too.
    m_profit->setColor(CategoryValuationTable::kProfitColor);
    m_units = new StatCard(trKey(u"inventory.valuation.unitsInStock"_s), kNoValue, IconGlyph::package);
    m_grid->setCards({m_cost, m_retail, m_profit, m_units});

    auto* title = new QLabel(trKey(u"inventory.valuation.valueByCategory"_s));
    title->setFont(activeTheme().font(16, QFont::DemiBold));
    m_empty = new EmptyStateView(IconGlyph::wallet, trKey(u"inventory.valuation.emptyTitle"_s));
    m_empty->setMessage(trKey(u"inventory.valuation.emptyMessage"_s));
    m_empty->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The margin sits inside the scrolled content, so the scroll panel itself can reach the tab's
    // edges.
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(16);
    column->addWidget(m_grid);
    column->addWidget(title);
    // A layout of its own keeps the place between the title and the stretch, so render can append
    // a new table without working out a position.
    m_categorySlot = new QVBoxLayout;
    m_categorySlot->setContentsMargins(0, 0, 0, 0);
    m_categorySlot->addWidget(m_empty);
    column->addLayout(m_categorySlot);
    column->addStretch(1);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new ScrollPanel(content));

    // A QPropertyNotifier stops watching when it is destroyed, so the notifiers must be kept in
    // the member for as long as the tab should follow the controller.
    m_watches = onAnyChange({&controller.stockValuation.valuation, &controller.stockValuation.categoryValues},
        [this] { scheduleRender(); });
    render();
}

int StockValuationTab::cardsPerRow(int width)
{
    // Never three, which would leave the fourth card alone on a row: a width of 900 gives 2 and
    // 901 gives 4.
    return width > kFourCardsAbove ? 4 : 2;
}

void StockValuationTab::scheduleRender()
{
    m_render.run([this] { render(); });
}

void StockValuationTab::render()
{
    // The QPointer turns null once the controller is destroyed; a render after that leaves the
    // widgets as they were.
    if (!m_controller) {
        return;
    }
    // Without a value the cards keep what they show: the dashes at first, or the last figures
    // drawn.
    const std::optional<StockValuation> valuation = m_controller->stockValuation.valuation.value();
    if (valuation) {
        m_cost->setValue(formatMoney(valuation->costValue));
        m_cost->setSubtitle(trKey(u"inventory.valuation.productsUnits"_s,
            {{u"products"_s, QString::number(valuation->productCount)},
                {u"units"_s, plainQtyText(valuation->totalUnits)}}));
        m_retail->setValue(formatMoney(valuation->retailValue));
        m_profit->setValue(formatMoney(valuation->potentialProfit()));
        m_units->setValue(plainQtyText(valuation->totalUnits));
    }
    // Deleting a widget also takes it out of its layout, so two tables never share the slot. The
    // pointer is cleared because no new table follows when there are no rows, and categoryTable()
    // must then return null.
    delete m_table;
    m_table = nullptr;
    const QList<CategoryStockValue> rows = m_controller->stockValuation.categoryValues.value();
    if (!rows.isEmpty()) {
        // Created without a parent; adding it to the layout makes the content widget its owner.
        m_table = new CategoryValuationTable(rows);
        m_categorySlot->addWidget(m_table);
    }
    // Nothing is said about the categories before the first load has answered.
    m_empty->setVisible(rows.isEmpty() && valuation.has_value());
}

} // namespace zavod
