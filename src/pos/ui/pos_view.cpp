/*
 * Frames the till body in the page layout together with a calculator toggle and an orders button.
 * The body and the calculator are children of one plain area without a layout, so an event filter
 * on its resize positions both by hand. Controller properties drive the orders button's text and
 * action, while the controller's hold request opens the hold dialog from here. Dialogs come from
 * the supplied actions and run detached.
 */
#include "pos/ui/pos_view.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "pos/pos_controller.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/pos_body.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCalculatorInset = 12;

} // namespace

PosView::PosView(PosController& controller, PosPageActions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"posView"_s);
    m_calculatorToggle = new QToolButton;
    m_calculatorToggle->setObjectName(u"calculatorToggle"_s);
    m_calculatorToggle->setIconSize(QSize(22, 22));
    m_calculatorToggle->setToolTip(trKey(u"pos.calc.title"_s));
    // An empty std::function converts to false, so the toggle is disabled when no calculator can
    // be made.
    m_calculatorToggle->setEnabled(static_cast<bool>(m_actions.makeCalculatorPanel));
    connect(
        m_calculatorToggle, &QToolButton::clicked, this, [this] { setCalculatorOpen(!m_calculatorOpen); });
    m_orders = new AppButton(QString(), AppButtonVariant::secondary);
    m_orders->setObjectName(u"ordersButton"_s);
    m_orders->setGlyph(IconGlyph::history);

    // The body and the calculator share one area that clips at the page edge.
    m_stack = new QWidget;
    m_stack->setObjectName(u"posBodyStack"_s);
    m_body = new PosBody(controller, m_actions, m_stack);
    // Installed only after the body exists, because eventFilter() resizes it without a null check.
    m_stack->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_frame = new MainLayout(trKey(u"pos.title"_s), m_stack, {m_calculatorToggle, m_orders});
    column->addWidget(m_frame);

    connect(&controller, &PosController::holdRequested, this, &PosView::openHoldDialog);
    m_watches = onAnyChange({&controller.businessMode, &controller.heldOrders, &controller.openOrders},
        [this] { renderOrdersButton(); });
    renderOrdersButton();
    // Nothing is open yet; this call gives the toggle its first icon.
    setCalculatorOpen(false);
}

void PosView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the page frame took the focus on its own show: hand it to the till body, where the
    // shortcuts act and other keys still reach the scanner through the frame.
    if (!m_focusGiven) {
        // Done on the first show only, so returning to the page later does not move the focus
        // again.
        m_focusGiven = true;
        m_body->setFocus(Qt::OtherFocusReason);
    }
}

bool PosView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stack && event->type() == QEvent::Resize) {
        // The calculator is placed after the body, and the event is still passed on, so the area
        // handles its own resize as usual.
        m_body->setGeometry(m_stack->rect());
        placeCalculator();
    }
    return QWidget::eventFilter(watched, event);
}

void PosView::renderOrdersButton()
{
    if (!m_controller) {
        return;
    }
    const bool cafe = m_controller->isCafeMode();
    // Café mode counts the open orders and shop mode the held ones; both lists and the mode are
    // watched, so the number and the action change together.
    const qsizetype count
        = cafe ? m_controller->openOrders.value().size() : m_controller->heldOrders.value().size();
    m_orders->setText(
        trKey(cafe ? u"pos.cafe.openOrders"_s : u"pos.held"_s, {{u"count"_s, QString::number(count)}}));
    const auto& open = cafe ? m_actions.openOpenOrdersDialog : m_actions.openHeldOrdersDialog;
    if (!open) {
        m_orders->setOnPressed({});
        return;
    }
    // The mode is copied into the handler, which stays right because a mode change renders the
    // button again. The controller is checked once more at the press, as it may be gone by then.
    m_orders->setOnPressed([this, cafe] {
        if (!m_controller) {
            return;
        }
        if (cafe) {
            runDetached(
                u"PosView.openOpenOrdersDialog"_s, m_actions.openOpenOrdersDialog(*m_controller, window()));
        } else {
            runDetached(
                u"PosView.openHeldOrdersDialog"_s, m_actions.openHeldOrdersDialog(*m_controller, window()));
        }
    });
}

void PosView::openHoldDialog()
{
    if (m_controller && m_actions.openHoldOrderDialog) {
        runDetached(u"PosView.openHoldOrderDialog"_s, m_actions.openHoldOrderDialog(*m_controller, window()));
    }
}

void PosView::setCalculatorOpen(bool open)
{
    // Without a way to make the panel, a request to open is treated as a request to close, so the
    // state and the icon stay off.
    if (!m_actions.makeCalculatorPanel) {
        open = false;
    }
    m_calculatorOpen = open;
    const ColorScheme& scheme = activeTheme().scheme;
    m_calculatorToggle->setIcon(
        glyphIcon(IconGlyph::dialpad, open ? scheme.primary : scheme.onSurfaceVariant));
    // Opening twice keeps the existing panel, and closing twice does nothing.
    if (open && !m_calculator) {
        // The panel's close callback may outlive the view, so it holds a QPointer instead of a
        // bare this.
        QPointer<PosView> self(this);
        m_calculator = m_actions.makeCalculatorPanel(
            [self] {
                if (self) {
                    self->setCalculatorOpen(false);
                }
            },
            m_stack);
        // A child added to a parent that is already visible stays hidden until shown, and raise()
        // puts it above the body.
        if (m_calculator) {
            m_calculator->show();
            m_calculator->raise();
        }
    } else if (!open && m_calculator) {
        m_calculator->hide();
        // The close callback can come from the panel itself, so its deletion is left to the event
        // loop and not done while its own code is still running.
        m_calculator->deleteLater();
        m_calculator = nullptr;
    }
    placeCalculator();
}

void PosView::placeCalculator()
{
    if (!m_calculator) {
        return;
    }
    // Leaves the inset free on both sides: an area of 1000 by 700 limits the panel to 976 by 676,
    // however large its size hint is.
    const QSize size = m_calculator->sizeHint().boundedTo(
        m_stack->size() - QSize(2 * kCalculatorInset, 2 * kCalculatorInset));
    // Beside the cart, over the end of the product grid, so the sale stays in view.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Distance from the cart's edge of the page: the cart's width, one pixel and the inset. Right
    // to left, the cart is on the left and this is x itself; otherwise the panel's width is
    // subtracted too. On a narrow page the result could be negative, and qMax keeps the panel's
    // left edge at 0.
    const int fromEnd = CartPanel::kWidth + 1 + kCalculatorInset;
    const int x = qMax(0, rtl ? fromEnd : m_stack->width() - fromEnd - size.width());
    m_calculator->setGeometry(x, kCalculatorInset, size.width(), size.height());
}

} // namespace zavod
