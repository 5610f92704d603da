/*
 * Puts the suppliers screen together: the header with its filter chip and add button, the table,
 * and the detail panel beside it. The two panels are not connected to each other here; both get
 * the same controller and meet through its properties. The chip works in both directions, sending
 * the user's choice to the controller and following the controller's value.
 */
#include "purchases/ui/suppliers_view.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/supplier_detail_panel.h"
#include "purchases/ui/supplier_dialogs.h"
#include "purchases/ui/suppliers_list_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

SuppliersView::SuppliersView(SuppliersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_owedOnly = new FilterChip(trKey(u"suppliers.owedOnly"_s));
    m_owedOnly->setChecked(controller.owedOnly.value());
    connect(m_owedOnly, &FilterChip::toggled, this, [this](bool on) {
        // When `render` sets the chip to the controller's value, the chip may report a toggle; the
        // comparison stops that from becoming another request.
        if (m_controller && on != m_controller->owedOnly.value()) {
            runDetached(u"SuppliersController.setOwedOnly"_s, m_controller->setOwedOnly(on));
        }
    });
    m_add = new AppButton(trKey(u"suppliers.addSupplier"_s));
    m_add->setGlyph(IconGlyph::add);
    m_add->setOnPressed([this] {
        if (m_controller) {
            // No supplier is passed, unlike the edit button of a row, which hands over its own.
            runDetached(u"openSupplierForm"_s, openSupplierForm(m_controller, std::nullopt, window()));
        }
    });
    m_list = new SuppliersListPanel(controller);
    m_detail = new SupplierDetailPanel(controller);

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    // The panel follows the table in reading order: at the right, or at the left in Arabic.
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch gives the table the width that the detail panel does not take.
    row->addWidget(m_list, 1);
    row->addWidget(m_detail);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"suppliers.title"_s), body, {m_owedOnly, m_add}));

    // Runs for either property and sets both widgets, which is harmless to repeat.
    const auto render = [this] {
        if (!m_controller) {
            return;
        }
        m_owedOnly->setChecked(m_controller->owedOnly.value());
        m_add->setVisible(m_controller->canManageSuppliers.value());
    };
    m_watches.push_back(controller.owedOnly.addNotifier(render));
    m_watches.push_back(controller.canManageSuppliers.addNotifier(render));
    // Needed for the initial state: the notifiers fire on changes only, and the add button's
    // visibility has not been set before.
    render();
}

} // namespace zavod
