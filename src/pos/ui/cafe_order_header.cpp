/*
 * Keeps the order header in step with the controller. Six watched properties lead to
 * `scheduleRebuild`, which queues a single `rebuild`; in café mode that pass refreshes the type
 * tiles, shows or hides the caller slot and replaces the body. `m_table` and `m_details` point
 * into that body, so a pointer taken from them must not be kept across a rebuild.
 */
#include "pos/ui/cafe_order_header.h"

#include "cafe/periodic_rebuild.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/call_link_banner.h"
#include "pos/ui/customer_details_field.h"
#include "pos/ui/order_type_selector.h"
#include "pos/ui/table_field.h"
#include "pos/ui/till_look.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kTintOpacity = 0.06;
constexpr qreal kBorderOpacity = 0.40;
constexpr int kCallerGap = 8;

} // namespace

CafeOrderHeader::CafeOrderHeader(PosController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"cafeOrderHeader"_s);
    // Always its full height: on a short window the cart lines scroll instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_selector = new OrderTypeSelector(controller);
    m_callerSlot = new QWidget;
    m_callerSlot->setObjectName(u"callerBannerSlot"_s);
    auto* callerLayout = new QVBoxLayout(m_callerSlot);
    callerLayout->setContentsMargins(0, kCallerGap, 0, 0);
    m_banner = new CallLinkBanner(controller);
    callerLayout->addWidget(m_banner);
    m_callerSlot->hide();
    auto* body = new QWidget;
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 10, 0, 0);
    m_bodyLayout->setSpacing(0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addWidget(m_selector);
    column->addWidget(m_callerSlot);
    column->addWidget(body);

    const auto changed = [this] { scheduleRebuild(); };
    m_watches.push_back(controller.businessMode.addNotifier(changed));
    m_watches.push_back(controller.orderType.addNotifier(changed));
    m_watches.push_back(controller.currentOrder.addNotifier(changed));
    m_watches.push_back(controller.deliveryDetails.addNotifier(changed));
    m_watches.push_back(controller.waiters.addNotifier(changed));
    m_watches.push_back(controller.pendingCall.addNotifier(changed));
    rebuild();
}

void CafeOrderHeader::setRebuildTimer(RebuildTimer* timer)
{
    m_timer = timer;
    // The table field is handed its timer at construction, so a new timer needs a new body.
    rebuild();
}

void CafeOrderHeader::scheduleRebuild()
{
    // Several changes in one event give one rebuild: setting the type, the order and the delivery
    // details in a row queues it once.
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &CafeOrderHeader::rebuild, Qt::QueuedConnection);
}

void CafeOrderHeader::rebuild()
{
    // Cleared first, so that a change made during the rebuild can queue another pass.
    m_rebuildPending = false;
    if (!m_controller) {
        return;
    }
    if (!m_controller->isCafeMode()) {
        // The last body stays in place while hidden; the mode is watched, so a return to café mode
        // replaces it.
        hide();
        return;
    }
    m_selector->refresh();
    m_callerSlot->setVisible(m_controller->pendingCall.value().has_value());
    till::clearLayout(*m_bodyLayout);
    // Both are nulled before the choice below, which sets exactly one.
    m_table = nullptr;
    m_details = nullptr;
    const std::optional<Order> order = m_controller->currentOrder.value();
    const QString type = m_controller->orderType.value();
    // Every type other than "dine_in", an unknown one included, gets the customer details.
    if (type == u"dine_in"_s) {
        m_table = new TableField(*m_controller, order, m_timer.get());
        m_bodyLayout->addWidget(m_table);
    } else {
        m_details
            = new CustomerDetailsField(*m_controller, type, m_controller->deliveryDetails.value(), order);
        m_bodyLayout->addWidget(m_details);
    }
    show();
    // The tint follows the order type, so the frame is repainted even if its size and visibility
    // stay the same.
    update();
}

void CafeOrderHeader::paintEvent(QPaintEvent*)
{
    if (!m_controller) {
        return;
    }
    const QColor colour = orderTypeColor(m_controller->orderType.value());
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(colour, kTintOpacity));
    painter.setPen(QPen(withOpacity(colour, kBorderOpacity), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace zavod
