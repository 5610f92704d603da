/*
 * Shows the cart's sums and counts and offers the sale discount dialog. The constructor lays out
 * the labels once without figures, and render() fills them from the controller, first at the end
 * of construction and then whenever the cart or the sale discount changes. Unlike the cart's rows,
 * nothing is rebuilt on a change: render() only sets texts, a glyph and the discount row's
 * visibility, so it can run straight from the notifier.
 */
#include "pos/ui/cart_totals_panel.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A label at the start and its amount at the end, both 13 px.
QWidget* amountRow(const QString& label, QLabel* amount)
{
    auto* row = new QWidget;
    auto* caption = new QLabel(label, row);
    caption->setFont(till::font(13));
    setStyleRole(caption, u"muted"_s);
    // The caller makes the amount label without a parent and keeps its pointer; the row becomes
    // its owner, so hiding the row hides the amount with it.
    amount->setParent(row);
    amount->setFont(till::font(13, QFont::DemiBold));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addStretch(1);
    layout->addWidget(amount);
    return row;
}

} // namespace

CartTotalsPanel::CartTotalsPanel(PosController& controller, PosPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"cartTotalsPanel"_s);
    m_subtotal = new QLabel;
    m_subtotal->setObjectName(u"subtotalAmount"_s);
    m_discount = new QLabel;
    m_discount->setObjectName(u"discountAmount"_s);
    m_discount->setStyleSheet(u"color: %1;"_s.arg(till::kAmberInk.name()));
    m_discountRow = amountRow(trKey(u"pos.discount"_s), m_discount);

    auto* totalCaption = new QLabel(trKey(u"pos.total"_s));
    totalCaption->setFont(till::font(17, QFont::Bold));
    m_total = new QLabel;
    m_total->setObjectName(u"totalAmount"_s);
    m_total->setFont(till::font(22, QFont::ExtraBold));
    m_total->setStyleSheet(u"color: %1;"_s.arg(activeTheme().scheme.primary.name()));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(totalCaption, 0, Qt::AlignVCenter);
    totalRow->addStretch(1);
    totalRow->addWidget(m_total, 0, Qt::AlignVCenter);

    m_discountButton = new AppButton(QString(), AppButtonVariant::text);
    m_discountButton->setObjectName(u"saleDiscountButton"_s);
    // Without this action the button is still shown but gets no press handler.
    if (m_actions.openSaleDiscountDialog) {
        m_discountButton->setOnPressed([this] {
            // The guarded pointer turns a press into nothing once the controller is gone.
            if (m_controller) {
                runDetached(u"CartTotalsPanel.openSaleDiscountDialog"_s,
                    m_actions.openSaleDiscountDialog(*m_controller, window()));
            }
        });
    }
    m_count = new QLabel;
    m_count->setObjectName(u"countSummary"_s);
    m_count->setFont(till::font(12));
    setStyleRole(m_count, u"muted"_s);
    auto* actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(8);
    actionsRow->addWidget(m_discountButton);
    actionsRow->addStretch(1);
    actionsRow->addWidget(m_count);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 4);
    column->setSpacing(4);
    column->addWidget(amountRow(trKey(u"pos.subtotal"_s), m_subtotal));
    column->addWidget(m_discountRow);
    column->addSpacing(4);
    column->addWidget(till::divider());
    column->addSpacing(2);
    column->addLayout(totalRow);
    column->addSpacing(4);
    column->addLayout(actionsRow);

    // The notifiers must be kept: a QPropertyNotifier stops watching when it is destroyed, which
    // also ends the calls to render() when the panel goes.
    m_watches = onAnyChange({&controller.cart, &controller.saleDiscount}, [this] { render(); });
    // The notifiers report later changes only, so the first figures need a call of their own.
    render();
}

QString CartTotalsPanel::subtotalText() const
{
    return m_subtotal->text();
}

QString CartTotalsPanel::totalText() const
{
    return m_total->text();
}

QString CartTotalsPanel::discountText() const
{
    return m_discount->text();
}

QString CartTotalsPanel::countText() const
{
    return m_count->text();
}

void CartTotalsPanel::render()
{
    if (!m_controller) {
        return;
    }
    const CartTotals totals = m_controller->totals();
    m_subtotal->setText(formatMoney(totals.subtotal));
    // Line and sale discounts are shown as one sum: 300 off the lines and 200 off the sale make
    // 500, shown as -500. A sum of 0 hides the row.
    const qint64 discounts = totals.lineDiscounts + totals.saleDiscountApplied;
    m_discountRow->setVisible(discounts > 0);
    // Set even while the row is hidden, so discountText() does not keep an earlier cart's
    // discount.
    m_discount->setText(formatMoney(-discounts));
    m_total->setText(formatMoney(totals.amountDue));
    // This looks at the sale discount alone, not at the sum above: a cart with only line discounts
    // shows the discount row, yet its button still offers to add one.
    const bool editing = m_controller->saleDiscount.value() >= 1;
    m_discountButton->setText(trKey(editing ? u"pos.editDiscount"_s : u"pos.addDiscount"_s));
    m_discountButton->setGlyph(editing ? IconGlyph::edit : IconGlyph::tag);
    const qsizetype lines = m_controller->lineCount();
    // Each count is translated on its own and then put into the summary by name, so a translation
    // can place the two in its own order.
    m_count->setText(trKey(u"pos.countSummary"_s,
        {{u"items"_s, trPlural(u"pos.count.lines"_s, lines, {}, formatInteger(lines))},
            {u"units"_s, trUnitCount(u"pos.count.units"_s, m_controller->unitCount())}}));
}

} // namespace zavod
