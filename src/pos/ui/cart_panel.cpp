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

namespace {

// A column's layout takes a height-for-width as the least height whatever the size policy says,
// so the empty cart's wrapped text would hold its height and squeeze the café header instead.
class YieldingStack final : public QStackedWidget {
public:
    bool hasHeightForWidth() const override { return false; }
};

constexpr int kLinesPage = 0;
// In a scroll panel of its own, so that a short space cuts it off instead of piling it up.
constexpr int kEmptyPage = 1;

} // namespace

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
    m_stack = new YieldingStack;
    m_stack->addWidget(new ScrollPanel(m_lines));
    m_stack->addWidget(new ScrollPanel(m_empty));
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
    return m_stack->currentIndex() == kEmptyPage;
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
    const QList<CartLine> lines = m_controller->cart.value();
    if (lines.isEmpty()) {
        // The rows stay on the hidden page: the next sale's first lines take them over rather than
        // building their own, and paying does not wait for them to be taken down.
        m_stack->setCurrentIndex(kEmptyPage);
        m_rows.clear();
        return;
    }
    // A row that can show its new line keeps its widgets; only the texts that changed are set.
    QList<CartLineRow*> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        CartLineRow* row = i < m_laidOut.size() ? m_laidOut.at(i) : nullptr;
        if (row && row->fits(lines.at(i))) {
            row->showLine(i, lines.at(i));
        } else {
            row = new CartLineRow(*m_controller, i, lines.at(i), m_actions, m_lines);
        }
        rows << row;
    }
    // The layout holds row 0, then a divider and the next row for each further line, then the
    // stretch: what follows the rows both lists share is laid out again.
    qsizetype kept = 0;
    while (kept < rows.size() && kept < m_laidOut.size() && rows.at(kept) == m_laidOut.at(kept)) {
        ++kept;
    }
    if (kept < rows.size() || kept < m_laidOut.size()) {
        const int from = kept == 0 ? 0 : static_cast<int>(2 * kept - 1);
        while (QLayoutItem* item = m_linesLayout->takeAt(from)) {
            QWidget* widget = item->widget();
            delete item;
            auto* row = qobject_cast<CartLineRow*>(widget);
            if (widget && !(row && rows.contains(row))) {
                widget->hide();
                widget->deleteLater();
            }
        }
        for (qsizetype i = kept; i < rows.size(); ++i) {
            if (i > 0) {
                m_linesLayout->addWidget(till::divider(false, m_lines));
            }
            m_linesLayout->addWidget(rows.at(i));
        }
        m_linesLayout->addStretch(1);
    }
    m_rows = rows;
    m_laidOut = std::move(rows);
    m_stack->setCurrentIndex(kLinesPage);
}

} // namespace zavod
