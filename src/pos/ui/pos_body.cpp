/*
 * Puts the product grid and the cart side by side and shows a banner above them while the
 * controller's shift has no value. Function keys that the focused child leaves unhandled travel up
 * to this widget, which turns them into controller shortcuts.
 */
#include "pos/ui/pos_body.h"

#include "pos/pos_controller.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/no_shift_banner.h"
#include "pos/ui/product_grid.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

PosBody::PosBody(PosController& controller, PosPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"posBody"_s);
    // Holds the focus itself when no control inside has it, so the keys of the till work from the
    // moment the page opens.
    setFocusPolicy(Qt::ClickFocus);
    m_grid = new ProductGrid(controller);
    m_cart = new CartPanel(controller, m_actions);
    connect(&controller, &PosController::searchFocusRequested, m_grid, &ProductGrid::focusSearch);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_grid, 1);
    row->addWidget(till::divider(true));
    row->addWidget(m_cart);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);

    // Reports later changes only, hence the direct call after it. Both need the column layout set
    // above, since renderBanner() inserts into it.
    m_shiftWatch = controller.shift.addNotifier([this] { renderBanner(); });
    renderBanner();
}

void PosBody::renderBanner()
{
    if (!m_controller) {
        return;
    }
    // Acts only when the wanted state differs from the present one, so a change from one open
    // shift to another touches nothing.
    const bool wanted = !m_controller->shift.value().has_value();
    if (wanted && !m_banner) {
        m_banner = new NoShiftBanner(*m_controller, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_banner);
    } else if (!wanted && m_banner) {
        // Hidden at once because deleteLater() waits for the event loop; clearing the pointer lets
        // the next missing shift build a new banner.
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
}

void PosBody::keyPressEvent(QKeyEvent* event)
{
    // With a modifier held, as in Shift+F4, the key goes to the base class and can travel on to
    // the parent.
    if (m_controller && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F2:
            m_controller->onShortcut(PosShortcut::focusSearch);
            event->accept();
            return;
        case Qt::Key_F4:
            m_controller->onShortcut(PosShortcut::pay);
            event->accept();
            return;
        case Qt::Key_F6:
            m_controller->onShortcut(PosShortcut::holdOrSave);
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace zavod
