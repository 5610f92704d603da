/*
 * Runs a transfer from choosing the product to recording the move. The selection decides what is
 * visible: pick() and the card change `m_selection->item`, its watch calls render(), and render()
 * shows either the select button or the details. render() also decides whether the submit button
 * has a handler, so each input that counts towards that decision has to call it. submit() sends
 * the transfer, then refreshes the selected item and clears the quantity and notes if it
 * succeeded.
 */
#include "inventory/ui/stock_transfer_form.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/stock_form_rules.h"
#include "inventory/stock_selection.h"
#include "inventory/ui/inventory_action_panel.h"
#include "inventory/ui/product_picker_dialog.h"
#include "inventory/ui/quantity_field.h"
#include "inventory/ui/selected_product_card.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Without a hint key the field's hint is left unset.
LabeledField* textField(const QString& labelKey, const QString& hintKey = {})
{
    auto* field = new LabeledField(trKey(labelKey));
    if (!hintKey.isEmpty()) {
        field->setHint(trKey(hintKey));
    }
    field->setDirectionFollowsText(true);
    return field;
}

} // namespace

StockTransferForm::StockTransferForm(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_selection(new StockSelection(this))
{
    m_panel = new InventoryActionPanel(controller, IconGlyph::truck, trKey(u"inventory.transfer.title"_s),
        trKey(u"inventory.transfer.description"_s));
    m_select = new AppButton(trKey(u"inventory.common.selectProduct"_s));
    m_select->setGlyph(IconGlyph::search);
    m_select->setOnPressed([this] { runDetached(u"StockTransferForm.pick"_s, pick()); });
    // The card can pick another product or drop the current one. Neither callback redraws anything
    // itself, as the watch on the selection does that.
    m_card = new SelectedProductCard(
        [this] { runDetached(u"StockTransferForm.pick"_s, pick()); }, [this] { m_selection->clear(); });
    m_quantity = new QuantityField(trKey(u"inventory.transfer.quantity"_s));
    // The quantity and the two places feed the check for the submit button, so editing them
    // redraws the form. The notes play no part in that check and are not connected.
    m_quantity->setOnChanged([this](const QString&) { render(); });
    m_from = textField(u"inventory.transfer.fromLabel"_s, u"inventory.transfer.fromHint"_s);
    m_to = textField(u"inventory.transfer.toLabel"_s, u"inventory.transfer.toHint"_s);
    m_notes = textField(u"inventory.transfer.notesLabel"_s);
    connect(m_from, &LabeledField::textEdited, this, [this] { render(); });
    connect(m_to, &LabeledField::textEdited, this, [this] { render(); });
    // From the first field to the second in the reading direction.
    auto* arrow
        = new GlyphView(QGuiApplication::isRightToLeft() ? IconGlyph::chevronLeft : IconGlyph::chevronRight,
            22, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    auto* places = new QHBoxLayout;
    places->setSpacing(12);
    places->addWidget(m_from, 1);
    places->addWidget(arrow, 0, Qt::AlignVCenter);
    places->addWidget(m_to, 1);
    m_submit = new AppButton(trKey(u"inventory.transfer.submit"_s));
    m_submit->setGlyph(IconGlyph::truck);

    // Groups all that needs a chosen item, so that render() can show or hide it in one step.
    m_details = new QWidget;
    auto* detailsColumn = new QVBoxLayout(m_details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(16);
    detailsColumn->addWidget(m_card);
    detailsColumn->addWidget(m_quantity);
    detailsColumn->addLayout(places);
    detailsColumn->addWidget(m_notes);
    detailsColumn->addWidget(m_submit, 0, Qt::AlignTrailing);

    m_panel->content()->addWidget(m_select, 0, Qt::AlignLeading);
    m_panel->content()->addWidget(m_details);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);

    m_selectionWatch = m_selection->item.addNotifier([this] { render(); });
    m_selection->follow(controller.actions);
    render();
}

StockTransferForm::~StockTransferForm() = default;

QCoro::Task<> StockTransferForm::pick()
{
    QPointer<StockTransferForm> self(this);
    const std::optional<StockItem> chosen = co_await pickStockItem(m_controller, this);
    // The form may have gone while the picker was open, and leaving the picker without a choice
    // keeps the present selection.
    if (stillAlive(self) && chosen) {
        m_selection->choose(*chosen);
    }
}

QCoro::Task<> StockTransferForm::submit()
{
    // A copy of the item, so that the transfer concerns this product even if the selection changes
    // during the wait.
    const std::optional<StockItem> item = m_selection->item.value();
    // submit() is public and can be called without the button, so it checks for itself that there
    // is a controller and an item and that no transfer is running.
    if (!m_controller || !item || m_busy) {
        co_return;
    }
    QPointer<StockTransferForm> self(this);
    QPointer<InventoryController> controller = m_controller;
    m_busy = true;
    render();
    // The notes come between the two places in this argument list, and all three are plain text,
    // so a mix-up would still compile. A quantity that cannot be parsed is passed as 0.
    const bool done = co_await controller->actions.transferStock(
        m_from->text(), m_notes->text(), m_to->text(), *item, parseQuantity(m_quantity->text()).value_or(0));
    if (!stillAlive(self)) {
        co_return;
    }
    m_busy = false;
    // After a failure the inputs stay as they are, ready for another try.
    if (done && controller) {
        // This is a second wait, during which the form can go away just as in the first, hence the
        // repeated test before the fields are touched.
        co_await m_selection->refresh(controller->actions);
        if (!stillAlive(self)) {
            co_return;
        }
        m_quantity->setText(QString());
        m_notes->setText(QString());
    }
    // Runs after success and failure alike: it ends the loading state and checks the button again,
    // after a success against the emptied quantity.
    render();
}

void StockTransferForm::render()
{
    const std::optional<StockItem> item = m_selection->item.value();
    m_select->setVisible(!item);
    m_details->setVisible(item.has_value());
    if (item) {
        m_card->setItem(*item);
    }
    m_submit->setLoading(m_busy);
    // The handler is set anew on each draw: submit() when the inputs allow a transfer, an empty
    // function otherwise, so that a press has nothing to run.
    m_submit->setOnPressed(canTransferStock(item, m_quantity->text(), m_from->text(), m_to->text())
            ? std::function<void()>([this] { runDetached(u"StockTransferForm.submit"_s, submit()); })
            : std::function<void()>());
}

} // namespace zavod
