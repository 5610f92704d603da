/*
 * Runs the write-off of damaged stock, from picking an item to entering a quantity and a reason
 * and submitting them. The chosen item lives in the StockSelection; its changes and the edits of
 * both fields call render(), which sets what is visible, the loading state and the submit handler
 * anew from the current state. pick() and submit() are coroutines that the buttons start detached,
 * and after each wait they test that the form still exists before they touch it.
 */
#include "inventory/ui/damage_write_off_form.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/stock_form_rules.h"
#include "inventory/stock_selection.h"
#include "inventory/ui/inventory_action_panel.h"
#include "inventory/ui/product_picker_dialog.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/selected_product_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

DamageWriteOffForm::DamageWriteOffForm(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_selection(new StockSelection(this))
{
    m_panel = new InventoryActionPanel(controller, IconGlyph::block, trKey(u"inventory.damage.title"_s),
        trKey(u"inventory.damage.description"_s));
    m_select = new AppButton(trKey(u"inventory.common.selectProduct"_s));
    m_select->setGlyph(IconGlyph::search);
    m_select->setOnPressed([this] { runDetached(u"DamageWriteOffForm.pick"_s, pick()); });
    // Clearing keeps the entries for the next item.
    m_card = new SelectedProductCard(
        [this] { runDetached(u"DamageWriteOffForm.pick"_s, pick()); }, [this] { m_selection->clear(); });
    m_quantity = new QuantityField(trKey(u"inventory.damage.quantity"_s));
    m_quantity->setOnChanged([this](const QString&) { render(); });
    m_quantity->setOnSubmitted([this] { render(); });
    m_reason = new LabeledField(trKey(u"inventory.damage.reasonLabel"_s));
    m_reason->setHint(trKey(u"inventory.damage.reasonHint"_s));
    m_reason->setDirectionFollowsText(true);
    connect(m_reason, &LabeledField::textEdited, this, [this] { render(); });
    m_submit = new AppButton(trKey(u"inventory.damage.submit"_s), AppButtonVariant::danger);
    m_submit->setGlyph(IconGlyph::block);

    m_details = new QWidget;
    auto* detailsColumn = new QVBoxLayout(m_details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(16);
    detailsColumn->addWidget(m_card);
    detailsColumn->addWidget(m_quantity);
    detailsColumn->addWidget(m_reason);
    detailsColumn->addWidget(m_submit, 0, Qt::AlignTrailing);

    m_panel->content()->addWidget(m_select, 0, Qt::AlignLeading);
    m_panel->content()->addWidget(m_details);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);

    m_selectionWatch = m_selection->item.addNotifier([this] { render(); });
    m_selection->follow(controller.actions);
    // The notifier reports later changes only, so the first state has to be drawn here.
    render();
}

DamageWriteOffForm::~DamageWriteOffForm() = default;

QCoro::Task<> DamageWriteOffForm::pick()
{
    QPointer<DamageWriteOffForm> self(this);
    const std::optional<StockItem> chosen = co_await pickStockItem(m_controller, this);
    // The form may be gone by the time the picker answers. Without a choice the earlier selection
    // stays.
    if (stillAlive(self) && chosen) {
        m_selection->choose(*chosen);
    }
}

QCoro::Task<> DamageWriteOffForm::submit()
{
    // A copy, so a change of the selection during the wait does not change which item this
    // write-off is about.
    const std::optional<StockItem> item = m_selection->item.value();
    // The busy flag turns away a second call while a write-off is running, so that one loss is not
    // booked twice.
    if (!m_controller || !item || m_busy) {
        co_return;
    }
    QPointer<DamageWriteOffForm> self(this);
    // Kept in the coroutine's frame; it turns null if the controller is destroyed during the wait,
    // which is tested before the refresh.
    QPointer<InventoryController> controller = m_controller;
    m_busy = true;
    render();
    // Both texts are read before the wait. A quantity that does not parse is passed as 0.
    const bool done = co_await controller->actions.writeOffDamage(
        m_reason->text(), *item, parseQuantity(m_quantity->text()).value_or(0));
    if (!stillAlive(self)) {
        co_return;
    }
    m_busy = false;
    if (done && controller) {
        co_await m_selection->refresh(controller->actions);
        if (!stillAlive(self)) {
            co_return;
        }
        // The fields are emptied only after a successful write-off; after a failed one the entries
        // stay for another try.
        m_quantity->setText(QString());
        m_reason->setText(QString());
    }
    // Reached after success and failure alike, to end the loading state and fit the submit handler
    // to the fields as they now are.
    render();
}

void DamageWriteOffForm::render()
{
    const std::optional<StockItem> item = m_selection->item.value();
    m_select->setVisible(!item);
    m_details->setVisible(item.has_value());
    // Without an item the card keeps the last one it was given, unseen because m_details is
    // hidden.
    if (item) {
        m_card->setItem(*item);
    }
    m_submit->setLoading(m_busy);
    // An empty function takes the handler away while canWriteOffDamage() refuses the item or the
    // texts. Every edit must therefore reach render(), or the button would keep acting on an
    // outdated verdict.
    m_submit->setOnPressed(canWriteOffDamage(item, m_quantity->text(), m_reason->text())
            ? std::function<void()>([this] { runDetached(u"DamageWriteOffForm.submit"_s, submit()); })
            : std::function<void()>());
}

} // namespace zavod
