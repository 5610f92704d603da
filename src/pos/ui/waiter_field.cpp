/*
 * Fills a drop-down from the controller's waiters and sends the user's choice back to the
 * controller as a detached task. The list and the selection are read once, in the constructor.
 */
#include "pos/ui/waiter_field.h"

#include "cafe/order.h"
#include "cafe/waiter.h"
#include "core/async.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

WaiterField::WaiterField(PosController& controller, const Order& order, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(u"waiterField"_s);
    const AppTheme& theme = activeTheme();
    auto* caption = new QLabel(trKey(u"pos.cafe.waiter"_s));
    caption->setFont(till::font(11));
    setStyleRole(caption, u"muted"_s);
    m_choice = new QComboBox;
    m_choice->setObjectName(u"waiterChoice"_s);
    m_choice->setAccessibleName(caption->text());
    // The ignored width hint keeps a long name from widening the field.
    m_choice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QIcon person = glyphIcon(IconGlyph::person, theme.scheme.onSurfaceVariant);
    // The null data marks "no waiter" and is turned back into nullopt when chosen. This entry must
    // stay at index 0, where the selection falls back when no id matches.
    m_choice->addItem(person, trKey(u"pos.cafe.noWaiter"_s), QVariant());
    int shown = 0;
    for (const Waiter& waiter : controller.waiters.value()) {
        m_choice->addItem(person, waiter.fullName, waiter.id);
        if (order.waiterId && *order.waiterId == waiter.id) {
            shown = m_choice->count() - 1;
        }
    }
    m_choice->setCurrentIndex(shown);
    // activated reports only the user's choices, so selecting an entry in code saves nothing.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        // The QPointer is null once the controller is gone.
        if (!m_controller) {
            return;
        }
        const QVariant id = m_choice->itemData(index);
        const std::optional<QString> waiterId = id.isNull() ? std::nullopt : std::optional(id.toString());
        runDetached(u"WaiterField.setOrderWaiter"_s, m_controller->setOrderWaiter(waiterId));
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption);
    column->addWidget(m_choice);
}

} // namespace zavod
