/*
 * Builds the buttons under the cart once and afterwards only updates them from the controller's
 * state. The constructor lays out the widgets and subscribes to the properties the panel depends
 * on, and each change runs render(), which sets texts, visibility and press handlers in one pass.
 * Presses that open a dialog or take payment start coroutines that run detached, so the panel
 * waits for none of them and learns of a checkout through checkoutBusy.
 */
#include "pos/ui/payment_panel.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_action_bar.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPayHeight = 52;
constexpr int kOtherMethodsHeight = 34;

} // namespace

PaymentPanel::PaymentPanel(PosController& controller, PosPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"paymentPanel"_s);
    m_hold = new AppButton(trKey(u"pos.holdF6"_s), AppButtonVariant::secondary);
    m_hold->setObjectName(u"holdButton"_s);
    m_hold->setGlyph(IconGlyph::clock);
    m_hold->setExpand(true);
    m_clear = new AppButton(trKey(u"pos.clear"_s), AppButtonVariant::secondary);
    m_clear->setObjectName(u"clearButton"_s);
    m_clear->setGlyph(IconGlyph::trash);
    m_clear->setExpand(true);
    m_retailRow = new QWidget;
    auto* retail = new QHBoxLayout(m_retailRow);
    retail->setContentsMargins(0, 0, 0, 0);
    retail->setSpacing(8);
    retail->addWidget(m_hold, 1);
    retail->addWidget(m_clear, 1);
    m_cafeActions = new CafeActionBar(controller);

    m_pay = new AppButton(QString());
    m_pay->setObjectName(u"payButton"_s);
    m_pay->setExpand(true);
    m_pay->setFixedHeight(kPayHeight);
    m_pay->setFont(till::font(16, QFont::Bold));
    m_otherMethods = new AppButton(trKey(u"pos.otherPaymentMethods"_s), AppButtonVariant::text);
    m_otherMethods->setObjectName(u"otherMethodsButton"_s);
    m_otherMethods->setToolTip(trKey(u"pos.otherPaymentMethodsTooltip"_s));
    m_otherMethods->setExpand(true);
    m_otherMethods->setFixedHeight(kOtherMethodsHeight);

    // The buttons and rows were created without a parent; adding them to this layout makes the
    // panel their owner, so they are deleted with it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 14);
    column->setSpacing(0);
    column->addWidget(m_retailRow);
    column->addWidget(m_cafeActions);
    column->addSpacing(8);
    column->addWidget(m_pay);
    column->addSpacing(4);
    column->addWidget(m_otherMethods);

    // The notifiers are kept in a member because a QPropertyNotifier stops watching when
    // destroyed. The pay button starts with an empty text, so render() is also called directly for
    // the first state.
    m_watches = onAnyChange({&controller.cart, &controller.checkoutBusy, &controller.checkoutMode,
                                &controller.businessMode, &controller.saleDiscount},
        [this] { render(); });
    render();
}

void PaymentPanel::render()
{
    if (!m_controller) {
        return;
    }
    PosController& controller = *m_controller;
    const bool hasLines = !controller.cart.value().isEmpty();
    const bool busy = controller.checkoutBusy.value();
    const bool direct = controller.checkoutMode.value() == CheckoutMode::direct;
    const bool cafe = controller.isCafeMode();
    // Shared by all four buttons: an empty cart or a running checkout leaves each of them without
    // an action.
    const bool ready = hasLines && !busy;
    // Isolated, so that in an Arabic label the currency sign stays on its side of the number.
    const QString amount = ltrIsolate(formatMoney(controller.amountDue()));
    m_pay->setText(hasLines
            ? trKey(direct ? u"pos.payCashAmount"_s : u"pos.payAmount"_s, {{u"amount"_s, amount}})
            : trKey(direct ? u"pos.payCashEmpty"_s : u"pos.payEmpty"_s));
    m_pay->setGlyph(direct ? IconGlyph::wallet : IconGlyph::receipt);
    // Busy with an emptied cart shows the plain empty label instead of the loading state.
    m_pay->setLoading(busy && hasLines);
    m_retailRow->setVisible(!cafe);
    m_cafeActions->setVisible(cafe);
    m_otherMethods->setVisible(direct);

    QPointer<PosController> target = m_controller;
    // Returns the action unchanged when ready, otherwise an empty function. The value of ready is
    // fixed at this pass, so the handlers are set again on every render() to follow the cart and
    // the checkout.
    const auto when
        = [ready](std::function<void()> action) { return ready ? action : std::function<void()>(); };
    // The handler holds a QPointer, so a press after the controller is gone does nothing.
    m_pay->setOnPressed(when([target] {
        if (target) {
            runDetached(u"PaymentPanel.pay"_s, target->pay());
        }
    }));
    m_otherMethods->setOnPressed(when([target] {
        if (target) {
            runDetached(u"PaymentPanel.openPaymentDialog"_s, target->openPaymentDialog());
        }
    }));
    m_clear->setOnPressed(when([target] {
        if (target) {
            target->resetSale();
        }
    }));
    // Needs two things: a ready sale and a supplied dialog action. Without the action an empty
    // function goes through when(), so the button stays inert even with a full cart.
    m_hold->setOnPressed(when(m_actions.openHoldOrderDialog ? std::function<void()>([this, target] {
        if (target) {
            runDetached(
                u"PaymentPanel.openHoldOrderDialog"_s, m_actions.openHoldOrderDialog(*target, window()));
        }
    })
                                                            : std::function<void()>()));
}

} // namespace zavod
