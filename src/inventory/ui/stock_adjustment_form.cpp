/*
 * Runs a stock correction from choosing an item to applying its counted quantity. The
 * StockSelection holds the current item; a change to it, or an edit of the count or the reason,
 * leads to render(), which derives the visible widgets and the button's action from that state.
 * Items arrive from the picker or from a pending request on the controller, and both end in
 * select(). pick() and apply() are coroutines, so each checks that the form still exists after a
 * wait before touching it.
 */
#include "inventory/ui/stock_adjustment_form.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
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
#include "inventory/ui/signed_qty_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

StockAdjustmentForm::StockAdjustmentForm(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_selection(new StockSelection(this))
{
    m_panel = new InventoryActionPanel(controller, IconGlyph::edit, trKey(u"inventory.adjustment.title"_s),
        trKey(u"inventory.adjustment.description"_s));
    m_select = new AppButton(trKey(u"inventory.common.selectProduct"_s));
    m_select->setGlyph(IconGlyph::search);
    m_select->setOnPressed([this] { runDetached(u"StockAdjustmentForm.pick"_s, pick()); });

    m_card = new SelectedProductCard([this] { runDetached(u"StockAdjustmentForm.pick"_s, pick()); },
        [this] {
            // Clearing the selection hides the details through render(); the count is emptied too,
            // so that it does not linger in the hidden field.
            m_selection->clear();
            m_counted->setText(QString());
        });
    // The field sits inside m_details, which stays hidden until an item is selected, so its
    // one-time focus comes when the first item appears.
    m_counted = new QuantityField(trKey(u"inventory.adjustment.countedQuantity"_s), true);
    m_counted->setOnChanged([this](const QString&) { render(); });
    // Enter applies without the check of the difference: the action itself says when it matches.
    m_counted->setOnSubmitted([this] { runDetached(u"StockAdjustmentForm.apply"_s, apply()); });

    auto* differenceLabel = new QLabel(trKey(u"inventory.adjustment.difference"_s));
    differenceLabel->setFont(activeTheme().font(13, QFont::Medium));
    m_differenceDash = new QLabel(u"\u2014"_s);
    setStyleRole(m_differenceDash, u"muted"_s);
    m_difference = new SignedQtyText(0);
    m_difference->setFont(activeTheme().font(20, QFont::Bold));
    m_differenceDash->setFont(activeTheme().font(20, QFont::Bold));
    auto* differenceColumn = new QVBoxLayout;
    differenceColumn->setSpacing(6);
    differenceColumn->addWidget(differenceLabel);
    differenceColumn->addWidget(m_differenceDash);
    differenceColumn->addWidget(m_difference);
    differenceColumn->addStretch(1);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(24);
    countRow->addWidget(m_counted, 1);
    countRow->addLayout(differenceColumn);

    m_reason = new LabeledField(trKey(u"inventory.adjustment.reasonLabel"_s));
    m_reason->setHint(trKey(u"inventory.adjustment.reasonHint"_s));
    m_reason->setDirectionFollowsText(true);
    connect(m_reason, &LabeledField::textEdited, this, [this] { render(); });
    m_apply = new AppButton(trKey(u"inventory.adjustment.apply"_s));
    m_apply->setGlyph(IconGlyph::check);
    auto* reasonRow = new QHBoxLayout;
    reasonRow->setSpacing(12);
    reasonRow->addWidget(m_reason, 1);
    reasonRow->addWidget(m_apply, 0, Qt::AlignBottom);

    m_details = new QWidget;
    auto* detailsColumn = new QVBoxLayout(m_details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(16);
    detailsColumn->addWidget(m_card);
    detailsColumn->addLayout(countRow);
    detailsColumn->addLayout(reasonRow);

    m_panel->content()->addWidget(m_select, 0, Qt::AlignLeading);
    m_panel->content()->addWidget(m_details);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);

    m_watches.push_back(m_selection->item.addNotifier([this] { render(); }));
    m_selection->follow(controller.actions);
    // Catches requests made while the form exists; the queued call below picks up one that was
    // already waiting when it was built.
    m_watches.push_back(
        controller.actions.pendingAdjustment.addNotifier([this] { takePendingAdjustment(); }));
    render();
    // Once the form sits in the screen, so that a picker opens over the window.
    QTimer::singleShot(0, this, [this] { takePendingAdjustment(); });
}

StockAdjustmentForm::~StockAdjustmentForm() = default;

// Reached from both the notifier and the queued call at start, so finding no request is an
// ordinary case. The check also comes first because the request is dereferenced below without
// another test.
void StockAdjustmentForm::takePendingAdjustment()
{
    if (!m_controller || !m_controller->actions.pendingAdjustment.value()) {
        return;
    }
    const std::optional<AdjustRequest> request = m_controller->actions.takePendingAdjustment();
    // A request with an item skips the picker; one without opens it on the request's search text.
    if (request->item) {
        select(*request->item);
    } else {
        runDetached(u"StockAdjustmentForm.pick"_s, pick(request->search));
    }
}

// The count is filled in before the selection changes, so that the render() this sets off compares
// the new item with its own stock. In the other order the previous item's count would be measured
// against the new item first.
void StockAdjustmentForm::select(const StockItem& item)
{
    m_counted->setText(plainQtyText(item.stockQty));
    m_selection->choose(item);
}

QCoro::Task<> StockAdjustmentForm::pick(QString search)
{
    // The form can be destroyed while the picker is open, so it is tested before select(). Closing
    // the picker without a choice leaves the selection and the count as they were.
    QPointer<StockAdjustmentForm> self(this);
    const std::optional<StockItem> chosen = co_await pickStockItem(m_controller, this, search);
    if (stillAlive(self) && chosen) {
        select(*chosen);
    }
}

QCoro::Task<> StockAdjustmentForm::apply()
{
    // Item and count are copied before the wait, so a selection changed or a field edited
    // meanwhile does not alter what is sent.
    const std::optional<StockItem> item = m_selection->item.value();
    const std::optional<double> counted = parseQuantity(m_counted->text());
    // Enter reaches this point without the button's checks, so a missing item or an unreadable
    // count ends quietly here. m_busy turns away a second call while the first is still saving.
    if (!m_controller || !item || !counted || m_busy) {
        co_return;
    }
    QPointer<StockAdjustmentForm> self(this);
    QPointer<InventoryController> controller = m_controller;
    m_busy = true;
    render();
    const bool done = co_await controller->actions.adjustToCount(m_reason->text(), *item, *counted);
    // Nothing of the form may be touched once it is gone, not even m_busy.
    if (!stillAlive(self)) {
        co_return;
    }
    m_busy = false;
    // Only a successful adjustment renews the item, resets the count to its fresh stock and
    // empties the reason. After a failure the typed texts remain for another try.
    if (done && controller) {
        co_await m_selection->refresh(controller->actions);
        // The refresh is a second wait, so the earlier check no longer covers what follows.
        if (!stillAlive(self)) {
            co_return;
        }
        if (const std::optional<StockItem> fresh = m_selection->item.value()) {
            m_counted->setText(plainQtyText(fresh->stockQty));
        }
        m_reason->setText(QString());
    }
    // Needed on success and failure alike, to take the loading state off the button and judge the
    // new texts.
    render();
}

QString StockAdjustmentForm::differenceText() const
{
    // Visibility is asked relative to the form, so the answer is right even while the form itself
    // is not on screen, as on a hidden tab.
    return m_differenceDash->isVisibleTo(this) ? m_differenceDash->text() : m_difference->text();
}

// With no item only the select button shows, and the rest keeps its old content out of sight. With
// one, the card, the difference and the button are brought up to date together.
void StockAdjustmentForm::render()
{
    const std::optional<StockItem> item = m_selection->item.value();
    m_select->setVisible(!item);
    m_details->setVisible(item.has_value());
    if (!item) {
        return;
    }
    m_card->setItem(*item);
    const std::optional<double> difference = adjustmentDifference(m_counted->text(), item->stockQty);
    // The dash and the number share one place in the column, and exactly one of them is shown: the
    // dash when the count yields no difference.
    m_differenceDash->setVisible(!difference);
    m_difference->setVisible(difference.has_value());
    if (difference) {
        m_difference->setValue(*difference);
    }
    m_apply->setLoading(m_busy);
    // Set anew on each pass, since the answer depends on the text just typed. When applying is not
    // allowed the button gets an empty action, so a press does not start apply().
    m_apply->setOnPressed(canApplyAdjustment(item, m_counted->text())
            ? std::function<void()>([this] { runDetached(u"StockAdjustmentForm.apply"_s, apply()); })
            : std::function<void()>());
}

} // namespace zavod
