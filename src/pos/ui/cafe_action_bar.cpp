/*
 * Builds two rows of order buttons and shows one of them, depending on whether the controller
 * holds a current order. A change to the cart, the busy flag or the current order runs `render`,
 * which switches the rows and gives every button a fresh action or an empty one. The actions reach
 * the controller through a `QPointer`, so a press after it is gone does nothing.
 */
#include "pos/ui/cafe_action_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "pos/pos_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

AppButton* actionButton(
    const QString& objectName, const QString& labelKey, AppButtonVariant variant, IconGlyph glyph)
{
    auto* button = new AppButton(trKey(labelKey), variant);
    button->setObjectName(objectName);
    button->setGlyph(glyph);
    button->setExpand(true);
    // The bar's equal widths can cut a long label; the whole of it stays at hand.
    button->setToolTip(button->text());
    return button;
}

// The row is returned without a parent; the layout makes the buttons its children, and the row
// itself is adopted by the layout it is added to.
QWidget* rowOf(std::initializer_list<AppButton*> buttons, int spacing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (AppButton* button : buttons) {
        // Equal widths whatever the labels.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // With the width hints ignored, the shared stretch of 1 alone divides the row.
        layout->addWidget(button, 1);
    }
    return row;
}

} // namespace

CafeActionBar::CafeActionBar(PosController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(u"cafeActionBar"_s);
    m_save = actionButton(
        u"cafeSaveOrder"_s, u"pos.cafe.saveOrderF6"_s, AppButtonVariant::primary, IconGlyph::check);
    m_saveAndPrint = actionButton(
        u"cafeSaveAndPrint"_s, u"pos.cafe.saveAndPrint"_s, AppButtonVariant::secondary, IconGlyph::receipt);
    m_clear = actionButton(u"cafeClear"_s, u"pos.clear"_s, AppButtonVariant::secondary, IconGlyph::trash);
    m_printBill = actionButton(
        u"cafePrintBill"_s, u"pos.cafe.printBill"_s, AppButtonVariant::secondary, IconGlyph::receipt);
    m_newOrder = actionButton(
        u"cafeNewOrder"_s, u"pos.cafe.newOrderF6"_s, AppButtonVariant::primary, IconGlyph::add);
    // Three labels side by side do not fit the cart's width in either language: the save
    // button has a line of its own above the two others.
    m_unsavedRow = new QWidget;
    auto* unsaved = new QVBoxLayout(m_unsavedRow);
    unsaved->setContentsMargins(0, 0, 0, 0);
    unsaved->setSpacing(6);
    unsaved->addWidget(rowOf({m_save}, 6));
    unsaved->addWidget(rowOf({m_saveAndPrint, m_clear}, 6));
    m_savedRow = rowOf({m_printBill, m_newOrder}, 8);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_unsavedRow);
    column->addWidget(m_savedRow);

    // The notifiers are members, so the subscription ends with the bar and cannot call a deleted
    // `this`.
    m_watches = onAnyChange(
        {&controller.cart, &controller.checkoutBusy, &controller.currentOrder}, [this] { render(); });
    render();
}

bool CafeActionBar::showsSavedOrderRow() const
{
    return m_controller && m_controller->currentOrder.value().has_value();
}

void CafeActionBar::render()
{
    if (!m_controller) {
        return;
    }
    PosController& controller = *m_controller;
    const bool hasLines = !controller.cart.value().isEmpty();
    const bool busy = controller.checkoutBusy.value();
    const bool saved = showsSavedOrderRow();
    m_unsavedRow->setVisible(!saved);
    m_savedRow->setVisible(saved);

    QPointer<PosController> target = m_controller;
    // Gives an empty function when the condition fails; nothing else here tells a button that it
    // cannot be used.
    const auto when = [](bool enabled, std::function<void()> action) {
        return enabled ? std::move(action) : std::function<void()>();
    };
    // With 3 lines and an idle till this is true: an unsaved cart gets its three actions, a saved
    // order gets both of its own. While busy, all five are empty.
    const bool ready = hasLines && !busy;
    m_save->setOnPressed(when(ready && !saved, [target] {
        if (target) {
            runDetached(u"CafeActionBar.saveOrder"_s, target->saveOrder());
        }
    }));
    m_saveAndPrint->setOnPressed(when(ready && !saved, [target] {
        if (target) {
            runDetached(u"CafeActionBar.saveAndPrint"_s, target->saveOrder(true));
        }
    }));
    m_clear->setOnPressed(when(ready && !saved, [target] {
        if (target) {
            target->resetSale();
        }
    }));
    m_printBill->setOnPressed(when(ready && saved, [target] {
        if (target) {
            runDetached(u"CafeActionBar.printBill"_s, target->printBill());
        }
    }));
    // Does not ask for lines, so a saved order whose cart was emptied can still be followed by a
    // new one.
    m_newOrder->setOnPressed(when(!busy && saved, [target] {
        if (target) {
            // The guarded pointer is passed as a parameter because parameters are copied into the
            // coroutine's frame. A capture would live in the lambda, a temporary that is gone
            // while the task may still be waiting.
            runDetached(u"CafeActionBar.newOrder"_s, [](QPointer<PosController> till) -> QCoro::Task<> {
                if (till) {
                    co_await till->saveCartToOrder(false);
                }
            }(target));
        }
    }));
}

} // namespace zavod
