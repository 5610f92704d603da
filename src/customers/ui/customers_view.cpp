/*
 * Builds the customers page and keeps its add button in step with the user's permission. The
 * constructor puts the list and the detail panel side by side under a shared layout, hands both
 * the same controller, and then watches the permission property. A change to that property goes
 * through renderPermission(), which swaps the button's tooltip and its press handler together.
 */
#include "customers/ui/customers_view.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "customers/customers_controller.h"
#include "customers/ui/customer_detail_panel.h"
#include "customers/ui/customer_form_dialog.h"
#include "customers/ui/customer_list_panel.h"
#include "navigation/ui/main_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CustomersView::CustomersView(CustomersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_newCustomer = new AppButton(trKey(u"customers.newCustomer"_s));
    m_newCustomer->setGlyph(IconGlyph::add);
    m_list = new CustomerListPanel(controller);
    m_detail = new CustomerDetailPanel(controller);

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_list, 1);
    row->addWidget(m_detail);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"customers.title"_s), body, {m_newCustomer}));

    // The notifier reports later changes only, so the first state is rendered by hand. The watch
    // lives in a member because destroying it would end the notifications.
    m_permissionWatch = controller.canManageCustomers.addNotifier([this] { renderPermission(); });
    renderPermission();
}

void CustomersView::renderPermission()
{
    const bool mayManage = m_controller && m_controller->canManageCustomers.value();
    m_newCustomer->setToolTip(trKey(mayManage ? u"customers.addTooltip"_s : u"customers.cannotAdd"_s));
    if (!mayManage) {
        m_newCustomer->setOnPressed({});
        return;
    }
    // The controller is checked again at press time, since it may have been destroyed after this
    // handler was installed.
    m_newCustomer->setOnPressed([this] {
        if (m_controller) {
            CustomerFormDialog::open(m_controller, std::nullopt, this);
        }
    });
}

} // namespace zavod
