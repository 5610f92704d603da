#include "pos/ui/cart_panel.h"

#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/cafe_order_header.h"
#include "pos/ui/cart_customer_block.h"
#include "pos/ui/cart_line_row.h"
#include "pos/ui/cart_totals_panel.h"
#include "pos/ui/empty_cart_view.h"
#include "pos/ui/payment_panel.h"
#include "pos/ui/till_look.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CartPanel::CartPanel(PosController& controller, PosPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"cartPanel"_s);
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleRole(this, u"surface"_s);

    m_cafeHeader = new CafeOrderHeader(controller);
    m_customer = new CartCustomerBlock(controller, m_actions);

    m_lines = new QWidget;
    m_lines->setObjectName(u"cartLines"_s);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 4, 0, 4);
    m_linesLayout->setSpacing(0);
    m_linesLayout->addStretch(1);
    m_empty = new EmptyCartView;
    m_stack = new QStackedWidget;
    m_stack->addWidget(new ScrollPanel(m_lines));
    m_stack->addWidget(m_empty);
    // The lines take what the header, totals and payment leave: on a short window they scroll
    // rather than squeezing the café header.
    m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    m_totals = new CartTotalsPanel(controller, m_actions);
    m_payment = new PaymentPanel(controller, m_actions);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_cafeHeader);
    column->addWidget(m_customer);
    column->addWidget(till::divider());
    column->addWidget(m_stack, 1);
    column->addWidget(till::divider());
    column->addWidget(m_totals);
    column->addWidget(m_payment);

    m_watch = controller.cart.addNotifier([this] { scheduleRebuild(); });
    rebuildLines();
}

bool CartPanel::showsEmptyCart() const
{
    return m_stack->currentWidget() == m_empty;
}

void CartPanel::scheduleRebuild()
{
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &CartPanel::rebuildLines, Qt::QueuedConnection);
}

void CartPanel::rebuildLines()
{
    m_rebuildPending = false;
    if (!m_controller) {
        return;
    }
    till::clearLayout(*m_linesLayout);
    m_rows.clear();
    const QList<CartLine> lines = m_controller->cart.value();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            m_linesLayout->addWidget(till::divider(false, m_lines));
        }
        m_rows << new CartLineRow(*m_controller, i, lines.at(i), m_actions, m_lines);
        m_linesLayout->addWidget(m_rows.last());
    }
    m_linesLayout->addStretch(1);
    m_stack->setCurrentWidget(lines.isEmpty() ? static_cast<QWidget*>(m_empty) : m_stack->widget(0));
}

} // namespace zavod
