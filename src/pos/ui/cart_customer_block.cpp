/*
 * Shows the customer of the current sale and turns clicks and keys into the picking and detaching
 * actions it was given. It does not change its own texts after an action: the action works on the
 * controller, and the notifier on the controller's customer property calls render(), which sets
 * all the parts that depend on the customer. Both the mouse and the keyboard path end in
 * openPicker().
 */
#include "pos/ui/cart_customer_block.h"

#include "core/async.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

CartCustomerBlock::CartCustomerBlock(PosController& controller, PosPageActions actions, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_actions(std::move(actions))
{
    setObjectName(u"cartCustomerBlock"_s);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, so that a customer is attached without the mouse.
    setFocusPolicy(Qt::StrongFocus);
    m_icon = new GlyphView(IconGlyph::person, 22, {});
    m_name = new AutoDirectionText;
    m_name->setObjectName(u"customerName"_s);
    m_name->setFont(till::font(14, QFont::DemiBold));
    m_name->setMaxLines(1);
    m_name->setElide(true);
    m_credit = new QLabel;
    m_credit->setObjectName(u"customerCredit"_s);
    m_credit->setFont(till::font(11.5));
    setStyleRole(m_credit, u"muted"_s);
    m_chevron = new GlyphView(
        IconGlyph::chevronRight, 18, [](const AppTheme& theme) { return theme.scheme.onSurfaceVariant; });
    m_chevron->setMirroredInRtl(true);
    m_detach = new QToolButton;
    m_detach->setObjectName(u"customerDetach"_s);
    m_detach->setAutoRaise(true);
    m_detach->setIconSize(QSize(18, 18));
    m_detach->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
    m_detach->setToolTip(trKey(u"pos.detach"_s));
    m_detach->setCursor(Qt::PointingHandCursor);
    // An action may be left unset, in which case the button does nothing.
    connect(m_detach, &QToolButton::clicked, this, [this] {
        if (m_controller && m_actions.detachCustomer) {
            m_actions.detachCustomer(*m_controller);
        }
    });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(m_name);
    texts->addWidget(m_credit);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(m_icon);
    row->addLayout(texts, 1);
    row->addWidget(m_chevron);
    row->addWidget(m_detach);

    // render() only updates widgets that already exist and deletes none, so it can run directly
    // inside the property change. The direct call below draws the first state, which the notifier
    // would not report.
    m_watch = controller.customer.addNotifier([this] { render(); });
    render();
}

QString CartCustomerBlock::nameText() const
{
    return m_name->text();
}

void CartCustomerBlock::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<Customer> customer = m_controller->customer.value();
    // The flag is captured by value because the glyph keeps this function and calls it after
    // render() has returned.
    m_icon->setColor([attached = customer.has_value()](const AppTheme& theme) {
        return attached ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
    });
    m_icon->update();
    m_name->setText(customer ? customer->name : trKey(u"pos.walkInCustomer"_s));
    // The credit line needs a limit above zero. With a limit of 50000 and a balance of 20000 it
    // shows 30000; with a balance of 62000 the difference is -12000 and max() makes it 0, so no
    // negative credit is shown.
    if (customer && customer->creditLimit > 0) {
        const qint64 available = std::max<qint64>(0, customer->creditLimit - customer->creditBalance);
        m_credit->setText(trKey(u"pos.creditAvailable"_s, {{u"amount"_s, formatMoney(available)}}));
        m_credit->show();
    } else {
        m_credit->clear();
        m_credit->hide();
    }
    // The chevron and the detach button take turns: the first invites a pick while there is no
    // customer, the second appears once there is one.
    m_chevron->setVisible(!customer);
    m_detach->setVisible(customer.has_value());
}

void CartCustomerBlock::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so a left press followed by a right press no longer
    // counts as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CartCustomerBlock::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a left press and a left release that both happen here. Dragging off the block
    // before letting go cancels it.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        openPicker();
    }
}

void CartCustomerBlock::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Auto-repeat is left out, otherwise holding the key down would ask for the picker again and
    // again.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        openPicker();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CartCustomerBlock::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(activeTheme().scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so moving the outline in by 1 keeps the
        // whole ring inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

void CartCustomerBlock::openPicker()
{
    if (m_controller && m_actions.pickCustomerForSale) {
        runDetached(u"CartCustomerBlock.pickCustomerForSale"_s,
            m_actions.pickCustomerForSale(*m_controller, window()));
    }
}

} // namespace zavod
